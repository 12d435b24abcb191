import { InjectionToken } from '@angular/core';

import { isAndroidShell } from '../../host-bridge/host-bridge';
import type { DecoderPlatform, BarcodeDetectorClass } from './frame-decoder';
import type { ScanClock } from './scan-loop';

/** What the scanner needs of the platform besides the decoder. */
export interface CameraPlatform extends DecoderPlatform {
  readonly getUserMedia: ((constraints: MediaStreamConstraints) => Promise<MediaStream>) | null;
  readonly clock: ScanClock;
}

function browserCameraPlatform(): CameraPlatform {
  const media = globalThis.navigator?.mediaDevices;
  const Detector = (globalThis as { BarcodeDetector?: BarcodeDetectorClass }).BarcodeDetector;
  return {
    getUserMedia: typeof media?.getUserMedia === 'function' ? (c) => media.getUserMedia(c) : null,
    barcodeDetector: typeof Detector === 'function' ? Detector : null,
    loadLibrary: () => import('@zxing/library'),
    createCanvas: () => document.createElement('canvas'),
    clock: {
      now: () => Date.now(),
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    },
  };
}

export const CAMERA_PLATFORM = new InjectionToken<CameraPlatform>('CAMERA_PLATFORM', {
  providedIn: 'root',
  factory: browserCameraPlatform,
});

/**
 * Camera scanning is offered where there is a camera to ask for and the device is held in the hand:
 * the Android shell, or a coarse (touch) primary pointer. Decided once, at start.
 */
export function cameraScanOffered(
  hasCamera: boolean,
  androidShell: boolean,
  matchMedia: ((query: string) => { matches: boolean }) | null,
): boolean {
  if (!hasCamera) return false;
  return androidShell || (matchMedia?.('(pointer: coarse)').matches ?? false);
}

export const CAMERA_SCAN_OFFERED = new InjectionToken<boolean>('CAMERA_SCAN_OFFERED', {
  providedIn: 'root',
  factory: () =>
    cameraScanOffered(
      typeof globalThis.navigator?.mediaDevices?.getUserMedia === 'function',
      isAndroidShell,
      typeof globalThis.matchMedia === 'function' ? (q) => globalThis.matchMedia(q) : null,
    ),
});
