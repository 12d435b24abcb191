import { listPrice, type CartService } from '../../../sale-core';
import type { Kala } from '../../../store';

/**
 * Adds an item at its list price, or at "0" when it has none: the cashier types the price then.
 * Throws the cart's refusal of an item whose figures it cannot take.
 */
export function addToCart(cart: CartService, kala: Kala, qty: string): void {
  cart.addKala(kala, qty, listPrice(kala));
}
