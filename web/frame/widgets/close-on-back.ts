import { DestroyRef, inject } from '@angular/core';

import { OverlayBackStack } from './overlay-back-stack';

/**
 * Gives the overlay component being created a place on the back stack while it is open, so that
 * the device's Back runs `close` instead of leaving the page under it. This holds on every screen:
 * a phone turned on its side is wider than the phone layout and has the same Back. The place is
 * given up when the component goes away, whichever way it was closed. Call it from a constructor.
 */
export function closeOnBack(close: () => void): void {
  const release = inject(OverlayBackStack).register(close);
  inject(DestroyRef).onDestroy(() => release());
}
