import type { BarcodeDetectorClass, DecoderPlatform } from './frame-decoder';
import type { ScanClock } from './scan-loop';

/** What the scanner needs of the platform besides the decoder. */
export interface CameraPlatform extends DecoderPlatform {
  readonly getUserMedia: ((constraints: MediaStreamConstraints) => Promise<MediaStream>) | null;
  readonly clock: ScanClock;
}

/** The browser's own camera, detector, library loader and timers. */
export function browserCameraPlatform(): CameraPlatform {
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

/**
 * Camera scanning is offered where there is a camera to ask for and the device is held in the hand:
 * the Android shell, or a coarse (touch) primary pointer.
 */
export function cameraScanOffered(
  hasCamera: boolean,
  androidShell: boolean,
  matchMedia: ((query: string) => { matches: boolean }) | null,
): boolean {
  if (!hasCamera) return false;
  return androidShell || (matchMedia?.('(pointer: coarse)').matches ?? false);
}
