import { parseQty } from './amount-parse';
import { normalizeDigits } from './amount-text';

/** The Persian (and Arabic) decimal separator, U+066B. */
const DECIMAL_SEPARATOR = /\u066b/g;

/**
 * A quantity typed into a document, read the same way wherever one is typed: Persian and
 * Arabic-Indic digits count as ASCII digits and the decimal separator "٫" as the point, so 2٫5
 * is 2.5, never 25; blanks around it are ignored. The answer is scaled by 10^6 as `parseQty`
 * scales a quantity (decimals past the sixth are cut), or null for anything that is not a plain
 * non-negative decimal number ("1..5", ".", "2-", a blank text) or has more than `maxDecimals`
 * decimals when that is given. A blank text is the caller's to tell apart: it usually means
 * "nothing typed", not an error.
 */
export function readTypedQuantity(text: string, maxDecimals?: number): bigint | null {
  const plain = normalizeDigits(text.trim()).replace(DECIMAL_SEPARATOR, '.');
  const match = /^(\d*)(?:\.(\d*))?$/.exec(plain);
  if (!match) return null;
  const [, whole, fraction = ''] = match;
  if (whole === '' && fraction === '') return null;
  if (maxDecimals !== undefined && fraction.length > maxDecimals) return null;
  return parseQty(plain);
}
