import type { CartService } from '../../../sale-core';
import type { CartSnapshot } from '../../../store';

/** "{customerLabel} — {n} قلم", marked when the page held the cart by itself. */
export function heldLabel(cart: CartSnapshot, automatic = false): string {
  const label = `${cart.customerLabel} — ${cart.lines.length} قلم`;
  return automatic ? `${label} (خودکار)` : label;
}

/** Empties the cart; on a table the cart stays that table's (empty) order. */
export function emptyCart(cart: CartService, mizName: string | null): void {
  cart.clear();
  if (mizName) cart.setMiz(mizName);
}

export const RESTORE_OVER_TABLE_REFUSED =
  'سفارش این میز ردیف دارد؛ برای بازگرداندن فاکتور معلق، ابتدا سفارش میز را تسویه یا خالی کنید.';
