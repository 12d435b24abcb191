// Documents written together with their outbox rows: never one without the other.
import type { Table } from 'dexie';

import type {
  AuditEvent,
  CartSnapshot,
  ChargeFate,
  Ghabz,
  Hazine,
  JabejaeiVajh,
  OutboxKind,
  OutboxRow,
  PishFaktor,
  PishFaktorStatusItem,
  Sale,
  Shift,
} from './document-records';
import { DEVICE_META_KEY, defaultDeviceMeta, readCartTabs } from './device-meta';
import { DocumentStore } from './document-store';
import type { Customer } from './reference-records';
import { ghabzUsedScaled, scaledDecimal } from './ghabz-used-qty';
import { forAdd, patchFields, type Patch, type WriteGuard } from './store-base';
import { nowIso } from './values';

export const GHABZ_DRAFT_NOT_FOUND = 'حواله پیدا نشد.';
export const GHABZ_OVER_REMAINING = 'تعداد بیشتر از مانده حواله است.';
export const SHIFT_ALREADY_OPEN = 'این اپراتور یک شیفت باز دارد؛ اول همان را ببندید.';

/**
 * What a stored sale takes with it into its own transaction, so that after a crash at any moment
 * its cart is either unsold, its card charges still its own, or sold and gone: the tab it was in
 * takes `emptyCart` and loses its edit mark (or the table's order is deleted), the card attempts its
 * rows name are marked used by it, and its cart's card order reference is let go. A provisional
 * sale keeps the cart's charges on its own record instead (`Sale.cardCharges`).
 */
export interface SoldCartWrite {
  /** Where the cart's card charges go: taken by the sale's rows, or kept by the provisional sale. */
  fate: Extract<ChargeFate, 'sale' | 'provisional'>;
  /** The card order key of the cart sold ("tab:…", "miz:…", "edit:…"). */
  cartKey: string;
  /** The tab the cart was in; null on a table. */
  tabId: string | null;
  emptyCart: CartSnapshot;
  /** The table whose order the sale settles; null off a table. */
  mizName: string | null;
  cardTxnClientUuids: readonly string[];
}

/** The fields of the server's order status copied onto a marketer order. */
const PISH_FAKTOR_STATUS_FIELDS = [
  'shomare',
  'status',
  'statusName',
  'deviceStatus',
  'taeed',
  'mablaghKol',
  'updatedAt',
] as const;

export class DocumentRowsStore extends DocumentStore {
  /**
   * Adds the sale and its row in one transaction. With a slip code the sale takes the next
   * exit-slip number, which the stored row's payload carries too; the caller's sale carries it
   * once the transaction has committed, the caller's row never changes.
   */
  async saveSaleWithOutbox(sale: Sale, row: OutboxRow, slipCode?: string | null): Promise<number> {
    const { id, number } = await this.db.transaction(
      'rw',
      [this.db.sale, this.db.outbox, this.db.counters],
      async () => {
        const record = forAdd(sale);
        let storedRow = forAdd(row);
        let number: string | undefined;
        if (slipCode) {
          number = await this.takeGhabzNumber(slipCode);
          record.shomareGhabzDastgah = number;
          storedRow = { ...storedRow, payload: { ...row.payload, shomareGhabzDastgah: number } };
        }
        const id = await this.db.sale.add(record);
        await this.db.outbox.add(storedRow);
        return { id, number };
      },
    );
    if (number !== undefined) sale.shomareGhabzDastgah = number;
    return id;
  }

  /**
   * Numbers a new sale and adds it with its row in one transaction: the sale takes numberOf the
   * next value of the counter "faktor" and, with a slip code, the next exit-slip number; the row
   * is made from the numbered sale. Whatever fails stores nothing and leaves both counters where
   * they were. Gives the stored sale with its `id`. `recheck`, when given, runs first inside the
   * transaction and gives the sale to store, or fails and stores nothing: what it reads of the
   * sales cannot change before the sale is added.
   */
  async saveNumberedSaleWithOutbox(
    sale: Sale,
    numberOf: (counter: number) => string,
    makeRow: (numbered: Sale) => OutboxRow,
    slipCode?: string | null,
    recheck?: (sale: Sale) => Promise<Sale>,
    sold?: SoldCartWrite,
  ): Promise<Sale> {
    const db = this.db;
    return db.transaction('rw', [db.sale, db.outbox, db.counters, ...this.soldTables()], async () => {
      const checked = recheck ? await recheck(sale) : sale;
      const numbered: Sale = { ...forAdd(checked), shomareDastgah: numberOf(await this.nextCounter('faktor')) };
      if (slipCode) numbered.shomareGhabzDastgah = await this.takeGhabzNumber(slipCode);
      const row = forAdd(makeRow(numbered));
      numbered.id = await db.sale.add({ ...numbered });
      await db.outbox.add(row);
      if (sold) await this.writeSoldCart(numbered.clientUuid, sold);
      return numbered;
    });
  }

