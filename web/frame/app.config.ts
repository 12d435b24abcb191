import { provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { ApplicationConfig, provideBrowserGlobalErrorListeners } from '@angular/core';
import { provideRouter } from '@angular/router';

import { deviceApiInterceptor } from '../sync/device-api.interceptor';
import { routes } from './app.routes';

export const appConfig: ApplicationConfig = {
  providers: [
    provideBrowserGlobalErrorListeners(),
    provideRouter(routes),
    // Through fetch, so that inside the desktop shell the fetch bridge carries every request.
    provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
  ],
};
