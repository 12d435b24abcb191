import { Injectable, computed, inject, signal } from '@angular/core';

import { HeldOrder, POS_STORE } from '../store';

/**
 * Carts put aside in the store `heldOrder` and taken back later; `list` is newest first. Holding and
 * restoring go through the sale page's `CartHolder`, which moves each cart's card reference with it.
 */
@Injectable({ providedIn: 'root' })
export class HeldOrdersService {
  private readonly store = inject(POS_STORE);
  private readonly listState = signal<HeldOrder[]>([]);

  readonly list = this.listState.asReadonly();
  readonly count = computed(() => this.listState().length);

  constructor() {
    this.refresh().catch((err) => console.error('[held] reading held carts failed', err));
  }

  async refresh(): Promise<void> {
    this.listState.set(await this.store.allHeldOrders());
  }

  async remove(id: number): Promise<void> {
    await this.store.deleteHeldOrder(id);
    await this.refresh();
  }
}
