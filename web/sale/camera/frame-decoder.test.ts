import * as zxing from '@zxing/library';
import { describe, expect, it, vi } from 'vitest';

import { chooseFrameDecoder, decodeBand, type BarcodeDetectorClass, type DecoderPlatform } from './frame-decoder';

function fakeDetector(supported: () => Promise<string[]>, found: string[] = []) {
  const made: string[][] = [];
  const Detector = class {
    constructor(options: { formats: string[] }) {
      made.push(options.formats);
    }
    static getSupportedFormats = supported;
    async detect() {
      return found.map((rawValue) => ({ rawValue }));
    }
  } as unknown as BarcodeDetectorClass;
  return { Detector, made };
}

function platform(barcodeDetector: BarcodeDetectorClass | null): DecoderPlatform & { loadLibrary: ReturnType<typeof vi.fn> } {
  return {
    barcodeDetector,
    // Loaded with this file rather than on demand, so the tests never wait on a chunk.
    loadLibrary: vi.fn(async () => zxing),
    createCanvas: () => document.createElement('canvas'),
  };
}

const video = { videoWidth: 1280, videoHeight: 720 } as HTMLVideoElement;

describe('chooseFrameDecoder', () => {
  it('uses the platform detector for the supported formats of its list, in its order', async () => {
    const { Detector, made } = fakeDetector(async () => ['qr_code', 'aztec', 'ean_13', 'code_128'], ['111', '222']);
    const p = platform(Detector);
    const decode = await chooseFrameDecoder(p);
    expect(made).toEqual([['ean_13', 'code_128', 'qr_code']]);
    expect(p.loadLibrary).not.toHaveBeenCalled();
    expect(await decode(video)).toBe('111');
  });

  it.each([
    ['no detector', null],
    ['a detector without EAN-13', fakeDetector(async () => ['qr_code', 'code_128']).Detector],
    ['a detector whose format query fails', fakeDetector(() => Promise.reject(new Error('unsupported'))).Detector],
  ])('loads the library with %s', async (_case, Detector) => {
    const p = platform(Detector);
    const decode = await chooseFrameDecoder(p);
    expect(p.loadLibrary).toHaveBeenCalledOnce();
    expect(await decode({ videoWidth: 0, videoHeight: 0 } as HTMLVideoElement)).toBeNull();
  });
});

describe('decodeBand', () => {
  it.each([
    // width, height → band top, band height, canvas size
    [1280, 720, { top: 180, bandHeight: 360, canvasWidth: 800, canvasHeight: 225 }],
    [640, 480, { top: 120, bandHeight: 240, canvasWidth: 640, canvasHeight: 240 }],
    [1920, 1081, { top: 270, bandHeight: 541, canvasWidth: 800, canvasHeight: 225 }],
  ])('%i × %i', (w, h, expected) => {
    expect(decodeBand(w, h)).toEqual(expected);
  });
});
