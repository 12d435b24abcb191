/**
 * Line totals of printed documents, computed exactly: a quantity has decimals, and binary
 * floating point would print some products a rial out.
 */
import { QTY_SCALE, parseMoney, parseQty } from '../text';

/** teadad × price in units of 1 / QTY_SCALE rial. */
function scaledProduct(teadad: string, price: string): bigint {
  return parseQty(teadad) * parseMoney(price);
}

/** The whole part of a scaled value, rounded down. */
function floorScaled(units: bigint): bigint {
  // BigInt division truncates toward zero; a negative value with a fraction is one lower.
  return units / QTY_SCALE - (units % QTY_SCALE < 0n ? 1n : 0n);
}

/** A sale line's total, teadad × mablaghVahed − takhfif, as a decimal text with its decimals kept. */
export function saleLineTotal(teadad: string, mablaghVahed: string, takhfif: string): string {
  const units = scaledProduct(teadad, mablaghVahed) - parseMoney(takhfif) * QTY_SCALE;
  const negative = units < 0n;
  const magnitude = negative ? -units : units;
  const fraction = (magnitude % QTY_SCALE)
    .toString()
    .padStart(QTY_SCALE.toString().length - 1, '0')
    .replace(/0+$/, '');
  const whole = (magnitude / QTY_SCALE).toString();
  return (negative ? '-' : '') + (fraction ? `${whole}.${fraction}` : whole);
}

/** An order line's total in whole rials: ⌊teadad × gheymat⌋ − takhfif, never below 0. */
export function orderLineTotal(
  teadad: string,
  gheymat: string,
  takhfif: string | null | undefined,
): string {
  const total = floorScaled(scaledProduct(teadad, gheymat)) - parseMoney(takhfif);
  return (total < 0n ? 0n : total).toString();
}

/** The sum of whole-rial texts. */
export function sumWholeRials(values: readonly string[]): string {
  return values.reduce((sum, value) => sum + parseMoney(value), 0n).toString();
}
