import { InjectionToken } from '@angular/core';

import { isAndroidShell } from '../../host-bridge/host-bridge';
import { browserCameraPlatform, cameraScanOffered, type CameraPlatform } from './browser-camera';

export const CAMERA_PLATFORM = new InjectionToken<CameraPlatform>('CAMERA_PLATFORM', {
  providedIn: 'root',
  factory: browserCameraPlatform,
});

/** Whether this device offers camera scanning; decided once, when the interface starts. */
export const CAMERA_SCAN_OFFERED = new InjectionToken<boolean>('CAMERA_SCAN_OFFERED', {
  providedIn: 'root',
  factory: () =>
    cameraScanOffered(
      typeof globalThis.navigator?.mediaDevices?.getUserMedia === 'function',
      isAndroidShell,
      typeof globalThis.matchMedia === 'function' ? (q) => globalThis.matchMedia(q) : null,
    ),
});
