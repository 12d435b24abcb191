import type { Totals } from '../../sale-core/totals';
import type { WidgetLine } from './widget-line';

/** True unless the price read as a number is above 0; an empty or unreadable price counts as none. */
export function isZeroPrice(value: string | null | undefined): boolean {
  return !(Number(value ?? '') > 0);
}

/**
 * The amount a panel row shows: quantity × unit price − line discount on plain numbers, rounded.
 * It has no share of the header discount and no tax, and goes below 0 when the discount is larger
 * than the gross amount; the payable figures come from the totals engine.
 */
export function panelLineAmount(line: WidgetLine): number {
  const amount = Math.round(Number(line.teadad) * Number(line.mablaghVahed) - Number(line.takhfif));
  return Number.isFinite(amount) ? amount : 0;
}

/** A changed quantity field: Persian digits become ASCII, every other character stays for the page to judge. */
export function panelQtyText(text: string): string {
  return text.replace(/[\u06f0-\u06f9]/g, (d) => String(d.charCodeAt(0) - 0x06f0));
}

/** Paying waits for lines, a valid header discount and a price on every line. */
export function panelPayBlocked(lines: readonly WidgetLine[], totals: Pick<Totals, 'headerTakhfifValid'>): boolean {
  return lines.length === 0 || !totals.headerTakhfifValid || lines.some((line) => isZeroPrice(line.mablaghVahed));
}
