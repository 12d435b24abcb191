import { AmountText, parseMoney, parseQty, QTY_SCALE } from '../text/amount-parse';
import type { ParsedCart } from './parsed-cart';
import { findTaxedRoundingDiscount } from './taxed-rounding';
import { MAX_MONEY_DIGITS } from '../text/typed-figure';

/** The four fields of a cart or sale line that the totals depend on. */
export interface TotalsLine {
  teadad: AmountText;
  mablaghVahed: AmountText;
  takhfif: AmountText;
  darsadeMaliat: AmountText;
}

export interface TotalsInput {
  lines: readonly TotalsLine[];
  /** The discount on the whole document, spread over the lines. */
  takhfifKol: AmountText;
  /** True when the device's prices are taxed. */
  baMaliat: boolean;
}

export interface LineTotals {
  gross: string;
  net: string;
  taxBase: string;
  tax: string;
  total: string;
}

export interface Totals {
  lineTotals: LineTotals[];
  mablaghKolBedoneTakhfif: string;
  maliat: string;
  /** The payable amount: the lines' net less the header discount plus the tax. */
  mablaghKol: string;
  /** False when the header discount exceeds the lines' net; such a cart must not be recorded. */
  headerTakhfifValid: boolean;
  /** The extra header discount that rounding added. */
  roundingAmount: string;
  /** The header discount including the rounding; the sale records it as its discount. */
  effectiveTakhfifKol: string;
}

export type UnroundedTotals = Omit<Totals, 'roundingAmount' | 'effectiveTakhfifKol'>;

export function parseCart(lines: readonly TotalsLine[], baMaliat: boolean): ParsedCart {
  const count = lines.length;
  const cart: ParsedCart = {
    gross: new Array<bigint>(count),
    net: new Array<bigint>(count),
    rate: new Array<bigint>(count),
    sumGross: 0n,
    sumNet: 0n,
    anchor: 0,
    taxed: false,
  };
  for (let i = 0; i < count; i++) {
    const line = lines[i];
    const gross = (parseQty(line.teadad) * parseMoney(line.mablaghVahed)) / QTY_SCALE;
    const less = gross - parseMoney(line.takhfif);
    const net = less > 0n ? less : 0n;
    const percent = parseMoney(line.darsadeMaliat);
    const rate = baMaliat && percent > 0n ? percent : 0n;
    cart.gross[i] = gross;
    cart.net[i] = net;
    cart.rate[i] = rate;
    cart.sumGross += gross;
    cart.sumNet += net;
    if (net > cart.net[cart.anchor]) cart.anchor = i;
    if (rate > 0n) cart.taxed = true;
  }
  return cart;
}

/**
 * Spreads the header discount over the lines and fills each line's tax base and tax;
 * gives the sum of the taxes.
 */
export function spreadAndTax(cart: ParsedCart, header: bigint, taxBase: bigint[], tax: bigint[]): bigint {
  const { net, rate, sumNet, anchor } = cart;
  const count = net.length;
  let spread = 0n;
  let sumTax = 0n;
  for (let i = 0; i < count; i++) {
    const share = header > 0n && sumNet > 0n ? (header * net[i]) / sumNet : 0n;
    spread += share;
    taxBase[i] = net[i] - share;
  }
  if (count > 0) taxBase[anchor] -= header - spread;
  for (let i = 0; i < count; i++) {
    const base = taxBase[i] > 0n ? taxBase[i] : 0n;
    taxBase[i] = base;
    const t = rate[i] > 0n ? (base * rate[i]) / 100n : 0n;
    tax[i] = t;
    sumTax += t;
  }
  return sumTax;
}

/** The totals of a parsed cart at a given header discount (already read and not negative). */
export function totalsAt(cart: ParsedCart, header: bigint): UnroundedTotals {
  const count = cart.net.length;
  const taxBase = new Array<bigint>(count);
  const tax = new Array<bigint>(count);
  const sumTax = spreadAndTax(cart, header, taxBase, tax);
  const lineTotals = new Array<LineTotals>(count);
  for (let i = 0; i < count; i++) {
    lineTotals[i] = {
      gross: cart.gross[i].toString(),
      net: cart.net[i].toString(),
      taxBase: taxBase[i].toString(),
      tax: tax[i].toString(),
      total: (taxBase[i] + tax[i]).toString(),
    };
  }
  return {
    lineTotals,
    mablaghKolBedoneTakhfif: cart.sumGross.toString(),
    maliat: sumTax.toString(),
    mablaghKol: (cart.sumNet - header + sumTax).toString(),
    headerTakhfifValid: header <= cart.sumNet,
  };
}

