import { normalizeDigits, readTypedMoney, type FigureReading } from '../../text';

/**
 * A payment amount as typed, read as every money field of the register reads one
 * (`readTypedMoney`): a decimal point, a sign, an exponent, a letter or more than 15 digits is
 * refused. A figure taken is in canonical form: ASCII digits without leading zeros, "0" for a
 * blank field. Card charges are matched to their rows by comparing these texts, so two spellings
 * of one amount must never both reach a row.
 */
export function readPaymentAmount(text: string | null | undefined): FigureReading<string> {
  return readTypedMoney(text);
}

/** As `readPaymentAmount`, but the empty text when no digit was typed: a cash received not given. */
export function readCashReceived(text: string | null | undefined): FigureReading<string> {
  const reading = readTypedMoney(text);
  return reading.ok && !/\d/.test(normalizeDigits(text ?? '')) ? { ok: true, value: '' } : reading;
}

/** An amount text as exact rials; a text that is not a whole number counts as 0. */
export function amountValue(text: string | null | undefined): bigint {
  const trimmed = (text ?? '').trim();
  return /^-?\d+$/.test(trimmed) ? BigInt(trimmed) : 0n;
}

export function sumAmounts(texts: Iterable<string>): bigint {
  let sum = 0n;
  for (const text of texts) sum += amountValue(text);
  return sum;
}

export function atLeastZero(value: bigint): bigint {
  return value > 0n ? value : 0n;
}

/** -1, 0 or 1: templates cannot compare bigints with literals. */
export function signOf(value: bigint): number {
  return value > 0n ? 1 : value < 0n ? -1 : 0;
}

export function absoluteDigits(value: bigint): string {
  return (value < 0n ? -value : value).toString();
}
