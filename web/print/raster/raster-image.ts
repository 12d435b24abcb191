/**
 * A one-bit picture as the printer takes it: rows top to bottom, each `width / 8` bytes, the most
 * significant bit of a byte the leftmost dot, a set bit black.
 */
export interface RasterImage {
  readonly width: number;
  readonly height: number;
  readonly bits: Uint8Array;
}

/** Dots across the head for a content width; whole bytes only, so the width rounds down to 8. */
export function dotWidth(widthMm: number, dpi: number): number {
  return Math.floor(((widthMm / 25.4) * dpi) / 8) * 8;
}

/** Narrower than this and a receipt line cannot hold a price. */
export const MIN_DOT_WIDTH = 128;
