import { LocationStrategy } from '@angular/common';
import { provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { ApplicationConfig, isDevMode, provideAppInitializer, provideBrowserGlobalErrorListeners } from '@angular/core';
import { provideRouter } from '@angular/router';
import { provideServiceWorker } from '@angular/service-worker';

import { isDesktopShell } from '../host-bridge/host-bridge';
import { POS_STORE, PosStore } from '../store';
import { deviceApiInterceptor } from '../sync/device-api.interceptor';
import { SYNC_ACCESS } from '../sync/sync-access';
import { routes, warmupCode } from './app.routes';
import { DesktopReceiptPrinter, POS_PRINTER, ReceiptPrinter, WARMUP_CODE } from './neighbours';
import { startUp } from './start-up';
import { syncAccess } from './sync-access';
import { OverlayLocationStrategy } from '../ui/overlay-location-strategy';

export const appConfig: ApplicationConfig = {
  providers: [
    provideBrowserGlobalErrorListeners(),
    provideRouter(routes),
    // The router does not follow the overlay stack's own steps through the history.
    { provide: LocationStrategy, useClass: OverlayLocationStrategy },
    // Inside the desktop shell through fetch, so that the fetch bridge carries every request.
    provideHttpClient(...(isDesktopShell ? [withFetch()] : []), withInterceptors([deviceApiInterceptor])),
    { provide: POS_STORE, useFactory: () => new PosStore() },
    { provide: SYNC_ACCESS, useFactory: syncAccess },
    { provide: WARMUP_CODE, useValue: warmupCode },
    { provide: POS_PRINTER, useClass: isDesktopShell ? DesktopReceiptPrinter : ReceiptPrinter },
    // Offline caching for the plain browser only; the desktop shell serves its own assets.
    provideServiceWorker('ngsw-worker.js', {
      enabled: !isDesktopShell && !isDevMode(),
      registrationStrategy: 'registerWhenStable:30000',
    }),
    provideAppInitializer(startUp),
  ],
};
