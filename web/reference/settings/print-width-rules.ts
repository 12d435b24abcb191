import type { PrinterInfo } from '../../host-bridge/host-bridge';
import { defaultContentWidthMm } from '../../print';
import { normalizeDigits, toFa } from '../../text';

export type PaperMm = 58 | 80;

/** The driver's figures as the page shows them. */
export type DriverFigures = Pick<PrinterInfo, 'name' | 'paperWidthMm' | 'printableWidthMm'>;

const MIN_CONTENT_MM = 30;
/** Drivers for 58 mm paper report well below this, those for 80 mm well above. */
const PAPER_SPLIT_MM = 62;

/** The printable width a print would use: the manual one, else the driver's when it is sane, else the paper's default. */
export function effectiveContentWidth(
  paperMm: PaperMm,
  auto: boolean,
  manualMm: number,
  driver: DriverFigures | null,
): number {
  if (!auto) return manualMm;
  const printable = driver?.printableWidthMm ?? 0;
  return printable > 20 && printable <= paperMm ? printable : defaultContentWidthMm(paperMm);
}

/** The warning when the chosen driver is for the other paper, or null. */
export function driverMismatch(paperMm: PaperMm, driver: DriverFigures | null): string | null {
  if (!driver || !(driver.paperWidthMm > 20)) return null;
  const w = toFa(Math.round(driver.paperWidthMm));
  if (paperMm === 80 && driver.paperWidthMm < PAPER_SPLIT_MM) {
    return `درایور انتخابشده برای کاغذ ${w} میلیمتری است اما عرض چاپگر ۸۰ میلیمتر انتخاب شده؛ رسید فقط روی بخشی از کاغذ چاپ میشود. برای چاپگرهای ۸۰ میلیمتری (مثل Meva TP100) درایور ۸۰ میلیمتری را انتخاب کنید.`;
  }
  if (paperMm === 58 && driver.paperWidthMm > PAPER_SPLIT_MM) {
    return `درایور انتخابشده برای کاغذ ${w} میلیمتری است اما عرض چاپگر ۵۸ میلیمتر انتخاب شده. اگر کاغذ شما ۸۰ میلیمتری است «عرض چاپگر» را ۸۰ کنید، وگرنه درایور ۵۸ میلیمتری را انتخاب کنید.`;
  }
  return null;
}

/**
 * The first installed printer, other than the one shown, whose name carries the paper width as a
 * number of its own and is not a copy queue.
 */
export function suggestedPrinter(printers: readonly string[], paperMm: PaperMm, shown: string | null): string | null {
  const width = new RegExp(`(^|[^0-9])${paperMm}([^0-9]|$)`);
  return (
    printers.find(
      (name) => name !== shown && width.test(name) && !/copy/i.test(name) && !name.includes('کپی'),
    ) ?? null
  );
}

/** A manual width to the nearest half millimetre (halves up), within 30 mm and the paper. */
export function clampContentWidth(mm: number, paperMm: PaperMm): number {
  const half = Math.floor(mm * 2 + 0.5) / 2;
  return Math.min(Math.max(half, MIN_CONTENT_MM), paperMm === 58 ? 58 : 80);
}

/** A typed width with any digits and "٫" or "," as the decimal point; null when it is no number. */
export function parseTypedWidth(text: string): number | null {
  const plain = normalizeDigits(text).trim().replace(/[٫,]/g, '.');
  if (plain === '') return null;
  const value = Number(plain);
  return Number.isFinite(value) ? value : null;
}
