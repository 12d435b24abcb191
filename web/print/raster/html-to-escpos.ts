import { assembleEscPos } from './escpos-assemble';
import { rasterizeHtml, type RasterEnv } from './rasterize-html';
import { PRINTED_WIDTH_TOO_SMALL } from './errors';
import { dotWidth, MIN_DOT_WIDTH } from './raster-image';

export interface EscPosOptions {
  /** The printable content width in millimetres. */
  readonly widthMm: number;
  readonly dpi: number;
  readonly cut: boolean;
  /** 0..255; darker than this prints black. */
  readonly threshold?: number;
}

/** A document page as the bytes a thermal printer prints as one picture. */
export async function htmlToEscPos(html: string, options: EscPosOptions, env?: RasterEnv): Promise<Uint8Array> {
  const dots = dotWidth(options.widthMm, options.dpi);
  if (!(dots >= MIN_DOT_WIDTH)) throw new Error(PRINTED_WIDTH_TOO_SMALL);
  const raster = await rasterizeHtml(html, options.widthMm, dots, options.threshold ?? 160, env);
  return assembleEscPos(raster, options.cut);
}
