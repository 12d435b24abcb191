import type { Kala } from '../store';
import { parseMoney, parseQty, QTY_SCALE, type AmountText } from '../text/amount-parse';
import { normalizeDigits } from '../text/amount-text';
import { PLAIN_DECIMAL, plainFigure, readTypedMoney, type Figure } from '../text/typed-figure';
export { plainFigure, type Figure };
import { fitsMoneyDigits, isTaxPercent, type LineTotals, type Totals, type TotalsLine } from './totals';

/** True when the totals engine reads the text as it stands as a figure without a sign. */
function readsPlain(text: AmountText, blankReadsZero: boolean): boolean {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? blankReadsZero : PLAIN_DECIMAL.test(trimmed);
}

/** The item's tax percent as a line keeps it: ASCII digits, "0" when it has none. */
export function taxPercentText(item: Pick<Kala, 'darsadeMaliat'>): string {
  const plain = plainFigure(item.darsadeMaliat);
  if (plain === null) return String(item.darsadeMaliat);
  return plain === '' ? '0' : plain;
}

/**
 * The price an item is added at: its list price in whole rials when that is above 0, else "0"
 * for the cashier to type. A list price that is no plain decimal is handed on as it stands, so
 * that the cart refuses it naming the item rather than the cashier typing over it.
 */
export function listPrice(item: Pick<Kala, 'sellPrice'>): string {
  const plain = listPriceFigure(item.sellPrice);
  if (plain === null) return String(item.sellPrice);
  if (plain.startsWith('-')) return '0';
  const rials = parseMoney(plain);
  return rials > 0n ? rials.toString() : '0';
}

/**
 * The list price as a plain decimal, or null. A list price below 0 is the back office's way of
 * saying the price is typed at sale time, as 0 is, so its sign belongs there and it reads.
 */
function listPriceFigure(value: Figure): string | null {
  const plain = plainFigure(value);
  if (plain !== null) return plain;
  const text = normalizeDigits(String(value)).trim();
  return text.startsWith('-') && plainFigure(text.slice(1)) ? text : null;
}

/**
 * What keeps a line out of a sale: a tax percent outside 0 to 100 ("tax"), a price, quantity or
 * discount that is no plain decimal, or a figure longer than 15 digits; "sum" is the cart's.
 */
export type LineProblem = 'tax' | 'price' | 'quantity' | 'discount' | 'longQuantity' | 'longDiscount' | 'amount' | 'sum';

const REASONS: Record<LineProblem, string> = {
  tax: 'درصد مالیات آن باید از ۰ تا ۱۰۰ باشد',
  price: 'قیمت آن عدد درستی نیست',
  quantity: 'تعداد آن عدد درستی نیست',
  discount: 'تخفیف آن عدد درستی نیست',
  longQuantity: 'تعداد آن از ۱۵ رقم بیشتر است',
  longDiscount: 'تخفیف آن از ۱۵ رقم بیشتر است',
  amount: 'مبلغ آن از ۱۵ رقم بیشتر میشود',
  sum: 'جمع کل از ۱۵ رقم بیشتر میشود',
};

/** The item's own record is at fault: only the panel can mend it. */
const FROM_THE_PANEL: ReadonlySet<LineProblem> = new Set(['tax', 'price']);

/** The refusal of an item that was to be added, naming it. */
export function addRefusal(name: string, problem: LineProblem): string {
  const mend = FROM_THE_PANEL.has(problem) ? '؛ کالا را در پنل اصلاح کنید' : '';
  return `کالای «${name}» اضافه نشد: ${REASONS[problem]}${mend}.`;
}

/** The refusal of an edit of a line, naming its item; the line stays as it was. */
export function editRefusal(name: string, problem: LineProblem): string {
  return `ردیف «${name}» تغییر نکرد: ${REASONS[problem]}.`;
}

/** What a line's price or discount field holds once read: whole rials, or the refusal of the edit naming the item. */
export type TypedLineMoney = { readonly ok: true; readonly value: string } | { readonly ok: false; readonly message: string };

/**
 * A price or discount typed into a line, read as every money field is (`readTypedMoney`): a blank
 * field is 0; a decimal point, a sign, an exponent or more than 15 digits refuses the edit,
 * naming the item and the field, rather than running the digits together into another amount.
 */
export function typedLineMoney(name: string, field: 'price' | 'discount', text: string): TypedLineMoney {
  const reading = readTypedMoney(text);
  if (reading.ok) return reading;
  const problem: LineProblem = reading.problem !== 'tooLong' ? field : field === 'price' ? 'amount' : 'longDiscount';
  return { ok: false, message: editRefusal(name, problem) };
}

/** The sale builder's refusal of a cart, naming the line to mend. */
export function saleRefusal(name: string, problem: LineProblem): string {
  return `فروش ثبت نشد؛ ردیف «${name}» را اصلاح کنید: ${REASONS[problem]}.`;
}

