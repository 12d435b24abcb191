import { InjectionToken } from '@angular/core';

/** The part of the sale screen's shortcut bindings the panel shows in its cash-received label. */
export interface PaymentShortcutKeys {
  keyFor(action: 'cashReceived'): string;
}

/**
 * The sale page provides its shortcut service here. Until it does, the panel names the default
 * key of the cash-received shortcut.
 */
export const PAYMENT_SHORTCUT_KEYS = new InjectionToken<PaymentShortcutKeys>(
  'PAYMENT_SHORTCUT_KEYS',
  {
    providedIn: 'root',
    factory: () => ({ keyFor: () => 'F7' }),
  },
);
