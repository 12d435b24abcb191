import { bootstrapApplication } from '@angular/platform-browser';
import { appConfig } from './frame/app.config';
import { AppComponent } from './frame/app.component';
import { showStartFailure } from './frame/start-failure';
import { installFetchBridge, isDesktopShell } from './host-bridge/host-bridge';

// Inside the desktop shell, requests to other origins go through the host's HTTP facility.
if (isDesktopShell) installFetchBridge();

bootstrapApplication(AppComponent, appConfig).catch((err) => {
  console.error('[shell] start-up failed', err);
  showStartFailure(document);
});