  /** Patches a sale the server took already with what it answered, and writes what the sale takes with it (see `SoldCartWrite`). */
  async updateSaleWithCart(id: number, sale: Sale, sold?: SoldCartWrite): Promise<void> {
    await this.db.transaction('rw', [this.db.sale, ...this.soldTables()], async () => {
      await this.patch(this.db.sale, id, sale);
      if (sold) await this.writeSoldCart(sale.clientUuid, sold);
    });
  }

  private soldTables(): Table<any, any>[] {
    return [this.db.meta, this.db.tableOrder, this.db.cardTxn];
  }

  /** Inside the sale's transaction: what the sale takes with it (see `SoldCartWrite`). */
  private async writeSoldCart(saleClientUuid: string, sold: SoldCartWrite): Promise<void> {
    const now = nowIso();
    const value = { ...((await this.readMetaRow())?.value ?? defaultDeviceMeta()) };
    const refs = { ...(value.cardOrderRefs ?? {}) };
    delete refs[sold.cartKey];
    value.cardOrderRefs = refs;
    if (sold.tabId) {
      value.cartTabs = readCartTabs(value).map((tab) =>
        tab.id === sold.tabId ? { ...tab, cart: sold.emptyCart, editingSaleId: null, updatedAt: now } : tab,
      );
    }
    await this.db.meta.put({ key: DEVICE_META_KEY, value });
    if (sold.mizName) {
      const order = await this.firstBy(this.db.tableOrder, 'mizName', sold.mizName);
      if (order?.id !== undefined) await this.db.tableOrder.delete(order.id);
    }
    // A provisional sale takes no charge: its record keeps the cart's, for its settlement.
    if (sold.fate === 'sale') await this.markUsed(sold.cardTxnClientUuids, saleClientUuid, now);
  }

  /**
   * Replaces a sale the server has not received yet and resets its "faktor" row. False, with
   * nothing changed, when the row is missing or already sent.
   */
  async updateUnsentSale(
    id: number,
    sale: Sale,
    payload: Record<string, unknown>,
    slipCode?: string | null,
    sold?: SoldCartWrite,
  ): Promise<boolean> {
    const result = await this.db.transaction(
      'rw',
      [this.db.sale, this.db.outbox, this.db.counters, ...this.soldTables()],
      async () => {
        const row = await this.firstBy(this.db.outbox, 'clientUuid', sale.clientUuid, (r) => r.kind === 'faktor');
        if (!row || row.status === 'sent') return { updated: false };
        const record: Sale = { ...sale, id };
        let rowPayload = payload;
        let number: string | undefined;
        if (slipCode && !record.shomareGhabzDastgah) {
          number = await this.takeGhabzNumber(slipCode);
          record.shomareGhabzDastgah = number;
          rowPayload = { ...payload, shomareGhabzDastgah: number };
        }
        await this.db.sale.put(record);
        await this.db.outbox.update(row.id!, {
          payload: rowPayload,
          status: 'pending',
          message: null,
          attempts: 0,
          updatedAt: nowIso(),
        });
        if (sold) await this.writeSoldCart(sale.clientUuid, sold);
        return { updated: true, number };
      },
    );
    if (result.number !== undefined) sale.shomareGhabzDastgah = result.number;
    return result.updated;
  }

  /** Deletes a sale with its unsent "faktor" row; false, with nothing changed, once it was sent. */
  deleteUnsentSale(id: number): Promise<boolean> {
    return this.deleteUnsent(this.db.sale, id, 'faktor');
  }

  savePishFaktorWithOutbox(order: PishFaktor, row: OutboxRow): Promise<number> {
    return this.addWithRow(this.db.pishFaktor, order, row);
  }

