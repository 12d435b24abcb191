import type { RasterImage } from './raster-image';

/** Printers buffer a raster band before printing it; 240 rows fit every head we sell for. */
const BAND_ROWS = 240;

const INIT = [0x1b, 0x40];
const FEED = [0x1b, 0x64, 0x04];
const CUT = [0x1d, 0x56, 0x42, 0x00];

/** The picture as ESC/POS raster bands, then a feed and, when asked, a cut. */
export function assembleEscPos(raster: RasterImage, cut: boolean): Uint8Array {
  const rowBytes = raster.width / 8;
  const bands = Math.ceil(raster.height / BAND_ROWS);
  const out = new Uint8Array(
    INIT.length + 8 * bands + rowBytes * raster.height + FEED.length + (cut ? CUT.length : 0),
  );
  out.set(INIT, 0);
  let at = INIT.length;
  for (let r = 0; r < raster.height; r += BAND_ROWS) {
    const rows = Math.min(BAND_ROWS, raster.height - r);
    out.set([0x1d, 0x76, 0x30, 0x00, rowBytes & 0xff, rowBytes >> 8, rows & 0xff, rows >> 8], at);
    at += 8;
    out.set(raster.bits.subarray(r * rowBytes, (r + rows) * rowBytes), at);
    at += rows * rowBytes;
  }
  out.set(FEED, at);
  if (cut) out.set(CUT, at + FEED.length);
  return out;
}
