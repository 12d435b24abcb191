import type { CartLine, CartSnapshot, Dastgah, SaleLine, SalePayment, SaleVaziat } from '../store';
import { lineProblem, lineTakingSumsPast, saleRefusal, sumsGrewPast } from './line-figures';
import { returnShares, type ReturnedSale } from './return-totals';
import { normalizeDigits } from '../text/amount-text';
import { Totals, computeTotalsWithRounding, toTotalsLines } from './totals';

export const INVALID_CART = 'INVALID_CART';
export const INVALID_PAYMENT = 'INVALID_PAYMENT';

export interface ValidatedCart {
  totals: Totals;
  lines: SaleLine[];
}

const QUANTITY = /^\d+(\.\d{1,3})?$/;
const DIGITS = /^\d+$/;

function isDigits(text: unknown): text is string {
  return typeof text === 'string' && DIGITS.test(text);
}

function present(value: unknown): boolean {
  return value !== null && value !== undefined && String(value) !== '';
}

/** Quantities up to three decimals compared with 0 without floating point. */
function positiveQuantity(text: unknown): boolean {
  return typeof text === 'string' && QUANTITY.test(text) && /[1-9]/.test(text);
}

function linesValid(cart: CartSnapshot): boolean {
  const lines = cart.lines ?? [];
  return (
    lines.length > 0 &&
    lines.every(
      (line) =>
        positiveQuantity(line.teadad) && isDigits(line.mablaghVahed) && BigInt(line.mablaghVahed) > 0n && isDigits(line.takhfif),
    )
  );
}

function paymentsValid(cart: CartSnapshot, payments: readonly SalePayment[], mablaghKol: string): boolean {
  let sum = 0n;
  for (const payment of payments) {
    if (!isDigits(payment.mablagh)) return false;
    if (payment.noe === 'pos' && !present(payment.posDeviceId) && !present(payment.raveshPardakhtId)) return false;
    if (payment.noe === 'enteghal' && !present(payment.raveshPardakhtId)) return false;
    if (payment.noe === 'nasie' && !present(cart.customerId) && !present(cart.customerClientUuid)) return false;
    sum += BigInt(payment.mablagh);
  }
  return sum === BigInt(mablaghKol);
}

/**
 * Refuses a cart with a line the register cannot record, naming the line. Without the totals only
 * the lines' own figures are read: a tax percent outside 0 to 100, a figure that is no plain
 * number without a sign, or one longer than 15 digits. With them, also the lines' amounts and the
 * cart's sums: a cart kept from before its figures were checked (a held cart, a provisional sale)
 * must neither be recorded nor have its amount sent to a card terminal.
 */
function refuseUnsellable(lines: readonly CartLine[], totals?: Totals): void {
  for (const [index, line] of lines.entries()) {
    const problem = lineProblem({ line, amounts: totals?.lineTotals[index] });
    if (problem) throw new Error(saleRefusal(line.kalaName, problem));
  }
  if (totals && sumsGrewPast(totals)) throw new Error(saleRefusal(lines[lineTakingSumsPast(totals)].kalaName, 'sum'));
}

function sumOf(values: readonly bigint[]): bigint {
  return values.reduce((t, v) => t + v, 0n);
}

/**
 * The totals of a return of a recorded sale: its lines' shares of the sale's amounts and its
 * refund. Their `effectiveTakhfifKol` is the return's share of the sale's header discount; the
 * rounding is not folded into it, as a return's rounding may give back what an earlier return
 * held back. The cart must carry the shares as its discounts. Also gives what goes back to the
 * party's account.
 */
