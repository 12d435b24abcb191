import { normalizeDigits } from '../../sale-core/text';

/**
 * The digits of a typed amount in canonical form: digits of any kind normalised, everything else
 * dropped, leading zeros removed, "0" when nothing is left. Card charges are matched to their rows
 * by comparing these texts, so two spellings of one amount must never both reach a row.
 */
export function amountDigits(text: string | null | undefined): string {
  return cashDigits(text) || '0';
}

/** As `amountDigits`, but the empty text when no digit was typed (a figure not given). */
export function cashDigits(text: string | null | undefined): string {
  const digits = normalizeDigits(text ?? '').replace(/[^0-9]/g, '');
  return digits === '' ? '' : digits.replace(/^0+(?=\d)/, '');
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
