import { APP_BASE_HREF, PathLocationStrategy, PlatformLocation, type LocationChangeListener } from '@angular/common';
import { Injectable, Injector, inject } from '@angular/core';

import { OverlayBackStack } from './overlay-back-stack';

/**
 * The router's way to the address, less the popstates of the overlay stack's own steps back over
 * the entries of overlays that have gone: the router, which would follow one of them to the URL it
 * lands on, hears only the history moves of the cashier and of the device.
 */
@Injectable()
export class OverlayLocationStrategy extends PathLocationStrategy {
  // Looked up when a popstate comes: the stack itself needs the router, which needs this.
  private readonly injector = inject(Injector);

  constructor() {
    super(inject(PlatformLocation), inject(APP_BASE_HREF, { optional: true }) ?? undefined);
  }

  override onPopState(fn: LocationChangeListener): void {
    super.onPopState((event) => {
      if (event instanceof Event && event.type === 'popstate' && this.injector.get(OverlayBackStack).ownStep(event)) return;
      fn(event);
    });
  }
}
