// The partial return of a final sale: what is left to return of each line, the quantities the
// operator typed, and the return cart with its refund.
import { quantityText } from '../sale-core/cart-quantity';
import { QTY_SCALE, parseMoney, parseQty } from '../sale-core/text';
import { computeTotals, computeTotalsWithRounding, toTotalsLines } from '../sale-core/totals';
import {
  uuid7,
  type CartLine,
  type CartSnapshot,
  type Dastgah,
  type PosDevice,
  type RaveshPardakht,
  type Sale,
  type SaleLine,
  type SalePayment,
} from '../store';

export const NO_ROW_SELECTED = 'حداقل یک ردیف را برای برگشت انتخاب کنید.';
export const RETURN_CUSTOMER_LABEL = 'مشتری فاکتور اصلی';
export const NO_CARD_REFUND = 'برای بازپرداخت با کارتخوان، کارتخوان یا روش پرداختی روی این دستگاه تعریف نشده است؛ نقد را انتخاب کنید.';

export function quantityMessage(kalaName: string): string {
  return `مقدار برگشت «${kalaName}» باید بین صفر و باقیماندهٔ قابل برگشت باشد.`;
}

export type RefundMethod = 'naghd' | 'pos';

export interface ReturnRow {
  line: SaleLine;
  kalaName: string;
  /** Scaled by 10^6, as the cart reads quantities. */
  remaining: bigint;
  returnQty: string;
  selected: boolean;
}

/** A selected row with its quantity read (scaled by 10^6). */
export interface ReturnPick {
  row: ReturnRow;
  qty: bigint;
}

/** What earlier returns took from one line of the sale. */
interface Returned {
  qty: bigint;
  takhfif: bigint;
}

function qtyOf(text: string | null | undefined): bigint {
  try {
    return parseQty(text);
  } catch {
    return 0n;
  }
}

function moneyOf(text: string | null | undefined): bigint {
  try {
    return parseMoney(text);
  } catch {
    return 0n;
  }
}

/** The returns of the sale among all sales, whatever their state. */
export function returnsOf(sale: Pick<Sale, 'clientUuid'>, sales: readonly Sale[]): Sale[] {
  return sales.filter((s) => s.noe === 'bargasht' && s.aslClientUuid === sale.clientUuid);
}

/** Per line `clientUuid` of the sale: the quantity and discount its returns already took. */
function returnedByLine(sale: Sale, sales: readonly Sale[]): Map<string, Returned> {
  const returned = new Map<string, Returned>();
  for (const doc of returnsOf(sale, sales)) {
    for (const line of doc.kalaList ?? []) {
      if (!line.aslClientUuid) continue;
      const sum = returned.get(line.aslClientUuid) ?? { qty: 0n, takhfif: 0n };
      sum.qty += qtyOf(line.teadad);
      sum.takhfif += moneyOf(line.takhfif);
      returned.set(line.aslClientUuid, sum);
    }
  }
  return returned;
}

/** One row per line of the sale, in order, nothing selected; rows with nothing left are listed too. */
export function buildReturnRows(sale: Sale, sales: readonly Sale[], kalaName: (kalaId: string) => string): ReturnRow[] {
  const returned = returnedByLine(sale, sales);
  return sale.kalaList.map((line) => {
    const remaining = qtyOf(line.teadad) - (returned.get(line.clientUuid)?.qty ?? 0n);
    return {
      line,
      kalaName: kalaName(line.kalaId),
      remaining,
      returnQty: remaining > 0n ? quantityText(remaining) : '0',
      selected: false,
    };
  });
}

/** `remaining` with three decimals, as the panel writes it (in ASCII digits). */
export function remainingText(row: Pick<ReturnRow, 'remaining'>): string {
  return quantityText(row.remaining > 0n ? row.remaining : 0n);
}

const ASCII_QUANTITY = /^(\d+(\.\d{0,3})?|\.\d{1,3})$/;

/**
 * A typed return quantity in ASCII digits with at most three decimals, scaled by 10^6; null for
 * anything else. Persian digits are refused here, unlike on the sale screen.
 */
export function readReturnQty(text: string): bigint | null {
  const plain = text.trim();
  if (!ASCII_QUANTITY.test(plain)) return null;
  return parseQty(plain);
}

/**
 * The discount a return line carries so that it refunds no more than was paid for it: the line's
 * own discount and its share of the header discount, as the totals engine spreads the stored
 * sale, in proportion to the quantity returned and cut to whole rials. The return that takes the
 * last of a line takes what the earlier returns left of the discount, so all the returns of a
 * line together refund at most what the line was paid.
 */