function returnTotals(
  cart: CartSnapshot,
  takhfifKol: string,
  returned: ReturnedSale,
  device: Pick<Dastgah, 'gerdKardan'> | null | undefined,
): { totals: Totals; toAccount: bigint } {
  const shares = returnShares(returned, cart.lines, device?.gerdKardan || '0');
  if (!shares) throw new Error(INVALID_CART);
  const header = sumOf(shares.lines.map((s) => s.header));
  if (BigInt(takhfifKol) !== header || shares.lines.some((s, i) => BigInt(cart.lines[i].takhfif) !== s.discount)) {
    throw new Error(INVALID_CART);
  }
  const lineTotals = shares.lines.map(({ gross, discount, header: h, tax }) => ({
    gross: gross.toString(),
    net: (gross - discount).toString(),
    taxBase: (gross - discount - h).toString(),
    tax: tax.toString(),
    total: (gross - discount - h + tax).toString(),
  }));
  const natural = sumOf(shares.lines.map((s) => s.gross - s.discount - s.header + s.tax));
  return {
    totals: {
      lineTotals,
      mablaghKolBedoneTakhfif: sumOf(shares.lines.map((s) => s.gross)).toString(),
      maliat: sumOf(shares.lines.map((s) => s.tax)).toString(),
      mablaghKol: shares.refund.toString(),
      headerTakhfifValid: true,
      roundingAmount: (natural - shares.refund).toString(),
      effectiveTakhfifKol: header.toString(),
    },
    toAccount: shares.toAccount,
  };
}

function accountPart(payments: readonly SalePayment[]): bigint {
  return sumOf(payments.filter((p) => p.noe === 'nasie').map((p) => BigInt(p.mablagh)));
}

/**
 * Checks a cart and its payments against freshly computed totals; gives the totals and the
 * sale's lines, or fails with "INVALID_CART" or "INVALID_PAYMENT". A return of a recorded sale
 * (`returned`) is checked against that sale instead: its lines must take back what remains of
 * the sale's lines, at the sale's figures, and its refund must be its share of what was paid,
 * to the party's account first.
 */
export function validateSaleCart(
  cart: CartSnapshot,
  payments: readonly SalePayment[],
  vaziat: SaleVaziat,
  device: Pick<Dastgah, 'baMaliat' | 'gerdKardan'> | null | undefined,
  returned?: ReturnedSale,
): ValidatedCart {
  if (!cart.lines?.length) throw new Error(INVALID_CART);
  refuseUnsellable(cart.lines);
  if (!linesValid(cart)) throw new Error(INVALID_CART);
  // The header discount as typed may carry Persian digits and blanks; anything but whole digits
  // (a sign, a fraction) would be read differently by the totals and the stored sale.
  const takhfifKol = normalizeDigits(cart.takhfif ?? '').trim() || '0';
  if (!isDigits(takhfifKol)) throw new Error(INVALID_CART);
  if (returned) {
    const { totals, toAccount } = returnTotals(cart, takhfifKol, returned, device);
    if (vaziat === 'movaghat' || !paymentsValid(cart, payments, totals.mablaghKol) || accountPart(payments) !== toAccount) {
      throw new Error(INVALID_PAYMENT);
    }
    return { totals, lines: saleLines(cart) };
  }
  let totals: Totals;
  try {
    totals = computeTotalsWithRounding(
      { lines: toTotalsLines(cart.lines), takhfifKol, baMaliat: device?.baMaliat ?? false },
      device?.gerdKardan || '0',
    );
  } catch {
    // A figure the checks above let through and the engine still cannot read.
    throw new Error(INVALID_CART);
  }
  if (!totals.headerTakhfifValid) throw new Error(INVALID_CART);
  refuseUnsellable(cart.lines, totals);
  if (vaziat === 'movaghat' ? payments.length > 0 : !paymentsValid(cart, payments, totals.mablaghKol)) {
    throw new Error(INVALID_PAYMENT);
  }
  return { totals, lines: saleLines(cart) };
}

function saleLines(cart: CartSnapshot): SaleLine[] {
  return cart.lines.map(({ clientUuid, kalaId, teadad, mablaghVahed, takhfif, darsadeMaliat, aslClientUuid }) => ({
    clientUuid,
    kalaId,
    teadad,
    mablaghVahed,
    takhfif,
    darsadeMaliat,
    aslClientUuid: aslClientUuid ?? null,
  }));
}
