import { InjectionToken } from '@angular/core';

/** The narrow-screen media query, as far as the phone layout uses it. */
export interface PhoneMediaQuery {
  readonly matches: boolean;
  addEventListener(type: 'change', listener: (event: { matches: boolean }) => void): void;
}

export const PHONE_QUERY = new InjectionToken<PhoneMediaQuery | null>('PHONE_QUERY', {
  providedIn: 'root',
  factory: () => (typeof globalThis.matchMedia === 'function' ? globalThis.matchMedia('(max-width: 700px)') : null),
});
