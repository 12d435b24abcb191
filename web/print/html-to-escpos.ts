import type { EscPosOptions } from './raster/html-to-escpos';

export type { EscPosOptions } from './raster/html-to-escpos';
export { PRINTED_WIDTH_TOO_SMALL } from './raster/errors';

/**
 * The page as ESC/POS raster bytes. The conversion is loaded the first time a receipt goes to a
 * thermal printer, so registers that print through the driver never download it.
 */
export async function htmlToEscPos(html: string, options: EscPosOptions): Promise<Uint8Array> {
  const raster = await import('./raster/html-to-escpos');
  return raster.htmlToEscPos(html, options);
}
