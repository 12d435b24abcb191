// Finding invoices in the list read when the sales page opened.
import { normalizeDigits } from '../text';
import type { Sale } from '../store';

/** A sale with what the filter compares, worked out once when the list is read. */
export interface IndexedSale {
  readonly sale: Sale;
  readonly number: string;
  readonly customer: string;
  /** `tarikh` in milliseconds; NaN when it is not a time. */
  readonly at: number;
}

export interface SalesFilter {
  query: string;
  todayOnly: boolean;
  movaghatOnly: boolean;
}

export function indexSales(sales: readonly Sale[]): IndexedSale[] {
  return sales.map((sale) => ({
    sale,
    number: String(sale.shomareDastgah ?? '').toLowerCase(),
    customer: String(sale.customerClientUuid ?? '').toLowerCase(),
    at: Date.parse(sale.tarikh),
  }));
}

/** The start and end (exclusive) of the device's local calendar day that holds `now`. */
export function localDayBounds(now: Date): { start: number; end: number } {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return { start: start.getTime(), end: end.getTime() };
}

/** The search text as the list compares it: trimmed, ASCII digits, lower case. */
export function searchKey(query: string): string {
  return normalizeDigits(query.trim()).toLowerCase();
}

/** The sales the list shows, in the order read; `now` gives the local day of "today only". */
export function filterSales(sales: readonly IndexedSale[], filter: SalesFilter, now: Date): Sale[] {
  const q = searchKey(filter.query);
  const day = filter.todayOnly ? localDayBounds(now) : null;
  const shown: Sale[] = [];
  for (const entry of sales) {
    if (day && !(entry.at >= day.start && entry.at < day.end)) continue;
    if (filter.movaghatOnly && entry.sale.vaziat !== 'movaghat') continue;
    if (q !== '' && !entry.number.includes(q) && !entry.customer.includes(q)) continue;
    shown.push(entry.sale);
  }
  return shown;
}

export function movaghatCount(sales: readonly Sale[]): number {
  let count = 0;
  for (const sale of sales) if (sale.vaziat === 'movaghat') count++;
  return count;
}
