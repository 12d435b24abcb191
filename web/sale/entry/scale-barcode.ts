import { parseMoney, quantityText } from '../../sale-core';
import type { Dastgah } from '../../store';

/** The parts of a scale label: the item code and the five-digit value (weight or price). */
export interface ScaleBarcode {
  readonly kalaCode: string;
  readonly rawValue: string;
}

/** What a scale label adds: the quantity with three decimals and, for a label read as a price, the unit price. */
export interface ScaleQty {
  readonly qty: string;
  /** Set only when the label's value becomes the line's price (an item without a price of its own). */
  readonly price?: string;
}

const LABEL_LENGTH = 13;
const VALUE_DIGITS = 5;
const FIVE_DIGITS = /^[0-9]{5}$/;

type ScaleSettings = Pick<Dastgah, 'tarazuPishvand' | 'tarazuToolCode' | 'tarazuNoe' | 'tarazuAshar'>;

const isWhole = (value: unknown, min: number): value is number =>
  typeof value === 'number' && Number.isInteger(value) && value >= min;

/**
 * Reads a 13-character scale label. Settings that would read the check digit into the value, or
 * that are not whole numbers, read no labels at all: a wrong quantity is worse than none. A weight
 * needs its decimals; guessing none would turn 1.234 kg into 1,234 kg.
 */
export function parseScaleBarcode(code: string, device: ScaleSettings | null | undefined): ScaleBarcode | null {
  const prefix = device?.tarazuPishvand;
  if (prefix === undefined || prefix === null) return null;
  const toolCode = device?.tarazuToolCode;
  const ashar = device?.tarazuAshar;
  const weighs = device?.tarazuNoe === 'vazn';
  if (!isWhole(toolCode, 1)) return null;
  if (weighs ? !isWhole(ashar, 0) : ashar !== undefined && ashar !== null && !isWhole(ashar, 0)) return null;
  if (prefix.length + toolCode + VALUE_DIGITS > LABEL_LENGTH - 1) return null;
  if (code.length !== LABEL_LENGTH || !code.startsWith(prefix)) return null;
  const kalaCode = code.slice(prefix.length, prefix.length + toolCode);
  const rawValue = code.slice(prefix.length + toolCode, prefix.length + toolCode + VALUE_DIGITS);
  if (!kalaCode || !FIVE_DIGITS.test(rawValue)) return null;
  return { kalaCode, rawValue };
}

/** The item's price in whole rials as money texts are read everywhere ("50000.00" is 50000); unreadable is none. */
function readPrice(sellPrice: string | number | null | undefined): bigint {
  try {
    return parseMoney(String(sellPrice ?? ''));
  } catch {
    return 0n;
  }
}

/** A quotient in thousandths, halves away from zero (all values here are positive). */
function milliOf(numerator: bigint, denominator: bigint): bigint {
  return (numerator * 1000n * 2n + denominator) / (2n * denominator);
}

const milliText = (milli: bigint) => quantityText(milli * 1000n);

/**
 * The quantity a label stands for. A weight label divides by 10^decimals; a price label divides by
 * the item's price, and an item without a price gets one piece at the label's price.
 */
export function scaleBarcodeQty(
  rawValue: string,
  tarazuNoe: string | null | undefined,
  tarazuAshar: number | null | undefined,
  sellPrice: string | number | null | undefined,
): ScaleQty {
  const raw = BigInt(rawValue);
  if (tarazuNoe === 'vazn') return { qty: milliText(milliOf(raw, 10n ** BigInt(tarazuAshar ?? 0))) };
  const price = readPrice(sellPrice);
  if (price <= 0n) return { qty: milliText(1000n), price: raw.toString() };
  return { qty: milliText(milliOf(raw, price)) };
}
