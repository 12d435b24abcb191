import type { RasterImage } from './raster-image';

/** White rows kept below the last black one, so the cut does not fall on the print. */
const TAIL_ROWS = 16;

export interface ThresholdResult {
  readonly raster: RasterImage;
  /** False when some pixel is not fully opaque; see `rasterizeHtml`. */
  readonly opaque: boolean;
}

/**
 * Black or white by luminance over white, trimmed to `TAIL_ROWS` below the last black row.
 * `pixels` is RGBA, `width` a multiple of 8.
 */
export function thresholdPixels(
  pixels: Uint8ClampedArray,
  width: number,
  height: number,
  threshold: number,
): ThresholdResult {
  const rowBytes = width / 8;
  const bits = new Uint8Array(rowBytes * height);
  let last = 0;
  let minAlpha = 255;
  for (let y = 0, p = 0; y < height; y++) {
    const row = y * rowBytes;
    let black = false;
    for (let x = 0; x < width; x++, p += 4) {
      const alpha = pixels[p + 3];
      if (alpha < minAlpha) minAlpha = alpha;
      const luminance = 0.299 * pixels[p] + 0.587 * pixels[p + 1] + 0.114 * pixels[p + 2];
      const value = 255 - (alpha / 255) * (255 - luminance);
      if (value < threshold) {
        bits[row + (x >> 3)] |= 0x80 >> (x & 7);
        black = true;
      }
    }
    if (black) last = y;
  }
  const trimmed = Math.min(height, last + 1 + TAIL_ROWS);
  return {
    raster: { width, height: trimmed, bits: bits.subarray(0, rowBytes * trimmed) },
    opaque: minAlpha === 255,
  };
}
