import { bootstrapApplication } from '@angular/platform-browser';
import { appConfig } from './frame/app.config';
import { AppRoot } from './frame/app-root';
import { installFetchBridge, isDesktopShell } from './host-bridge/host-bridge';

// Inside the desktop shell, requests to other origins go through the host's HTTP facility.
if (isDesktopShell) installFetchBridge();

bootstrapApplication(AppRoot, appConfig).catch((err) => console.error('[shell]', err));
