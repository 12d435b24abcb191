import { readQuantity } from '../../sale-core/cart-quantity';
import { QTY_SCALE, type AmountText } from '../../text';

/** A quantity scaled by 10^6 written plainly: "2" for 2.000, "1.25" for 1.250, never in exponent form. */
export function plainQuantity(scaled: bigint): string {
  const negative = scaled < 0n;
  const magnitude = negative ? -scaled : scaled;
  const fraction = (magnitude % QTY_SCALE).toString().padStart(6, '0').replace(/0+$/, '');
  return (negative ? '-' : '') + (magnitude / QTY_SCALE).toString() + (fraction === '' ? '' : '.' + fraction);
}

/** A stored quantity or stock read as a number and written plainly; null when it is not a number. */
export function quantityAsNumber(value: AmountText | number): string | null {
  if (value === null || value === undefined) return null;
  const scaled = readQuantity(String(value));
  return scaled === null ? null : plainQuantity(scaled);
}
