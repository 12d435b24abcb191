import type { PrinterInfo } from '../host-bridge/host-bridge';
import { readPrintContentWidthMm, type MetaLike } from '../store';

/** Names of printers that only pretend to be one (files, notes, faxes, remote desktops). */
export const virtualPrinterPattern = /pdf|onenote|xps|fax|anydesk|nitro|foxit|microsoft print|send to/i;

/** The printable column of a paper width when nothing better is known. */
export function defaultContentWidthMm(paperMm: number): number {
  return paperMm === 58 ? 48 : 72;
}

/** The manual content width when it is a sensible one (30 to 112 mm), else the paper's default. */
export function baseContentWidthMm(record: MetaLike, paperMm: number): number {
  const manual = readPrintContentWidthMm(record);
  return manual !== null && manual >= 30 && manual <= 112 ? manual : defaultContentWidthMm(paperMm);
}

/** A driver for receipt paper (above 20, at most 82 mm) that is not a virtual printer. */
export function isThermalDriver(info: PrinterInfo | null | undefined): info is PrinterInfo {
  return !!info && info.paperWidthMm > 20 && info.paperWidthMm <= 82 && !virtualPrinterPattern.test(info.name);
}

/** The head's resolution for the raster: the driver's when it is plausible, else the common 203 dpi. */
export function rasterDpi(info: PrinterInfo | null | undefined): number {
  return info && info.dpi >= 150 ? info.dpi : 203;
}