  async updateUnsentPishFaktor(id: number, order: PishFaktor, payload: Record<string, unknown>): Promise<boolean> {
    return this.db.transaction('rw', [this.db.pishFaktor, this.db.outbox], async () => {
      const row = await this.firstBy(this.db.outbox, 'clientUuid', order.clientUuid, (r) => r.kind === 'pishFaktor');
      if (!row || row.status === 'sent') return false;
      await this.db.pishFaktor.put({ ...order, id });
      await this.db.outbox.update(row.id!, {
        payload,
        status: 'pending',
        message: null,
        attempts: 0,
        updatedAt: nowIso(),
      });
      return true;
    });
  }

  deleteUnsentPishFaktor(id: number): Promise<boolean> {
    return this.deleteUnsent(this.db.pishFaktor, id, 'pishFaktor');
  }

  saveGhabzWithOutbox(slip: Ghabz, row: OutboxRow): Promise<number> {
    return this.addWithRow(this.db.ghabz, slip, row);
  }

  saveHazineWithOutbox(record: Hazine, row: OutboxRow): Promise<number> {
    return this.addWithRow(this.db.hazine, record, row);
  }

  saveAuditWithOutbox(event: AuditEvent, row: OutboxRow): Promise<number> {
    return this.addWithRow(this.db.auditEvent, event, row);
  }

  /** Stores a party made on the device (by `clientUuid`) together with its "customer" row. */
  async saveLocalCustomerWithOutbox(customer: Customer, row: OutboxRow): Promise<number> {
    return this.db.transaction('rw', [this.db.customer, this.db.outbox], async () => {
      await this.saveLocalCustomer(customer);
      return this.db.outbox.add(forAdd(row));
    });
  }

  /** Queues a shift's latest state as `saveShiftWithOutbox` does, in one transaction of its own. */
  queueShiftOutbox(row: OutboxRow): Promise<void> {
    return this.db.transaction('rw', this.db.outbox, () => this.queueShiftRow(row));
  }

  saveJabejaeiWithOutbox(record: JabejaeiVajh, row: OutboxRow): Promise<number> {
    return this.addWithRow(this.db.jabejaeiVajh, record, row);
  }

  /**
   * Adds a shift with its "shift" row. An unsent "shift" row of the same `clientUuid` takes the
   * new payload instead of a second row being queued (its attempts stay). An open shift for an
   * operator who has one open already fails with SHIFT_ALREADY_OPEN, checked inside the
   * transaction, so two openings at once still leave one.
   */
  async saveShiftWithOutbox(shift: Shift, row: OutboxRow): Promise<number> {
    return this.db.transaction('rw', [this.db.shift, this.db.outbox], async () => {
      if (shift.closedAt == null && shift.karbarId && (await this.getOpenShiftForKarbar(shift.karbarId))) {
        throw new Error(SHIFT_ALREADY_OPEN);
      }
      const id = await this.db.shift.add(forAdd(shift));
      await this.queueShiftRow(row);
      return id;
    });
  }

  /** Patches a shift (its close) and queues its "shift" row as `saveShiftWithOutbox` does. */
  async updateShiftWithOutbox(id: number, patch: Patch<Shift>, row: OutboxRow): Promise<boolean> {
    return this.db.transaction('rw', [this.db.shift, this.db.outbox], async () => {
      if ((await this.db.shift.update(id, patchFields(patch))) === 0) return false;
      await this.queueShiftRow(row);
      return true;
    });
  }

  /**
   * Writes a void's fields onto the sale and queues its "ebtal" row; false for a missing sale.
   * `recheck`, when given, runs first inside the transaction with the sale as stored and fails to
   * store nothing: no return or other void of the sale can be stored between its check and the
   * void.
   */
  async voidSaleWithOutbox(id: number, patch: Patch<Sale>, row: OutboxRow, recheck?: (stored: Sale) => Promise<void>): Promise<boolean> {
    return this.db.transaction('rw', [this.db.sale, this.db.outbox], async () => {
      const stored = await this.db.sale.get(id);
      if (!stored) return false;
      if (recheck) await recheck(stored);
      await this.db.sale.update(id, patchFields(patch));
      await this.db.outbox.add(forAdd(row));
      return true;
    });
  }

