import { parseQty, QTY_SCALE } from '../text';
import type { IsoTime, Money, Sale } from '../store';
import type { BastanRuzAnswer, RuzAnswer } from '../sync';

/** The server's working day of this device, as the day page keeps it. */
export interface DayStatus {
  open: boolean;
  tedadForosh: number;
  jameForosh: Money;
  jameBargasht: Money;
  jameNaghd: Money;
  jamePos: Money;
  jameNasie: Money;
  jameEnteghal: Money;
  tedadMovaghat: number;
  tedadBatel: number;
  tedadShiftBaz: number;
}

/** Today's sales still on the device and not yet on the server; amounts in whole rials. */
export interface LocalDayTotals {
  count: number;
  forosh: Money;
  bargasht: Money;
  naghd: Money;
  pos: Money;
  enteghal: Money;
  nasie: Money;
}

export const EMPTY_LOCAL_TOTALS: LocalDayTotals = {
  count: 0,
  forosh: '0',
  bargasht: '0',
  naghd: '0',
  pos: '0',
  enteghal: '0',
  nasie: '0',
};

/** The local calendar day that holds `now`, as the half-open range [from, to) of record times. */
export interface DayRange {
  from: IsoTime;
  to: IsoTime;
}

export function localDayRange(now: Date): DayRange {
  // Built from the calendar fields, so a day of 23 or 25 hours still ends at the next midnight.
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return { from: start.toISOString(), to: end.toISOString() };
}

function sharedFigures(answer: RuzAnswer | BastanRuzAnswer) {
  return {
    tedadForosh: answer.tedadForosh ?? 0,
    jameForosh: answer.jameForosh ?? '0',
    jameBargasht: answer.jameBargasht ?? '0',
    jameNaghd: answer.jameNaghd ?? '0',
    jamePos: answer.jamePos ?? '0',
    jameNasie: answer.jameNasie ?? '0',
  };
}

/** The day answer: only an explicit null `ruz` means no open day. */
export function dayStatusOfRuz(answer: RuzAnswer): DayStatus {
  return {
    open: answer.ruz !== null,
    ...sharedFigures(answer),
    jameEnteghal: answer.jameEnteghal ?? '0',
    tedadMovaghat: answer.tedadMovaghat ?? 0,
    tedadBatel: answer.tedadBatel ?? 0,
    tedadShiftBaz: answer.tedadShiftBaz ?? 0,
  };
}

/** The close answer carries no transfers and no counts of its own. */
export function dayStatusOfClose(answer: BastanRuzAnswer): DayStatus {
  return {
    open: answer.vaziat === 'baz',
    ...sharedFigures(answer),
    jameEnteghal: '0',
    tedadMovaghat: 0,
    tedadBatel: 0,
    tedadShiftBaz: 0,
  };
}

/** A sale the server does not have yet and that still counts: unsent or in error, not voided. */
function countsLocally(sale: Sale, day: DayRange): boolean {
  return (
    sale.syncStatus !== 'sent' &&
    sale.syncStatus !== 'dropped' &&
    sale.vaziat !== 'batel' &&
    typeof sale.tarikh === 'string' &&
    sale.tarikh >= day.from &&
    sale.tarikh < day.to
  );
}

/** A fixed-point sum rounded half away from zero to whole rials. */
function wholeRials(scaled: bigint): Money {
  const half = QTY_SCALE / 2n;
  const rounded = scaled >= 0n ? (scaled + half) / QTY_SCALE : -((-scaled + half) / QTY_SCALE);
  return rounded.toString();
}

/**
 * Totals of the day's sales that are still only on the device. Sums are taken exactly in
 * fixed point and rounded once at the end; payments of returns add like those of sales.
 */
export function localDayTotals(sales: readonly Sale[], day: DayRange): LocalDayTotals {
  const sums = { forosh: 0n, bargasht: 0n, naghd: 0n, pos: 0n, enteghal: 0n, nasie: 0n };
  let count = 0;
  for (const sale of sales) {
    if (!countsLocally(sale, day)) continue;
    count++;
    sums[sale.noe === 'forosh' ? 'forosh' : 'bargasht'] += parseQty(sale.mablaghKol);
    for (const payment of sale.pardakhtList ?? []) {
      const noe = payment.noe === 'naghd' || payment.noe === 'pos' || payment.noe === 'enteghal' ? payment.noe : 'nasie';
      sums[noe] += parseQty(payment.mablagh);
    }
  }
  return {
    count,
    forosh: wholeRials(sums.forosh),
    bargasht: wholeRials(sums.bargasht),
    naghd: wholeRials(sums.naghd),
    pos: wholeRials(sums.pos),
    enteghal: wholeRials(sums.enteghal),
    nasie: wholeRials(sums.nasie),
  };
}

export const CLOSE_NEEDS_ONLINE = 'برای بستن روز باید آنلاین باشید.';
export const CLOSE_NEEDS_NO_ERRORS = 'ابتدا خطاهای صف ارسال را برطرف کنید (صفحهٔ همگامسازی).';
export const CLOSE_NEEDS_EMPTY_QUEUE = 'منتظر ارسال کامل صف همگامسازی باشید.';
/** What the page says once it has closed the day itself: a success, not a reason to wait. */
export const DAY_CLOSED = 'روز بسته شد؛ فاکتورها و اسناد نهایی این روز روی سرور ساخته شد.';

/**
 * Why the day cannot be closed now, first reason first; the empty text when it can. A day this
 * page has closed gives `DAY_CLOSED`, which the page shows as the close's success.
 */
export function closeBlocker(state: { online: boolean; pendingCount: number; errorCount: number; dayClosed?: boolean }): string {
  if (state.dayClosed) return DAY_CLOSED;
  if (!state.online) return CLOSE_NEEDS_ONLINE;
  if (state.errorCount > 0) return CLOSE_NEEDS_NO_ERRORS;
  if (state.pendingCount > 0) return CLOSE_NEEDS_EMPTY_QUEUE;
  return '';
}
