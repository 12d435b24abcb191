import { Injectable, inject } from '@angular/core';

import { POS_STORE, type CartSnapshot, type PosStore, type Quantity, type TableOrder } from '../../../store';

type OrderStore = Pick<PosStore, 'getTableOrderByMiz' | 'saveTableOrder' | 'deleteTableOrder'>;

interface PendingSave {
  cart: CartSnapshot;
  sentQty: Record<string, Quantity>;
}

/**
 * Writes a table's order one save after another, so each write sees the record the previous one
 * left and a table never gets a second record. Saves that pile up behind a running one are merged:
 * only the newest cart is written. One queue for the app: a table's writes stay in turn when a
 * sale page closes and another opens on the same table.
 */
@Injectable({ providedIn: 'root', useFactory: () => new TableOrderQueue(inject(POS_STORE)) })
export class TableOrderQueue {
  private readonly tails = new Map<string, Promise<void>>();
  private readonly pending = new Map<string, PendingSave>();
  private readonly listeners = new Set<(mizName: string, id: number) => void>();
  private readonly sends = new Map<string, Promise<unknown>>();

  constructor(private readonly store: OrderStore, private readonly now: () => string = () => new Date().toISOString()) {}

  /** Calls the listener with the id the store gave, after each write; the call returned stops it. */
  onSaved(listener: (mizName: string, id: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  save(mizName: string, cart: CartSnapshot, sentQty: Record<string, Quantity>): Promise<void> {
    const queued = this.pending.has(mizName);
    this.pending.set(mizName, { cart, sentQty: { ...sentQty } });
    if (queued) return this.tails.get(mizName)!;
    return this.chain(mizName, async () => {
      const job = this.pending.get(mizName);
      this.pending.delete(mizName);
      if (job) await this.write(mizName, job);
    });
  }

  /** One save, in turn with the table's others, that reports its failure to the caller. */
  saveOrThrow(mizName: string, cart: CartSnapshot, sentQty: Record<string, Quantity>): Promise<void> {
    this.pending.delete(mizName);
    return this.chain(mizName, () => this.write(mizName, { cart, sentQty: { ...sentQty } }), true);
  }

  /**
   * One save in turn with the table's others, whose record `write` stores together with whatever
   * goes with it (a held cart); reports its failure to the caller. A save queued before it is
   * dropped: this one writes the newer cart.
   */
  saveWith(
    mizName: string,
    cart: CartSnapshot,
    sentQty: Record<string, Quantity>,
    write: (record: TableOrder) => Promise<number | null>,
  ): Promise<void> {
    this.pending.delete(mizName);
    return this.chain(mizName, () => this.write(mizName, { cart, sentQty: { ...sentQty } }, write), true);
  }

  /**
   * Runs a kitchen send of the table. It may outlast the page that started it; settling or moving
   * the table waits until it has ended, so no ticket's record lands on an order that is gone.
   */
  sending<T>(mizName: string, work: () => Promise<T>): Promise<T> {
    const run = work();
    const done = run.catch(() => undefined);
    this.sends.set(mizName, done);
    void done.then(() => {
      if (this.sends.get(mizName) === done) this.sends.delete(mizName);
    });
    return run;
  }

  /** A kitchen send of the table is printing. */
  isSending(mizName: string): boolean {
    return this.sends.has(mizName);
  }

  /** Resolves once the table's kitchen send, if one runs, has ended. */
  async sendDone(mizName: string): Promise<void> {
    await this.sends.get(mizName);
  }

  /**
   * Records what the kitchen now has of some of the table's lines, on the table's stored order, in
   * turn with its saves: never from a cart, which by then may be another table's. Nothing when the
   * table has no order any more.
   */
  markSent(mizName: string, sent: Readonly<Record<string, Quantity>>): Promise<void> {
    if (Object.keys(sent).length === 0) return this.idle(mizName);
    return this.chain(mizName, async () => {
      const stored = await this.store.getTableOrderByMiz(mizName);
      if (stored?.id === undefined) return;
      const id = await this.store.saveTableOrder({ ...stored, sentQty: { ...stored.sentQty, ...sent }, updatedAt: this.now() });
      for (const listener of this.listeners) listener(mizName, id);
    }, true);
  }

  /** Deletes the record with that id once the table's queued saves are in. */
  removeById(mizName: string, id: number): Promise<void> {
    this.pending.delete(mizName);
    return this.chain(mizName, () => this.store.deleteTableOrder(id), true);
  }

  /**
   * Waits for the table's kitchen send and every save, then deletes its record: nothing writes it
   * again after.
   */
  async remove(mizName: string): Promise<void> {
    await this.sendDone(mizName);
    this.pending.delete(mizName);
    return this.chain(mizName, async () => {
      const stored = await this.store.getTableOrderByMiz(mizName);
      if (stored?.id !== undefined) await this.store.deleteTableOrder(stored.id);
    }, true);
  }

  /** Resolves once every save queued so far for the table has been applied. */
  idle(mizName: string): Promise<void> {
    return (this.tails.get(mizName) ?? Promise.resolve()).catch(() => undefined);
  }

  private chain(mizName: string, step: () => Promise<void>, rethrow = false): Promise<void> {
    const run = this.idle(mizName).then(step);
    const tail = run.catch((err) => {
      console.error('[miz] saving the table order failed', err);
    });
    this.tails.set(mizName, tail);
    return rethrow ? run : tail;
  }

  private async write(
    mizName: string,
    job: PendingSave,
    put: (record: TableOrder) => Promise<number | null> = (record) => this.store.saveTableOrder(record),
  ): Promise<void> {
    const stored = await this.store.getTableOrderByMiz(mizName);
    const now = this.now();
    const record: TableOrder = {
      mizName,
      cart: { ...job.cart, mizName },
      status: 'open',
      sentQty: job.sentQty,
      createdAt: stored?.createdAt ?? now,
      updatedAt: now,
    };
    if (stored?.id !== undefined) record.id = stored.id;
    const id = await put(record);
    if (id !== null) for (const listener of this.listeners) listener(mizName, id);
  }
}
