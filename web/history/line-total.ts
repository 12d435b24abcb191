import { QTY_SCALE, parseMoney, parseQty } from '../text';
import type { SaleLine } from '../store';

/**
 * A line's amount as the invoice detail shows it: quantity × unit price − line discount, rounded
 * to the nearest rial (halves away from zero). The totals engine truncates instead, so a line of
 * 1.5 × 999 shows 1,499 beside a sale total of 1,498; both are kept as they are.
 */
export function lineTotal(line: Pick<SaleLine, 'teadad' | 'mablaghVahed' | 'takhfif'>): string {
  const units = parseQty(line.teadad) * parseMoney(line.mablaghVahed) - parseMoney(line.takhfif) * QTY_SCALE;
  const magnitude = units < 0n ? -units : units;
  const rounded = (magnitude + QTY_SCALE / 2n) / QTY_SCALE;
  return (units < 0n && rounded > 0n ? '-' : '') + rounded.toString();
}
