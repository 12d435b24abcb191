import type { DecodeHintType as HintType } from '@zxing/library';

/** The part of a video element a decoder reads. */
export type VideoFrame = HTMLVideoElement;

/** Reads the code in a video's current frame, or null. */
export type FrameDecoder = (video: VideoFrame) => Promise<string | null>;

/** The platform barcode detector, where there is one. */
export interface BarcodeDetectorLike {
  detect(source: VideoFrame): Promise<ReadonlyArray<{ rawValue: string }>>;
}
export interface BarcodeDetectorClass {
  new (options: { formats: string[] }): BarcodeDetectorLike;
  getSupportedFormats(): Promise<string[]>;
}

/** What the decoder choice needs of the platform. */
export interface DecoderPlatform {
  readonly barcodeDetector: BarcodeDetectorClass | null;
  /** Loads the barcode-decoding library on demand. */
  loadLibrary(): Promise<typeof import('@zxing/library')>;
  createCanvas(): HTMLCanvasElement;
}

/** The formats the register reads, in the order the detector is asked for them. */
export const DETECTOR_FORMATS = [
  'ean_13',
  'ean_8',
  'upc_a',
  'upc_e',
  'code_128',
  'code_39',
  'code_93',
  'itf',
  'codabar',
  'qr_code',
] as const;

/** Widest canvas the library decodes: wider frames cost time and read no better. */
const MAX_DECODE_WIDTH = 800;

/** The platform detector when it reads EAN-13, else the library on the middle band of the frame. */
export async function chooseFrameDecoder(platform: DecoderPlatform): Promise<FrameDecoder> {
  const detector = await platformDetector(platform.barcodeDetector);
  return detector ?? libraryDecoder(await platform.loadLibrary(), platform.createCanvas());
}

async function platformDetector(Detector: BarcodeDetectorClass | null): Promise<FrameDecoder | null> {
  if (!Detector) return null;
  try {
    const supported = new Set(await Detector.getSupportedFormats());
    const formats = DETECTOR_FORMATS.filter((f) => supported.has(f));
    if (!formats.includes('ean_13')) return null;
    const detector = new Detector({ formats });
    return async (video) => (await detector.detect(video))[0]?.rawValue ?? null;
  } catch {
    return null;
  }
}

/** The middle half of a frame, scaled to at most 800 pixels wide. */
export function decodeBand(width: number, height: number) {
  const bandHeight = Math.round(height * 0.5);
  const scale = Math.min(1, MAX_DECODE_WIDTH / width);
  return {
    top: (height - bandHeight) / 2,
    bandHeight,
    canvasWidth: Math.round(width * scale),
    canvasHeight: Math.round(bandHeight * scale),
  };
}

function libraryDecoder(zx: typeof import('@zxing/library'), canvas: HTMLCanvasElement): FrameDecoder {
  const { BarcodeFormat: F, DecodeHintType } = zx;
  const reader = new zx.MultiFormatReader();
  const hints = new Map<HintType, unknown>([
    [
      DecodeHintType.POSSIBLE_FORMATS,
      [F.EAN_13, F.EAN_8, F.UPC_A, F.UPC_E, F.CODE_128, F.CODE_39, F.CODE_93, F.ITF, F.CODABAR, F.QR_CODE],
    ],
    [DecodeHintType.TRY_HARDER, true],
  ]);
  reader.setHints(hints);
  // One canvas for the scanner's life, set up for the read-back that every frame does.
  const context = canvas.getContext('2d', { willReadFrequently: true });
  let grey = new Uint8ClampedArray(0);

  return async (video) => {
    const w = video.videoWidth;
    const h = video.videoHeight;
    if (!context || !w || !h) return null;
    const band = decodeBand(w, h);
    if (band.canvasWidth < 1 || band.canvasHeight < 1) return null;
    if (canvas.width !== band.canvasWidth) canvas.width = band.canvasWidth;
    if (canvas.height !== band.canvasHeight) canvas.height = band.canvasHeight;
    context.drawImage(video, 0, band.top, w, band.bandHeight, 0, 0, band.canvasWidth, band.canvasHeight);
    const rgba = context.getImageData(0, 0, band.canvasWidth, band.canvasHeight).data;
    // The library's source takes one luminance byte per pixel, not the canvas's RGBA.
    const pixels = band.canvasWidth * band.canvasHeight;
    if (grey.length !== pixels) grey = new Uint8ClampedArray(pixels);
    for (let i = 0, j = 0; j < pixels; i += 4, j++) {
      grey[j] = (306 * rgba[i] + 601 * rgba[i + 1] + 117 * rgba[i + 2] + 512) >> 10;
    }
    try {
      const source = new zx.RGBLuminanceSource(grey, band.canvasWidth, band.canvasHeight);
      return reader.decodeWithState(new zx.BinaryBitmap(new zx.HybridBinarizer(source))).getText();
    } catch {
      return null; // nothing readable in this frame
    } finally {
      reader.reset();
    }
  };
}
