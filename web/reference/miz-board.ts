import { computed, signal } from '@angular/core';

import type { CartSnapshot, HeldOrder, Miz, TableOrder } from '../store';

export type MizState = 'free' | 'open' | 'held';

export const MIZ_STATE_LABELS: Readonly<Record<MizState, string>> = { free: 'آزاد', open: 'سفارش باز', held: 'نگهداشته' };

export const HOLD_FAILED = 'نگهداشتن سبد فعلی انجام نشد؛ سبد دست نخورد. دوباره تلاش کنید.';

export interface MizBoardDeps {
  allMiz(): Promise<Miz[]>;
  allTableOrders(): Promise<TableOrder[]>;
  /** Reads the parked carts afresh. */
  refreshHeld(): Promise<void>;
  held(): readonly HeldOrder[];
  /** The sale screen's cart. */
  cart: {
    mizName(): string | null;
    lineCount(): number;
    customerLabel(): string;
    snapshot(): CartSnapshot;
    clear(): void;
  };
  /** Parks the cart with its card order reference; false when another hold is being written. */
  hold(cart: CartSnapshot, label: string): Promise<boolean>;
  /** Opens the sale screen on a table, by its stored name. */
  openSale(mizName: string): void;
}

/** The tables page: salons, tiles and their states, and the way into a table. */
export class MizBoard {
  readonly tables = signal<readonly Miz[]>([]);
  readonly orders = signal<readonly TableOrder[]>([]);
  readonly salon = signal<string | null>(null);
  readonly waiting = signal<Miz | null>(null);
  readonly error = signal('');

  readonly salons = computed(() => {
    const seen = new Set<string>();
    for (const miz of this.tables()) if (miz.salon) seen.add(miz.salon);
    return [...seen];
  });

  readonly filteredTables = computed(() => {
    const salon = this.salon();
    const shown = this.tables().filter((miz) => miz.faal && (salon === null || miz.salon === salon));
    // The sort is stable: tables of equal order keep the store's order.
    return shown.sort((a, b) => Number(a.tartib) - Number(b.tartib));
  });

  constructor(private readonly deps: MizBoardDeps) {}

  async load(): Promise<void> {
    const [tables, orders] = await Promise.all([this.deps.allMiz(), this.deps.allTableOrders(), this.deps.refreshHeld()]);
    this.tables.set(tables);
    this.orders.set(orders);
  }

  stateOf(miz: Miz): MizState {
    const order = this.orders().find((o) => o.mizName === miz.name);
    if (order && order.status === 'open' && (order.cart?.lines?.length ?? 0) > 0) return 'open';
    if (this.deps.held().some((h) => h.cart?.mizName === miz.name)) return 'held';
    return 'free';
  }

  /** A cart of no table with lines is parked first, once the operator agrees. */
  open(miz: Miz): void {
    const cart = this.deps.cart;
    if (cart.mizName() === null && cart.lineCount() > 0) {
      this.waiting.set(miz);
      return;
    }
    this.deps.openSale(miz.name);
  }

  /** Parks the cart, and only once it is parked empties it and opens the table. */
  async confirmOpen(): Promise<void> {
    const miz = this.waiting();
    if (!miz) return;
    this.waiting.set(null);
    this.error.set('');
    const cart = this.deps.cart;
    const label = `${cart.customerLabel()} — ${cart.lineCount()} قلم (خودکار)`;
    try {
      if (!(await this.deps.hold(cart.snapshot(), label))) return this.error.set(HOLD_FAILED);
    } catch (e) {
      console.error('[reference] parking the cart before a table failed', e);
      this.error.set(HOLD_FAILED);
      return;
    }
    cart.clear();
    this.deps.openSale(miz.name);
  }

  cancelOpen(): void {
    this.waiting.set(null);
  }
}
