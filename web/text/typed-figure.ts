import { formatRial, normalizeDigits, toFa } from './amount-text';

/**
 * The most digits a money figure may have anywhere in the register: the server, the receipt and
 * the card terminal cannot take a longer one exactly, and a longer one is no real amount but a
 * code scanned into the wrong field or a damaged record.
 */
export const MAX_MONEY_DIGITS = 15;

/** The most digits a count of banknotes may have: a million notes of one kind is no drawer. */
export const MAX_COUNT_DIGITS = 6;

/** Why a typed figure was refused: no plain number, a decimal point where whole units belong, too many digits. */
export type FigureProblem = 'notPlain' | 'fraction' | 'tooLong';

export type FigureReading<T, P extends string = FigureProblem> = { readonly ok: true; readonly value: T } | { readonly ok: false; readonly problem: P };

// Thousands separators as a field shows them or a spreadsheet copies them, the Arabic one
// included, and blanks of any kind: none of them changes the number.
const GROUPING = /[,\u066c\s]/g;
/** The Persian (and Arabic) decimal separator, U+066B, which a Persian keyboard types for ".". */
const DECIMAL_SEPARATOR = /\u066b/g;

/**
 * A whole number typed into a field, read exactly: Persian and Arabic-Indic digits count as ASCII
 * digits and thousands separators and blanks are ignored; a blank field is 0. Refused: a decimal
 * point ("12.5" is no rial amount, and never 125), anything else that is not a digit (a sign, an
 * exponent such as 1e21, a letter), and more than `maxDigits` digits once leading zeros are gone.
 * The value is the number in ASCII digits without leading zeros.
 */
export function readWholeFigure(text: string | null | undefined, maxDigits: number): FigureReading<string> {
  const plain = normalizeDigits(text ?? '').replace(GROUPING, '').replace(DECIMAL_SEPARATOR, '.');
  if (!/^\d*$/.test(plain)) return { ok: false, problem: /^\d*\.\d*$/.test(plain) && plain !== '.' ? 'fraction' : 'notPlain' };
  const value = plain.replace(/^0+/, '') || '0';
  return value.length > maxDigits ? { ok: false, problem: 'tooLong' } : { ok: true, value };
}

/** A money amount typed into a field, in whole rials, as `readWholeFigure` reads it: at most 15 digits. */
export function readTypedMoney(text: string | null | undefined): FigureReading<string> {
  return readWholeFigure(text, MAX_MONEY_DIGITS);
}

/** A count of banknotes typed into a field, as `readWholeFigure` reads it: at most 6 digits. */
export function readTypedCount(text: string | null | undefined): FigureReading<number> {
  const reading = readWholeFigure(text, MAX_COUNT_DIGITS);
  return reading.ok ? { ok: true, value: Number(reading.value) } : reading;
}

/**
 * A number that names rather than counts (a cheque's number), typed into a field and read as
 * `readWholeFigure` reads it, but with its digits as typed: leading zeros are kept, and count
 * towards `maxDigits`. A blank field is the empty text.
 */
export function readTypedDigits(text: string | null | undefined, maxDigits: number): FigureReading<string> {
  const plain = normalizeDigits(text ?? '').replace(GROUPING, '').replace(DECIMAL_SEPARATOR, '.');
  const whole = readWholeFigure(plain, maxDigits);
  if (!whole.ok) return whole;
  return plain.length > maxDigits ? { ok: false, problem: 'tooLong' } : { ok: true, value: plain };
}

/** Why a whole number from a range was refused: one of the figure's problems, or a number outside the range. */
export type RangeProblem = FigureProblem | 'outOfRange';

/** A whole number typed into a field that takes only `min` to `max`, as `readWholeFigure` reads it: a blank field is 0. */
export function readTypedInRange(text: string | null | undefined, min: number, max: number): FigureReading<number, RangeProblem> {
  const reading = readWholeFigure(text, String(max).length);
  if (!reading.ok) return reading.problem === 'tooLong' ? { ok: false, problem: 'outOfRange' } : reading;
  const value = Number(reading.value);
  return value >= min && value <= max ? { ok: true, value } : { ok: false, problem: 'outOfRange' };
}

/** The refusal of a number typed into a field that takes only `min` to `max`, naming the field. */
export function rangeRefusal(field: string, problem: RangeProblem, min: number, max: number): string {
  return problem === 'outOfRange' ? `«${field}» باید عددی از ${toFa(min)} تا ${toFa(max)} باشد.` : figureRefusal(field, problem);
}

/** The refusal of a typed figure, naming its field as the page labels it. */
export function figureRefusal(field: string, problem: FigureProblem, maxDigits: number = MAX_MONEY_DIGITS): string {
  switch (problem) {
    case 'fraction':
      return `«${field}» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.`;
    case 'tooLong':
      return `«${field}» بیش از ${toFa(maxDigits)} رقم است؛ عدد را دوباره وارد کنید.`;
    default:
      return `«${field}» عدد درستی نیست؛ فقط رقم وارد کنید.`;
  }
}

/** A figure as a record keeps it: the pull stores the server's JSON numbers and texts as sent. */
export type Figure = string | number | null | undefined;

/** Digits with at most one point: no sign, no exponent, no separator. */
export const PLAIN_DECIMAL = /^(?:\d+(?:\.\d*)?|\.\d+)$/;

/**
 * The figure with its digits made ASCII and the blanks around it removed, when it is a plain
 * decimal. Absent or blank gives the empty text. Anything else gives null: a JSON number the pull
 * kept as 1e21 (which reads back as "1e+21"), the text "2e30", a sign such as "-5", a list.
 */
export function plainFigure(value: unknown): string | null {
  if (value === null || value === undefined) return '';
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const text = normalizeDigits(String(value)).trim();
  return text === '' || PLAIN_DECIMAL.test(text) ? text : null;
}

/** What a list shows for an item's price that is no plain figure (an exponent such as 2e30, a list). */
export const UNREADABLE_PRICE = 'قیمت نامعتبر';

/**
 * An item's list price as a list or a tile shows it: whole rials with separators, a sign in front
 * kept; a price that is no plain figure says so rather than showing its letters («۲e۳۰»).
 */
export function listPriceText(value: unknown): string {
  const text = typeof value === 'string' ? value.trim() : value;
  const unsigned = typeof text === 'string' && text.startsWith('-') ? text.slice(1) : text;
  const plain = plainFigure(unsigned);
  return plain === null ? UNREADABLE_PRICE : formatRial(typeof text === 'number' ? text : ((text as string | null | undefined) ?? ''));
}
