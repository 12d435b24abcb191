import { AmountText, parseQty } from '../text/amount-parse';
import { normalizeDigits } from '../text/amount-text';

/** The Persian decimal separator, which a cashier may type in place of ".". */
const PERSIAN_DECIMAL = '\u066b';

/**
 * Reads a quantity as typed or scanned: Persian and Arabic-Indic digits count as digits and "٫"
 * as the decimal point, so "۲٫۵" is 2.5, never 25. Gives the quantity scaled by 10^6, or null
 * when the text is not a number.
 */
export function readQuantity(text: AmountText): bigint | null {
  const plain = normalizeDigits(String(text ?? '')).split(PERSIAN_DECIMAL).join('.').trim();
  if (!/^-?(\d+(\.\d*)?|\.\d+)$/.test(plain)) return null;
  return parseQty(plain);
}

/** A quantity scaled by 10^6 written with exactly three decimals, rounded to the nearest thousandth. */
export function quantityText(scaled: bigint): string {
  const negative = scaled < 0n;
  const magnitude = negative ? -scaled : scaled;
  // Halves go away from zero, so 0.0005 is 0.001 and -0.0005 is -0.001.
  const milli = (magnitude + 500n) / 1000n;
  const whole = (milli / 1000n).toString();
  const fraction = (milli % 1000n).toString().padStart(3, '0');
  return `${negative && milli > 0n ? '-' : ''}${whole}.${fraction}`;
}
