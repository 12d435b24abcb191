import { InjectionToken } from '@angular/core';

/** The part of local storage the theme uses; null when the browser refuses access to it. */
export type ThemeStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The device colour-scheme query, as far as the theme uses it. */
export interface ColorSchemeQuery {
  readonly matches: boolean;
  addEventListener(type: 'change', listener: () => void): void;
}

/** The page's local storage, or null when the browser refuses access to it. */
export function localStorageOrNull(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // storage blocked: reading the property itself throws
  }
}

export const THEME_STORAGE = new InjectionToken<ThemeStorage | null>('THEME_STORAGE', {
  providedIn: 'root',
  factory: localStorageOrNull,
});

export const DARK_SCHEME_QUERY = new InjectionToken<ColorSchemeQuery | null>('DARK_SCHEME_QUERY', {
  providedIn: 'root',
  factory: () =>
    typeof globalThis.matchMedia === 'function' ? globalThis.matchMedia('(prefers-color-scheme: dark)') : null,
});
