import { Injectable, inject, signal } from '@angular/core';

import { cardOrderKey } from '../../../payment/card';
import { CartService, GENERIC_CUSTOMER_LABEL } from '../../../sale-core';
import { POS_STORE, nowIso, uuid7, type CartSnapshot, type HeldOrder, type Quantity } from '../../../store';
import { HeldOrdersService } from '../../held-orders.service';
import { CartTabsService } from '../tabs';
import { TableOrderQueue } from './table-order-queue';

/** Where the sale screen's cart lives: its card order key and, for a table's order, the table. */
export interface CartPlace {
  cartKey: string;
  mizName: string | null;
  /** The table's quantities already sent to the kitchen; empty for an ordinary cart. */
  sentQty: Readonly<Record<string, Quantity>>;
}

/** The cart with the held lines taken out; what belonged to the held cart (party, discount, note) goes with it. */
function withoutHeld(current: CartSnapshot, held: CartSnapshot, mizName: string | null): CartSnapshot {
  const heldIds = new Set(held.lines.map((l) => l.clientUuid));
  return {
    lines: current.lines.filter((l) => !heldIds.has(l.clientUuid)),
    customerId: null,
    customerClientUuid: null,
    customerLabel: GENERIC_CUSTOMER_LABEL,
    mizName,
    takhfif: '0',
    tozihat: '',
  };
}

/**
 * Puts the sale screen's cart aside and takes a held one back. A held cart carries its card order
 * reference: the hold takes it off the place the cart leaves and the restore hands it to the place
 * it goes to, in the same transaction as the cart itself, so a charge made for one customer's cart
 * is never found by another's, and a cart restored after its charge is not charged afresh.
 */
@Injectable({ providedIn: 'root' })
export class CartHolder {
  private readonly store = inject(POS_STORE);
  private readonly cart = inject(CartService);
  private readonly tabs = inject(CartTabsService);
  private readonly held = inject(HeldOrdersService);
  private readonly tables = inject(TableOrderQueue);
  private readonly busyState = signal(false);

  /** A hold or a restore is being written; another one is ignored meanwhile. */
  readonly busy = this.busyState.asReadonly();

  /** Holds the ordinary cart of the active tab, once the tabs are read. */
  async holdOrdinary(label: string): Promise<boolean> {
    await this.tabs.whenLoaded();
    return this.hold(this.ordinaryPlace(), label);
  }

  /** The place of an ordinary cart: the active tab. */
  ordinaryPlace(): CartPlace {
    return { cartKey: cardOrderKey({ editClientUuid: null, mizName: null, activeTabId: this.tabs.activeTabId() }), mizName: null, sentQty: {} };
  }

  /**
   * Holds the cart's lines under the label. Ignored (false) for an empty cart and while another
   * hold or restore is written; lines added while the hold is written stay in the cart.
   */
  async hold(place: CartPlace, label: string): Promise<boolean> {
    const cart = this.cart.snapshot();
    if (this.busyState() || cart.lines.length === 0) return false;
    this.busyState.set(true);
    try {
      const record: HeldOrder = { clientUuid: uuid7(), label, cart, createdAt: nowIso() };
      const left = () => withoutHeld(this.cart.snapshot(), cart, place.mizName);
      const mizName = place.mizName;
      if (mizName) {
        await this.tables.saveWith(mizName, left(), { ...place.sentQty }, async (order) =>
          (await this.store.holdCart(record, place.cartKey, { tableOrder: order })).tableOrderId,
        );
      } else {
        await this.store.holdCart(record, place.cartKey, { meta: this.tabs.storedWithActive(left()) });
      }
      this.cart.restore(left());
      if (!mizName) await this.tabs.flushActive();
      await this.held.refresh();
      return true;
    } finally {
      this.busyState.set(false);
    }
  }

  /**
   * Loads the held cart into the place and deletes its record; the place is stored with the cart
   * before the record goes. False, with the cart as it was, when another hold or restore is
   * written or the record is already gone.
   */
  async restore(held: HeldOrder, place: CartPlace): Promise<boolean> {
    const heldId = held.id;
    if (this.busyState() || heldId === undefined) return false;
    this.busyState.set(true);
    const before = this.cart.snapshot();
    // A held cart naming a table, restored off that table, becomes an ordinary cart.
    const cart: CartSnapshot = { ...held.cart, mizName: place.mizName };
    this.cart.restore(cart);
    try {
      const mizName = place.mizName;
      let restored = false;
      if (mizName) {
        await this.tables.saveWith(mizName, cart, { ...place.sentQty }, async (order) => {
          const done = await this.store.restoreHeldCart(heldId, place.cartKey, { tableOrder: order });
          restored = done !== null;
          return done?.tableOrderId ?? null;
        });
      } else {
        restored = (await this.store.restoreHeldCart(heldId, place.cartKey, { meta: this.tabs.storedWithActive(cart) })) !== null;
      }
      if (!restored) this.cart.restore(before);
      await this.held.refresh();
      return restored;
    } catch (err) {
      this.cart.restore(before);
      throw err;
    } finally {
      this.busyState.set(false);
    }
  }
}
