import type { CartLine, CartSnapshot, Dastgah, SaleLine, SalePayment, SaleVaziat } from '../store';
import { returnShares, type ReturnedSale } from './return-totals';
import { parseMoney } from './text/amount-parse';
import { normalizeDigits } from './text/amount-text';
import {
  LineTotals,
  Totals,
  TotalsLine,
  computeTotalsWithRounding,
  fitsMoneyDigits,
  isTaxPercent,
  toTotalsLines,
} from './totals';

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

/** A money text as the engine reads it; one it cannot read is refused elsewhere and counts as 0 here. */
function moneyOf(text: string | null | undefined): bigint {
  try {
    return parseMoney(text);
  } catch {
    return 0n;
  }
}

/**
 * Why the register cannot sell a line as it stands, or null: its tax percent lies outside 0 to 100
 * ("tax"), or its unit price or its amount before or after discount and tax is longer than 15
 * digits ("amount"). The pull keeps an item's figures as the server sent them; they are refused
 * here, when they would go into a sale.
 */
export function lineFiguresProblem(line: TotalsLine, amounts: LineTotals | undefined): 'tax' | 'amount' | null {
  if (!isTaxPercent(line.darsadeMaliat)) return 'tax';
  const figures = [moneyOf(line.mablaghVahed), moneyOf(amounts?.gross), moneyOf(amounts?.total)];
  return figures.every(fitsMoneyDigits) ? null : 'amount';
}

/** True when the cart's sums fit in 15 digits. */
function sumsFit(totals: Pick<Totals, 'mablaghKol' | 'mablaghKolBedoneTakhfif'>): boolean {
  return fitsMoneyDigits(moneyOf(totals.mablaghKol)) && fitsMoneyDigits(moneyOf(totals.mablaghKolBedoneTakhfif));
}

/**
 * The Persian refusal, naming the item, of the line at `index` of a cart about to take it (its
 * totals computed with the line), or null when the line may be added.
 */
export function addedLineRefusal(lines: readonly CartLine[], index: number, totals: Totals): string | null {
  const line = lines[index];
  const problem = lineFiguresProblem(line, totals.lineTotals[index]);
  if (problem === 'tax') return `کالای «${line.kalaName}» اضافه نشد: درصد مالیات آن باید از ۰ تا ۱۰۰ باشد؛ کالا را در پنل اصلاح کنید.`;
  if (problem === 'amount') return `کالای «${line.kalaName}» اضافه نشد: مبلغ آن از ۱۵ رقم بیشتر میشود.`;
  if (!sumsFit(totals)) return `کالای «${line.kalaName}» اضافه نشد: جمع کل از ۱۵ رقم بیشتر میشود.`;
  return null;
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
      { lines: toTotalsLines(cart.lines), takhfifKol, baMaliat: device?.baMaliat === true },
      device?.gerdKardan || '0',
    );
  } catch {
    // A tax percent that is not a number.
    throw new Error(INVALID_CART);
  }
  if (!totals.headerTakhfifValid) throw new Error(INVALID_CART);
  // A cart kept from before its figures were checked (a held cart, a provisional sale) or a price
  // typed afterwards: such a sale must not be recorded nor its amount sent to a card terminal.
  const figuresOk = cart.lines.every((line, i) => lineFiguresProblem(line, totals.lineTotals[i]) === null);
  if (!figuresOk || !sumsFit(totals)) throw new Error(INVALID_CART);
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
