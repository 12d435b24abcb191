import { DOCUMENT, Injectable, inject, signal } from '@angular/core';

import { DARK_SCHEME_QUERY, THEME_STORAGE } from './theme-globals';

export type ThemePreference = 'light' | 'dark' | 'system';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_STORAGE_KEY = 'pos-theme';

const THEME_COLORS: Record<ResolvedTheme, string> = { dark: '#151b22', light: '#f3f5f7' };

/** The light/dark theme: chosen by the user or following the device, shown as data-theme on the root. */
@Injectable({ providedIn: 'root' })
export class ThemeService {
  private readonly document = inject(DOCUMENT);
  private readonly storage = inject(THEME_STORAGE);
  private readonly darkQuery = inject(DARK_SCHEME_QUERY);

  private readonly preferenceState = signal<ThemePreference>(this.readSaved());
  private readonly resolvedState = signal<ResolvedTheme>('light');

  readonly preference = this.preferenceState.asReadonly();
  readonly resolved = this.resolvedState.asReadonly();

  constructor() {
    this.apply();
    // Root service: the listener lives as long as the page.
    this.darkQuery?.addEventListener('change', () => this.apply());
  }

  set(value: string): void {
    if (value !== 'light' && value !== 'dark' && value !== 'system') return;
    this.preferenceState.set(value);
    try {
      this.storage?.setItem(THEME_STORAGE_KEY, value);
    } catch {
      // Unwritable storage: the choice holds until the page closes.
    }
    this.apply();
  }

  toggle(): void {
    this.set(this.resolvedState() === 'dark' ? 'light' : 'dark');
  }

  apply(): void {
    const preference = this.preferenceState();
    const resolved: ResolvedTheme =
      preference === 'system' ? (this.darkQuery?.matches ? 'dark' : 'light') : preference;
    this.resolvedState.set(resolved);
    this.document.documentElement.setAttribute('data-theme', resolved);
    this.document.querySelector('meta[name="theme-color"]')?.setAttribute('content', THEME_COLORS[resolved]);
  }

  private readSaved(): ThemePreference {
    try {
      const saved = this.storage?.getItem(THEME_STORAGE_KEY);
      return saved === 'light' || saved === 'dark' ? saved : 'system';
    } catch {
      return 'system';
    }
  }
}
