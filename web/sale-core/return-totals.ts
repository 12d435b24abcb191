// What a return of a recorded sale gives back. The figures come from the sale as it was recorded
// (its tax, its discounts, what the customer paid), never from today's device settings, and every
// amount is shared out cumulatively over the sale's returns, so however the sale comes back (in
// one go, line by line, a bit at a time) the returns add up to exactly what the sale took.
import type { Sale, SaleLine } from '../store';
import { AmountText, parseMoney, parseQty } from '../text/amount-parse';
import { parseCart, roundingUnitOf, spreadAndTax, toTotalsLines } from './totals';

/** A recorded sale with the returns already made of it, whatever their state. */
export interface ReturnedSale {
  sale: Sale;
  returns: readonly Sale[];
}

/** A line of a return: the sale line it takes back (by `aslClientUuid`) and how much of it. */
export type ReturnLineRef = Pick<SaleLine, 'aslClientUuid' | 'kalaId' | 'mablaghVahed' | 'teadad'>;

/** The part of a sale line's amounts that one return line takes back. */
export interface ReturnLineShare {
  gross: bigint;
  discount: bigint;
  header: bigint;
  tax: bigint;
}

export interface ReturnShares {
  lines: ReturnLineShare[];
  /** What the return pays back, rounded over the sale's returns as a whole. */
  refund: bigint;
  /** The part of the refund that goes back to the party's account. */
  toAccount: bigint;
}

/** What the customer paid for one line of the sale, amount by amount. */
interface PaidLine {
  clientUuid: string;
  kalaId: string;
  mablaghVahed: string;
  sold: bigint;
  gross: bigint;
  discount: bigint;
  header: bigint;
  tax: bigint;
}

/** share(q) = ⌊amount × q / sold⌋; the whole amount once everything is back. */
function share(amount: bigint, qty: bigint, sold: bigint): bigint {
  if (qty >= sold) return amount;
  return qty > 0n ? (amount * qty) / sold : 0n;
}

function paidShare(line: PaidLine, qty: bigint): bigint {
  return share(line.gross, qty, line.sold) - share(line.discount, qty, line.sold) - share(line.header, qty, line.sold) + share(line.tax, qty, line.sold);
}

function readMoney(text: AmountText): bigint | null {
  try {
    return parseMoney(text);
  } catch {
    return null;
  }
}

function readQty(text: AmountText): bigint {
  try {
    return parseQty(text);
  } catch {
    return 0n;
  }
}

/**
 * The sale's lines with what each was paid, as the totals engine worked the sale out when it was
 * recorded: its stored header discount (rounding included) and its tax, which a sale recorded
 * without tax does not have whatever the lines' rates say. Null when the sale's figures cannot be read.
 */
function paidLines(sale: Sale): PaidLine[] | null {
  const header = readMoney(sale.takhfif || '0');
  const maliat = readMoney(sale.maliat || '0');
  if (header === null || header < 0n || maliat === null) return null;
  let cart: ReturnType<typeof parseCart>;
  try {
    cart = parseCart(toTotalsLines(sale.kalaList ?? []), maliat > 0n);
  } catch {
    return null;
  }
  if (header > cart.sumNet) return null;
  const count = cart.net.length;
  const taxBase = new Array<bigint>(count);
  const tax = new Array<bigint>(count);
  spreadAndTax(cart, header, taxBase, tax);
  const headers = cart.net.map((net, i) => net - taxBase[i]);
  // The engine keeps a tax base from going below 0 when the remainder of the spread lands on a
  // small line; those rials go to lines with room, so the shares add up to the header discount.
  let left = header - headers.reduce((t, h) => t + h, 0n);
  for (let i = 0; i < count && left > 0n; i++) {
    const room = cart.net[i] - headers[i];
    const take = room < left ? room : left;
    headers[i] += take;
    left -= take;
  }
  return sale.kalaList.map((line, i) => ({
    clientUuid: line.clientUuid,
    kalaId: line.kalaId,
    mablaghVahed: line.mablaghVahed,
    sold: readQty(line.teadad),
    gross: cart.gross[i],
    discount: cart.gross[i] - cart.net[i],
    header: headers[i],
    tax: tax[i],
  }));
}

function accountRows(doc: Sale): bigint {
  return (doc.pardakhtList ?? []).filter((p) => p.noe === 'nasie').reduce((t, p) => t + (readMoney(p.mablagh) ?? 0n), 0n);
}

/**
 * The shares of a return of the sale: for each line and amount share(after) − share(before), with
 * the quantities returned before and after this return. The refund is what the customer paid for
 * everything returned so far, rounded down to the device's unit, less what the earlier returns
 * refunded (never below 0); the return that completes the sale brings the total to exactly what
 * was paid. The refund goes to the party's account first, up to what the sale put there less what
 * earlier returns gave back there.
 *
 * Null when the sale is not a final sale, its figures cannot be read, a line names no line of the
 * sale (or another item or price), a quantity is not above 0, or more comes back than remains.
 */
export function returnShares(returned: ReturnedSale, lines: readonly ReturnLineRef[], unit: AmountText): ReturnShares | null {
  const { sale } = returned;
  if (sale.noe !== 'forosh' || (sale.vaziat ?? 'ghatei') !== 'ghatei') return null;
  const paidByLine = paidLines(sale);
  const paid = readMoney(sale.mablaghKol);
  if (!paidByLine || paid === null) return null;
  const index = new Map(paidByLine.map((line, i) => [line.clientUuid, i]));

  const before = paidByLine.map(() => 0n);
  let refunded = 0n;
  let refundedToAccount = 0n;
  for (const doc of returned.returns) {
    for (const line of doc.kalaList ?? []) {
      const i = line.aslClientUuid ? index.get(line.aslClientUuid) : undefined;
      if (i !== undefined) before[i] += readQty(line.teadad);
    }
    refunded += readMoney(doc.mablaghKol) ?? 0n;
    refundedToAccount += accountRows(doc);
  }

  const after = [...before];
  const shares: ReturnLineShare[] = [];
  for (const line of lines) {
    const i = line.aslClientUuid ? index.get(line.aslClientUuid) : undefined;
    if (i === undefined) return null;
    const sold = paidByLine[i];
    if (line.kalaId !== sold.kalaId || line.mablaghVahed !== sold.mablaghVahed) return null;
    const qty = readQty(line.teadad);
    const from = after[i];
    const to = from + qty;
    if (qty <= 0n || to > sold.sold) return null;
    after[i] = to;
    const delta = (amount: bigint) => share(amount, to, sold.sold) - share(amount, from, sold.sold);
    shares.push({ gross: delta(sold.gross), discount: delta(sold.discount), header: delta(sold.header), tax: delta(sold.tax) });
  }

  const complete = paidByLine.every((line, i) => after[i] >= line.sold);
  let soFar = paidByLine.reduce((t, line, i) => t + paidShare(line, after[i]), 0n);
  const step = roundingUnitOf(unit);
  if (step !== null) soFar -= soFar % step;
  if (complete || soFar > paid) soFar = paid;
  const refund = soFar > refunded ? soFar - refunded : 0n;
  const accountLeft = accountRows(sale) - refundedToAccount;
  const toAccount = accountLeft <= 0n ? 0n : accountLeft < refund ? accountLeft : refund;
  return { lines: shares, refund, toAccount };
}
