// The partial return of a final sale: what is left to return of each line, the quantities the
// operator typed, and the return cart with its refund.
import { quantityText } from '../sale-core/cart-quantity';
import { returnShares, type ReturnShares } from '../sale-core/return-totals';
import { parseQty, readTypedQuantity } from '../text';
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

/** How the part of a refund that does not go back to the party's account is paid out. */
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

function qtyOf(text: string | null | undefined): bigint {
  try {
    return parseQty(text);
  } catch {
    return 0n;
  }
}

/** The returns of the sale among all sales, whatever their state. */
export function returnsOf(sale: Pick<Sale, 'clientUuid'>, sales: readonly Sale[]): Sale[] {
  return sales.filter((s) => s.noe === 'bargasht' && s.aslClientUuid === sale.clientUuid);
}

/** Per line `clientUuid` of the sale: the quantity its returns already took. */
function returnedByLine(sale: Sale, sales: readonly Sale[]): Map<string, bigint> {
  const returned = new Map<string, bigint>();
  for (const doc of returnsOf(sale, sales)) {
    for (const line of doc.kalaList ?? []) {
      if (!line.aslClientUuid) continue;
      returned.set(line.aslClientUuid, (returned.get(line.aslClientUuid) ?? 0n) + qtyOf(line.teadad));
    }
  }
  return returned;
}

/** One row per line of the sale, in order, nothing selected; rows with nothing left are listed too. */
export function buildReturnRows(sale: Sale, sales: readonly Sale[], kalaName: (kalaId: string) => string): ReturnRow[] {
  const returned = returnedByLine(sale, sales);
  return sale.kalaList.map((line) => {
    const remaining = qtyOf(line.teadad) - (returned.get(line.clientUuid) ?? 0n);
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

export type ReturnCheck = { ok: true; picks: ReturnPick[] } | { ok: false; message: string };

/**
 * The selected rows with their quantities, or the first row's message. Quantities are read as
 * they are typed everywhere (Persian and Arabic-Indic digits, "٫" as the decimal point), with at
 * most the three decimals a stored quantity keeps.
 */
export function checkReturnRows(rows: readonly ReturnRow[]): ReturnCheck {
  const selected = rows.filter((row) => row.selected);
  if (selected.length === 0) return { ok: false, message: NO_ROW_SELECTED };
  const picks: ReturnPick[] = [];
  for (const row of selected) {
    const qty = readTypedQuantity(row.returnQty, 3);
    if (qty === null || qty <= 0n || qty > row.remaining) return { ok: false, message: quantityMessage(row.kalaName) };
    picks.push({ row, qty });
  }
  return { ok: true, picks };
}

/**
 * The cart of the return: one line per pick at the sale's price. Each line carries its share of
 * the line's discount, and the cart its lines' share of the header discount, as the sale was
 * recorded; a sale whose figures cannot be read gets none, and the sale builder refuses it.
 */
export function buildReturnCart(sale: Sale, sales: readonly Sale[], picks: readonly ReturnPick[]): CartSnapshot {
  const lines: CartLine[] = picks.map(({ row, qty }) => ({
    clientUuid: uuid7(),
    kalaId: row.line.kalaId,
    kalaName: row.kalaName,
    vahedName: '',
    teadad: quantityText(qty),
    mablaghVahed: row.line.mablaghVahed,
    darsadeMaliat: row.line.darsadeMaliat,
    takhfif: '0',
    aslClientUuid: row.line.clientUuid,
  }));
  const shares = returnShares({ sale, returns: returnsOf(sale, sales) }, lines, '0');
  shares?.lines.forEach((share, i) => (lines[i].takhfif = share.discount.toString()));
  const header = shares?.lines.reduce((t, share) => t + share.header, 0n) ?? 0n;
  return {
    lines,
    customerId: sale.customerId ?? null,
    customerClientUuid: sale.customerClientUuid ?? null,
    customerLabel: RETURN_CUSTOMER_LABEL,
    mizName: sale.mizName ?? null,
    takhfif: header.toString(),
    tozihat: `برگشت جزئی از ${sale.shomareDastgah}`,
  };
}

/**
 * What the return cart refunds, as the sale builder works it out: the sale's figures shared over
 * its returns and rounded with this device's unit. Null when the sale builder would refuse the cart.
 */
export function refundOf(
  sale: Sale,
  sales: readonly Sale[],
  cart: CartSnapshot,
  device: Pick<Dastgah, 'gerdKardan'> | null | undefined,
): Pick<ReturnShares, 'refund' | 'toAccount'> | null {
  return returnShares({ sale, returns: returnsOf(sale, sales) }, cart.lines, device?.gerdKardan || '0');
}

/** The method the sale was paid by, apart from its party's account: card when most of it came by card. */
export function saleRefundMethod(sale: Pick<Sale, 'pardakhtList'>): RefundMethod {
  const paidBy = (noe: string) =>
    (sale.pardakhtList ?? []).filter((p) => p.noe === noe).reduce((t, p) => t + qtyOf(p.mablagh), 0n);
  return paidBy('pos') > paidBy('naghd') ? 'pos' : 'naghd';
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

/** One refund row; a cash refund names no card reader. Null when a card refund has nothing to name. */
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

const plainRow = (noe: 'naghd' | 'nasie', amount: bigint): SalePayment => ({
  noe,
  mablagh: amount.toString(),
  posDeviceId: null,
  codeRahgiri: null,
  raveshPardakhtId: null,
});

/**
 * How a refund is split: what goes back to the party's account, then the rest by the method picked.
 * A refund of nothing is one cash share of 0, so that the return still states its refund.
 */
export function refundShares(
  method: RefundMethod,
  refund: Pick<ReturnShares, 'refund' | 'toAccount'>,
): { noe: RefundMethod | 'nasie'; amount: bigint }[] {
  const shares: { noe: RefundMethod | 'nasie'; amount: bigint }[] = [];
  if (refund.toAccount > 0n) shares.push({ noe: 'nasie', amount: refund.toAccount });
  const rest = refund.refund - refund.toAccount;
  if (rest > 0n) shares.push({ noe: method, amount: rest });
  return shares.length > 0 ? shares : [{ noe: 'naghd', amount: 0n }];
}

/**
 * The refund rows of `refundShares`: a credit row for the party's account, the rest a row of the
 * method picked. Null when a card refund has nothing to name.
 */
export function refundPayments(
  method: RefundMethod,
  refund: Pick<ReturnShares, 'refund' | 'toAccount'>,
  sale: Pick<Sale, 'pardakhtList'>,
  sources: CardRefundSources,
): SalePayment[] | null {
  const rows: SalePayment[] = [];
  for (const share of refundShares(method, refund)) {
    const row = share.noe === 'pos' ? refundPayment('pos', share.amount.toString(), sale, sources) : plainRow(share.noe, share.amount);
    if (!row) return null;
    rows.push(row);
  }
  return rows;
}
