/** A money or quantity text as it comes from records, payloads and the cart; absent reads as 0. */
export type AmountText = string | null | undefined;

const QTY_SCALE_DIGITS = 6;

/** Splits a numeric text into its sign, integer digits and fraction digits, or throws. */
function splitNumber(text: AmountText, what: string): { negative: boolean; whole: string; fraction: string } {
  const trimmed = (text ?? '').trim();
  const negative = trimmed.startsWith('-');
  const unsigned = negative ? trimmed.slice(1) : trimmed;
  const dot = unsigned.indexOf('.');
  const whole = dot < 0 ? unsigned : unsigned.slice(0, dot);
  const fraction = dot < 0 ? '' : unsigned.slice(dot + 1);
  if (!/^\d*$/.test(whole) || !/^\d*$/.test(fraction)) {
    throw new Error(`invalid ${what} "${text}"`);
  }
  return { negative, whole, fraction };
}

/**
 * Reads a money text as whole rials: blank is 0, a leading "-" negates, anything after the
 * first "." is dropped (never rounded), and any other character is an error.
 */
export function parseMoney(text: AmountText): bigint {
  const { negative, whole } = splitNumber(text, 'amount');
  const value = whole === '' ? 0n : BigInt(whole);
  return negative ? -value : value;
}

/** Reads a quantity text as a fixed-point integer scaled by 10^6; decimals past the sixth are dropped. */
export function parseQty(text: AmountText): bigint {
  const { negative, whole, fraction } = splitNumber(text, 'quantity');
  const scaled = (whole === '' ? '0' : whole) + fraction.slice(0, QTY_SCALE_DIGITS).padEnd(QTY_SCALE_DIGITS, '0');
  const value = BigInt(scaled);
  return negative ? -value : value;
}

export const QTY_SCALE = 10n ** BigInt(QTY_SCALE_DIGITS);
