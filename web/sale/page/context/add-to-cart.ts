import type { CartService } from '../../../sale-core';
import type { Kala } from '../../../store';

/** Adds an item at its list price, or at "0" when it has none: the cashier types the price then. */
export function addToCart(cart: CartService, kala: Kala, qty: string): void {
  cart.addKala(kala, qty, Number(kala.sellPrice ?? '') > 0 ? String(kala.sellPrice) : '0');
}