function returnDiscounts(sale: Sale, sales: readonly Sale[], picks: readonly ReturnPick[]): bigint[] {
  let spread: ReturnType<typeof computeTotals>;
  try {
    // The tax flag changes no tax base, so the stored sale is spread without it.
    spread = computeTotals({ lines: toTotalsLines(sale.kalaList), takhfifKol: sale.takhfif || '0', baMaliat: false });
  } catch {
    // A stored figure that is not a number; the sale builder refuses such lines anyway.
    return picks.map(() => 0n);
  }
  const returned = returnedByLine(sale, sales);
  return picks.map(({ row, qty }) => {
    const index = sale.kalaList.indexOf(row.line);
    const totals = spread.lineTotals[index];
    const sold = qtyOf(row.line.teadad);
    if (!totals || sold <= 0n) return 0n;
    const discount = BigInt(totals.gross) - BigInt(totals.taxBase);
    if (discount <= 0n) return 0n;
    const gross = (qty * moneyOf(row.line.mablaghVahed)) / QTY_SCALE;
    const share = qty >= row.remaining ? discount - (returned.get(row.line.clientUuid)?.takhfif ?? 0n) : (discount * qty) / sold;
    return share < 0n ? 0n : share > gross ? gross : share;
  });
}

export type ReturnCheck = { ok: true; picks: ReturnPick[] } | { ok: false; message: string };

/** The selected rows with their quantities, or the first row's message. */
export function checkReturnRows(rows: readonly ReturnRow[]): ReturnCheck {
  const selected = rows.filter((row) => row.selected);
  if (selected.length === 0) return { ok: false, message: NO_ROW_SELECTED };
  const picks: ReturnPick[] = [];
  for (const row of selected) {
    const qty = readReturnQty(row.returnQty);
    if (qty === null || qty <= 0n || qty > row.remaining) return { ok: false, message: quantityMessage(row.kalaName) };
    picks.push({ row, qty });
  }
  return { ok: true, picks };
}

/** The cart of the return: one line per pick at the sale's price, with the share of the discounts it carries. */
export function buildReturnCart(sale: Sale, sales: readonly Sale[], picks: readonly ReturnPick[]): CartSnapshot {
  const discounts = returnDiscounts(sale, sales, picks);
  const lines: CartLine[] = picks.map(({ row, qty }, i) => ({
    clientUuid: uuid7(),
    kalaId: row.line.kalaId,
    kalaName: row.kalaName,
    vahedName: '',
    teadad: quantityText(qty),
    mablaghVahed: row.line.mablaghVahed,
    darsadeMaliat: row.line.darsadeMaliat,
    takhfif: discounts[i].toString(),
    aslClientUuid: row.line.clientUuid,
  }));
  return {
    lines,
    customerId: sale.customerId ?? null,
    customerClientUuid: sale.customerClientUuid ?? null,
    customerLabel: RETURN_CUSTOMER_LABEL,
    mizName: sale.mizName ?? null,
    takhfif: '0',
    tozihat: `برگشت جزئی از ${sale.shomareDastgah}`,
  };
}

/** The payable of the return cart as the sale builder works it out on this device. */
export function refundAmount(cart: CartSnapshot, device: Pick<Dastgah, 'baMaliat' | 'gerdKardan'> | null | undefined): string {
  return computeTotalsWithRounding(
    { lines: toTotalsLines(cart.lines), takhfifKol: cart.takhfif || '0', baMaliat: device?.baMaliat === true },
    device?.gerdKardan || '0',
  ).mablaghKol;
}

export interface CardRefundSources {
  posDevices: readonly PosDevice[];
  raveshPardakht: readonly RaveshPardakht[];
}

function present(id: string | null | undefined): id is string {
  return id !== null && id !== undefined && String(id) !== '';
}

/**
 * The card reader or method a card refund names: the terminal of the sale's own card payment,
 * else the device's only terminal, else the first active card method; null when there is none.
 */
export function cardRefundTarget(
  sale: Pick<Sale, 'pardakhtList'>,
  sources: CardRefundSources,
): Pick<SalePayment, 'posDeviceId' | 'raveshPardakhtId'> | null {
  const own = (sale.pardakhtList ?? []).find((p) => p.noe === 'pos' && present(p.posDeviceId));
  if (own) return { posDeviceId: own.posDeviceId, raveshPardakhtId: null };
  if (sources.posDevices.length === 1 && present(sources.posDevices[0].id)) {
    return { posDeviceId: sources.posDevices[0].id, raveshPardakhtId: null };
  }
  const method = [...sources.raveshPardakht]
    .filter((m) => m.faal && m.noe === 'pos' && !m.deleted)
    .sort((a, b) => a.tartib - b.tartib)[0];
  return method ? { posDeviceId: null, raveshPardakhtId: method.id } : null;
}

/** The one refund row; a cash refund names no card reader. Null when a card refund has nothing to name. */
export function refundPayment(
  method: RefundMethod,
  amount: string,
  sale: Pick<Sale, 'pardakhtList'>,
  sources: CardRefundSources,
): SalePayment | null {
  if (method === 'naghd') return { noe: 'naghd', mablagh: amount, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null };
  const target = cardRefundTarget(sale, sources);
  return target ? { noe: 'pos', mablagh: amount, codeRahgiri: null, ...target } : null;
}