function headerOf(takhfifKol: AmountText): bigint {
  const header = parseMoney(takhfifKol);
  return header > 0n ? header : 0n;
}

/** The totals without rounding. Throws when a text is not a number. */
export function computeTotals(input: TotalsInput): UnroundedTotals {
  return totalsAt(parseCart(input.lines, input.baMaliat), headerOf(input.takhfifKol));
}

/** The rounding unit as a whole number above 0, or null when the device does not round. */
export function roundingUnitOf(unit: AmountText): bigint | null {
  const text = (unit ?? '').trim();
  if (!/^\d+(\.0*)?$/.test(text)) return null;
  const value = parseMoney(text);
  return value > 0n ? value : null;
}

/**
 * The totals with the payable amount rounded down to a multiple of the device's rounding unit;
 * the amount taken off is given as extra header discount. Throws when a text is not a number.
 */
export function computeTotalsWithRounding(input: TotalsInput, unit: AmountText): Totals {
  const cart = parseCart(input.lines, input.baMaliat);
  const header = headerOf(input.takhfifKol);
  const plain = totalsAt(cart, header);
  const step = roundingUnitOf(unit);
  const unrounded = (): Totals => ({
    ...plain,
    roundingAmount: '0',
    effectiveTakhfifKol: (input.takhfifKol ?? '').trim() === '' ? '0' : (input.takhfifKol as string),
  });
  if (step === null || !plain.headerTakhfifValid) return unrounded();

  const payable = BigInt(plain.mablaghKol);
  const remainder = payable % step;
  if (remainder === 0n) return { ...plain, roundingAmount: '0', effectiveTakhfifKol: header.toString() };

  // Without tax the payable falls one for one with the header discount; with tax it falls
  // faster and unevenly, so the discount that lands on the multiple has to be searched for.
  const rounded = cart.taxed
    ? findTaxedRoundingDiscount(cart, header, payable - remainder)
    : header + remainder;
  if (rounded === null) return unrounded();
  const result = totalsAt(cart, rounded);
  if (!result.headerTakhfifValid) return unrounded();
  return { ...result, roundingAmount: (rounded - header).toString(), effectiveTakhfifKol: rounded.toString() };
}

export { MAX_MONEY_DIGITS };
const MONEY_LIMIT = 10n ** BigInt(MAX_MONEY_DIGITS);

/** True when the whole rials of a figure, its sign aside, have at most 15 digits. */
export function fitsMoneyDigits(value: bigint): boolean {
  return (value < 0n ? -value : value) < MONEY_LIMIT;
}

/** True when a tax percent reads as a number from 0 to 100; blank reads as 0. */
export function isTaxPercent(text: AmountText | number): boolean {
  const trimmed = String(text ?? '').trim();
  if (trimmed === '') return true;
  const match = /^(\d+)(?:\.(\d+))?$/.exec(trimmed);
  if (!match) return false;
  const whole = BigInt(match[1]);
  return whole < 100n || (whole === 100n && /^0*$/.test(match[2] ?? ''));
}

/** The engine's line list from cart or sale lines. */
export function toTotalsLines(lines: readonly TotalsLine[]): TotalsLine[] {
  return lines.map(({ teadad, mablaghVahed, takhfif, darsadeMaliat }) => ({ teadad, mablaghVahed, takhfif, darsadeMaliat }));
}

/**
 * The largest discount percentage of a cart: the header discount against the gross sum, or a
 * line's discount against its gross amount, whichever is larger (never below 0).
 */
export function maxDiscountPercent(
  lines: readonly TotalsLine[],
  totals: Pick<Totals, 'lineTotals' | 'mablaghKolBedoneTakhfif'>,
  headerDiscount: AmountText,
): number {
  const sumGross = Number(totals.mablaghKolBedoneTakhfif);
  let largest = sumGross > 0 ? (Number(parseMoney(headerDiscount)) / sumGross) * 100 : 0;
  lines.forEach((line, i) => {
    const gross = Number(totals.lineTotals[i]?.gross ?? 0);
    const percent = gross > 0 ? (Number(parseMoney(line.takhfif)) / gross) * 100 : 0;
    if (percent > largest) largest = percent;
  });
  return Math.max(largest, 0);
}