  /**
   * Merges the server's status of marketer orders into the local orders, adding a stub for an
   * order the device does not hold. One transaction; an empty list does nothing.
   */
  async applyPishFaktorStatus(items: readonly PishFaktorStatusItem[], guard?: WriteGuard): Promise<boolean> {
    if (items.length === 0) return true;
    return this.guardedWrite([this.db.pishFaktor], guard, async () => {
      for (const item of items) {
        const status: Partial<PishFaktor> = {};
        if (item.faktorId !== undefined) {
          status.faktorId = item.faktorId === null ? null : String(item.faktorId);
          status.serverId = status.faktorId;
        }
        for (const field of PISH_FAKTOR_STATUS_FIELDS) {
          if (item[field] !== undefined) (status as Record<string, unknown>)[field] = item[field];
        }
        const existing = await this.firstBy(this.db.pishFaktor, 'clientUuid', item.clientUuid);
        if (existing) {
          await this.db.pishFaktor.update(existing.id!, { ...status, syncStatus: 'sent', serverMessage: null });
        } else {
          await this.db.pishFaktor.add({
            clientUuid: item.clientUuid,
            karbarId: null,
            customerId: null,
            customerClientUuid: null,
            tarikh: item.updatedAt ?? nowIso(),
            tozihat: '',
            kalaList: [],
            syncStatus: 'sent',
            serverMessage: null,
            serverId: status.serverId ?? null,
            createdAt: item.updatedAt ?? nowIso(),
            ...status,
          });
        }
      }
    });
  }

  /**
   * Numbers and records an exit slip against its warehouse draft together with the row that
   * makeRow builds from the numbered slip. Fails with GHABZ_DRAFT_NOT_FOUND or
   * GHABZ_OVER_REMAINING, storing nothing and leaving the counter where it was.
   */
  async createGhabzSlip(slip: Ghabz, code: string, makeRow: (numbered: Ghabz) => OutboxRow): Promise<Ghabz> {
    const db = this.db;
    return db.transaction('rw', [db.ghabz, db.outbox, db.counters, db.havaleBaz], async () => {
      const draft = await db.havaleBaz.get(String(slip.anbarHavaleId));
      if (!draft) throw new Error(GHABZ_DRAFT_NOT_FOUND);
      const used = ghabzUsedScaled(await db.ghabz.toArray(), [draft]);
      for (const line of slip.kalaList ?? []) {
        const lineId = String(line.anbarHavaleKalaId);
        const draftLine = (draft.kalaList ?? []).find((l) => String(l.anbarHavaleKalaId) === lineId);
        const teadad = scaledDecimal(line.teadad);
        if (!draftLine || teadad === null || teadad <= 0n) throw new Error(GHABZ_OVER_REMAINING);
        const held = used.get(lineId) ?? 0n;
        const remaining = (scaledDecimal(draftLine.baghimande) ?? 0n) - held;
        if (teadad > (remaining > 0n ? remaining : 0n)) throw new Error(GHABZ_OVER_REMAINING);
        // Two lines of one slip for the same draft line share its remaining quantity.
        used.set(lineId, held + teadad);
      }
      const numbered: Ghabz = { ...forAdd(slip), shomareDastgah: await this.takeGhabzNumber(code) };
      numbered.id = await db.ghabz.add({ ...numbered });
      await db.outbox.add(forAdd(makeRow(numbered)));
      return numbered;
    });
  }

  private async addWithRow<T extends { id?: number }>(table: Table<T, number>, record: T, row: OutboxRow): Promise<number> {
    return this.db.transaction('rw', [table, this.db.outbox], async () => {
      const id = await table.add(forAdd(record));
      await this.db.outbox.add(forAdd(row));
      return id;
    });
  }

  private async deleteUnsent<T extends { clientUuid: string }>(
    table: Table<T, number>,
    id: number,
    kind: OutboxKind,
  ): Promise<boolean> {
    return this.db.transaction('rw', [table, this.db.outbox], async () => {
      const record = await this.getByKey(table, id);
      if (!record) return true;
      const row = await this.firstBy(this.db.outbox, 'clientUuid', record.clientUuid, (r) => r.kind === kind);
      if (row?.status === 'sent') return false;
      if (row) await this.db.outbox.delete(row.id!);
      await table.delete(id);
      return true;
    });
  }

  private async queueShiftRow(row: OutboxRow): Promise<void> {
    const unsent = await this.firstBy(
      this.db.outbox,
      'clientUuid',
      row.clientUuid,
      (r) => r.kind === 'shift' && r.status !== 'sent',
    );
    if (!unsent) {
      await this.db.outbox.add(forAdd(row));
      return;
    }
    await this.db.outbox.update(unsent.id!, {
      payload: row.payload,
      status: 'pending',
      message: null,
      updatedAt: row.updatedAt ?? nowIso(),
    });
  }
}