/** A money text as the engine reads it; one it cannot read is refused elsewhere and counts as 0 here. */
function moneyOf(text: AmountText): bigint {
  try {
    return parseMoney(text);
  } catch {
    return 0n;
  }
}

function wholeQuantityOf(text: AmountText): bigint {
  try {
    return parseQty(text) / QTY_SCALE;
  } catch {
    return 0n;
  }
}

/** Why the item's own record cannot go into a cart, or null. */
export function itemProblem(item: Pick<Kala, 'sellPrice' | 'darsadeMaliat'>): LineProblem | null {
  if (!isTaxPercent(taxPercentText(item))) return 'tax';
  const price = listPriceFigure(item.sellPrice);
  if (price === null) return 'price';
  return price.startsWith('-') || fitsMoneyDigits(moneyOf(price)) ? null : 'amount';
}

/** A line with its amounts in the totals of the cart it is in (none before they are computed). */
export interface CheckedLine {
  readonly line: TotalsLine;
  readonly amounts?: LineTotals;
}

type Magnitudes = Record<'quantity' | 'price' | 'discount' | 'gross' | 'total', bigint>;

function magnitudes({ line, amounts }: CheckedLine): Magnitudes {
  const abs = (value: bigint) => (value < 0n ? -value : value);
  return {
    quantity: abs(wholeQuantityOf(line.teadad)),
    price: abs(moneyOf(line.mablaghVahed)),
    discount: abs(moneyOf(line.takhfif)),
    gross: abs(moneyOf(amounts?.gross)),
    total: abs(moneyOf(amounts?.total)),
  };
}

/**
 * Why the register cannot take a line as it now stands, or null. Given the line as it was, only
 * what the change brought counts: a field it set to a figure that is no plain decimal, or a figure
 * it made longer than 15 digits. So a line kept from before these checks (a held cart) may still
 * be lowered; the sale builder, which passes no earlier line, refuses it as long as it is too long.
 */
export function lineProblem(now: CheckedLine, was?: CheckedLine): LineProblem | null {
  const changed = (field: keyof TotalsLine) => !was || was.line[field] !== now.line[field];
  const unreadable = (field: keyof TotalsLine, blankReadsZero: boolean) =>
    changed(field) && !readsPlain(now.line[field], blankReadsZero);
  if (changed('darsadeMaliat') && !isTaxPercent(now.line.darsadeMaliat)) return 'tax';
  if (unreadable('mablaghVahed', true)) return 'price';
  if (unreadable('teadad', false)) return 'quantity';
  if (unreadable('takhfif', true)) return 'discount';
  const after = magnitudes(now);
  const before = was ? magnitudes(was) : null;
  const grewPast = (key: keyof Magnitudes) => !fitsMoneyDigits(after[key]) && (before === null || after[key] > before[key]);
  if (grewPast('quantity')) return 'longQuantity';
  if (grewPast('discount')) return 'longDiscount';
  return grewPast('price') || grewPast('gross') || grewPast('total') ? 'amount' : null;
}

type Sums = Pick<Totals, 'mablaghKol' | 'mablaghKolBedoneTakhfif'>;

/** True when the cart's payable or gross sum is past 15 digits and, given the sums before, larger than it was. */
export function sumsGrewPast(now: Sums, was?: Sums): boolean {
  const abs = (text: string) => {
    const value = moneyOf(text);
    return value < 0n ? -value : value;
  };
  const grew = (key: keyof Sums) => !fitsMoneyDigits(abs(now[key])) && (!was || abs(now[key]) > abs(was[key]));
  return grew('mablaghKol') || grew('mablaghKolBedoneTakhfif');
}

/**
 * The line from which the cart's sums no longer fit in 15 digits: the first whose running total
 * (or gross amount) passes them. The payable is never above the lines' totals added up.
 */
export function lineTakingSumsPast(totals: Pick<Totals, 'lineTotals'>): number {
  let total = 0n;
  let gross = 0n;
  for (const [index, amounts] of totals.lineTotals.entries()) {
    total += moneyOf(amounts.total);
    gross += moneyOf(amounts.gross);
    if (!fitsMoneyDigits(total) || !fitsMoneyDigits(gross)) return index;
  }
  return totals.lineTotals.length - 1;
}

/** The refusal of an item whose own record cannot go into a cart, naming it, or null. */
export function itemRefusal(item: Pick<Kala, 'name' | 'sellPrice' | 'darsadeMaliat'>): string | null {
  const problem = itemProblem(item);
  return problem ? addRefusal(item.name, problem) : null;
}

/** What a page shows of a change the cart refused: the cart's own sentence, else the fallback. */
export function refusalText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}
