import { InjectionToken } from '@angular/core';

/** The narrow-screen media query, as far as the phone layout uses it. */
export interface PhoneMediaQuery {
  readonly matches: boolean;
  addEventListener(type: 'change', listener: (event: { matches: boolean }) => void): void;
}

/** The window's history and its popstate event, as far as the overlay back stack uses them. */
export interface OverlayHistoryHost {
  readonly history: Pick<History, 'state' | 'pushState' | 'replaceState' | 'back'>;
  addEventListener(type: 'popstate', listener: () => void): void;
}

export const PHONE_QUERY = new InjectionToken<PhoneMediaQuery | null>('PHONE_QUERY', {
  providedIn: 'root',
  factory: () => (typeof globalThis.matchMedia === 'function' ? globalThis.matchMedia('(max-width: 700px)') : null),
});

export const OVERLAY_HISTORY_HOST = new InjectionToken<OverlayHistoryHost | null>('OVERLAY_HISTORY_HOST', {
  providedIn: 'root',
  factory: () => (typeof window !== 'undefined' && window.history ? window : null),
});
