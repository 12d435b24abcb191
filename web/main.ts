import { bootstrapApplication } from '@angular/platform-browser';
import { appConfig } from './frame/app.config';
import { AppRoot } from './frame/app-root';

bootstrapApplication(AppRoot, appConfig).catch((err) => console.error('[shell]', err));
