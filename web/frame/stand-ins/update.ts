// Stand-ins for the desktop update check and its banner until they are built: no update is offered.
import { Component, Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class DesktopUpdateService {
  start(): void {}
}

@Component({ selector: 'app-desktop-update-banner', template: '' })
export class DesktopUpdateBannerComponent {}
