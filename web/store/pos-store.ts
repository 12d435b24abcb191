/**
 * `PosStore`: the only code that opens or touches the register's IndexedDB database. One
 * instance lives as long as the page, reached through the token `POS_STORE`.
 *
 * Every read-write transaction is atomic: whatever fails inside one stores nothing of it.
 * Transactions whose stores overlap run one after another, which is what keeps counters unique
 * and every document together with its outbox row.
 */
import { InjectionToken } from '@angular/core';
import type { Table } from 'dexie';

import {
  DEVICE_META_KEY,
  defaultDeviceMeta,
  type DeviceMeta,
  type MetaRow,
  type PullMark,
} from './device-meta';
import type {
  AuditEvent,
  CardTxn,
  Ghabz,
  Hazine,
  HeldOrder,
  JabejaeiVajh,
  OutboxKind,
  OutboxRow,
  PishFaktor,
  PishFaktorStatusItem,
  Sale,
  Shift,
  TableOrder,
} from './document-records';
import { ghabzUsedScaled, scaledDecimal } from './ghabz-used-qty';
import { POS_DB_NAME, PosDb } from './pos-db';
import type {
  Bank,
  CounterName,
  Customer,
  CustomerMande,
  HavaleBaz,
  HesabBanki,
  Istgah,
  Kala,
  KalaGroup,
  Karbar,
  Miz,
  PorkarbordGroup,
  RaveshPardakht,
} from './reference-records';
import { nowIso } from './values';

export const GHABZ_DRAFT_NOT_FOUND = 'حواله پیدا نشد.';
export const GHABZ_OVER_REMAINING = 'تعداد بیشتر از مانده حواله است.';

/**
 * Makes a write conditional on the device token: the token is checked inside the write's own
 * transaction, so a wipe or re-activation can never slip between the check and the write. A
 * guarded write that finds another token writes nothing and answers false.
 */
export interface WriteGuard {
  deviceToken: string | null;
}

/** The reference stores that `pruneReference` may thin out. */
export type ReferenceStoreName =
  | 'kala'
  | 'kalaGroup'
  | 'customer'
  | 'karbar'
  | 'miz'
  | 'istgah'
  | 'raveshPardakht'
  | 'hesabBanki'
  | 'bank'
  | 'havaleBaz'
  | 'customerMande';

type Patch<T> = Partial<Omit<T, 'id'>>;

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

/** A copy without an `id` that was never given, so the database assigns one. */
function forAdd<T extends { id?: number }>(record: T): T {
  if (record.id !== undefined && record.id !== null) return { ...record };
  const { id: _unused, ...rest } = record;
  return rest as T;
}

/** A copy of the patch without `id`: a patch never moves a record to another key. */
function patchFields<T extends object>(patch: T): T {
  const { id: _unused, ...rest } = patch as T & { id?: unknown };
  return rest as T;
}

/** Server ids may arrive as numbers; keys and comparisons use their text. */
function textFields<T extends object>(item: T, fields: readonly string[]): T {
  const copy = { ...item } as Record<string, unknown>;
  for (const field of fields) {
    const value = copy[field];
    if (typeof value === 'number') copy[field] = String(value);
  }
  return copy as T;
}

function textList(values: unknown): unknown {
  return Array.isArray(values) ? values.map((v) => (typeof v === 'number' ? String(v) : v)) : values;
}

/** Undoes a guarded write that found another device token. */
class TokenChanged extends Error {}

function isTombstone(item: { deleted?: boolean }): boolean {
  return item.deleted === true;
}

export class PosStore {
  private database: PosDb | null = null;

  /** Creating the store opens nothing; `init` does. The name is for tests. */
  constructor(private readonly dbName: string = POS_DB_NAME) {}

  private get db(): PosDb {
    this.database ??= new PosDb(this.dbName);
    return this.database;
  }

  // Device record and counters

  /** Opens (creating or upgrading) the database and writes the default device record once. */
  async init(): Promise<void> {
    await this.db.open();
    await this.db.transaction('rw', this.db.meta, async () => {
      if (!(await this.db.meta.get(DEVICE_META_KEY))) {
        await this.db.meta.put({ key: DEVICE_META_KEY, value: defaultDeviceMeta() });
      }
    });
  }

  /** Closes the connection (tests, and a wipe that reloads the page). */
  close(): void {
    this.database?.close();
    this.database = null;
  }

  /** The stored device record as it was stored (not completed), or the defaults when missing. */
  async getMeta(): Promise<DeviceMeta> {
    const row = await this.db.meta.get(DEVICE_META_KEY);
    return row ? row.value : defaultDeviceMeta();
  }

  /**
   * Shallow merge: each key of the patch replaces its stored value whole. Read, merge and write
   * are one transaction, so overlapping patches of different keys all survive.
   */
  async setMeta(patch: Partial<DeviceMeta>, guard?: WriteGuard): Promise<boolean> {
    return this.db.transaction('rw', this.db.meta, async () => {
      const current = await this.readMetaRow();
      if (guard && !this.tokenMatches(current, guard)) return false;
      const value = { ...(current?.value ?? defaultDeviceMeta()), ...patch };
      await this.db.meta.put({ key: DEVICE_META_KEY, value });
      return true;
    });
  }

  async getPorkarbordGroups(): Promise<PorkarbordGroup[]> {
    return (await this.getMeta()).porkarbordGroups ?? [];
  }

  setPorkarbordGroups(groups: PorkarbordGroup[], serverStamp: string | null, guard?: WriteGuard): Promise<boolean> {
    return this.setMeta({ porkarbordGroups: groups, porkarbordUpdatedAt: serverStamp }, guard);
  }

  /**
   * Stores one entity's pull mark, keeping the other entities' marks, together with the other
   * keys of the patch; the read, the merge and the write are one transaction.
   */
  async setPullMark(entity: string, mark: PullMark, patch: Partial<DeviceMeta> = {}, guard?: WriteGuard): Promise<boolean> {
    return this.db.transaction('rw', this.db.meta, async () => {
      const current = await this.readMetaRow();
      if (guard && !this.tokenMatches(current, guard)) return false;
      const value = { ...(current?.value ?? defaultDeviceMeta()), ...patch };
      value.lastPull = { ...(current?.value.lastPull ?? {}), [entity]: mark };
      await this.db.meta.put({ key: DEVICE_META_KEY, value });
      return true;
    });
  }

  /**
   * Empties all 24 stores (counters too) and writes the device record as the defaults overlaid
   * with the given keys, in one transaction: a failure leaves the database whole.
   */
  async clearAll(keep: Partial<DeviceMeta> = {}): Promise<void> {
    const kept: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(keep)) if (value !== undefined) kept[key] = value;
    await this.db.transaction('rw', this.db.tables, async () => {
      await Promise.all(this.db.tables.map((table) => table.clear()));
      await this.db.meta.put({ key: DEVICE_META_KEY, value: { ...defaultDeviceMeta(), ...kept } });
    });
  }

  /** The stored value plus 1 (0 when the counter does not exist), stored and returned. */
  async nextCounter(name: CounterName | string): Promise<number> {
    return this.db.transaction('rw', this.db.counters, async () => {
      const value = ((await this.db.counters.get(name))?.value ?? 0) + 1;
      await this.db.counters.put({ name, value });
      return value;
    });
  }

  async nextGhabzNumber(deviceCode: string): Promise<string> {
    return this.db.transaction('rw', this.db.counters, () => this.takeGhabzNumber(deviceCode));
  }

  /**
   * Advances the counter "ghabz" and forms the exit-slip number: the code, "-", n. Inside a
   * transaction that includes `counters` it takes part in that transaction.
   */
  async takeGhabzNumber(deviceCode: string): Promise<string> {
    return `${deviceCode}-${await this.nextCounter('ghabz')}`;
  }

  // Reference data writers

  putKala(items: readonly Kala[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.kala, items, (item) => item.id, guard, (item) => {
      const stored = textFields(item, ['id', 'groupId']);
      stored.barcodes ??= [];
      return stored;
    });
  }

  putKalaGroup(items: readonly KalaGroup[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.kalaGroup, items, (item) => item.id, guard);
  }

  putCustomer(items: readonly Customer[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.customer, items, (item) => item.clientUuid, guard, (item) =>
      textFields(item, ['id', 'clientUuid']),
    );
  }

  putKarbar(items: readonly Karbar[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.karbar, items, (item) => item.id, guard);
  }

  putMiz(items: readonly Miz[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.miz, items, (item) => item.id, guard);
  }

  putIstgah(items: readonly Istgah[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.istgah, items, (item) => item.id, guard, (item) => {
      const stored = textFields(item, ['id']);
      stored.kalaGroupIds = textList(stored.kalaGroupIds) as string[];
      return stored;
    });
  }

  putRaveshPardakht(items: readonly RaveshPardakht[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.raveshPardakht, items, (item) => item.id, guard);
  }

  putHesabBanki(items: readonly HesabBanki[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.hesabBanki, items, (item) => item.id, guard);
  }

  putBank(items: readonly Bank[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.bank, items, (item) => item.id, guard);
  }

  /** Every draft gets an empty `kalaList` and `pulledAt` = now when it has none. */
  putHavaleBaz(items: readonly HavaleBaz[], guard?: WriteGuard): Promise<boolean> {
    const now = nowIso();
    return this.writeReference(this.db.havaleBaz, items, (item) => item.id, guard, (item) => {
      const stored = textFields(item, ['id']);
      stored.kalaList = (stored.kalaList ?? []).map((line) => textFields(line, ['anbarHavaleKalaId']));
      stored.pulledAt ??= now;
      return stored;
    });
  }

  /** Balances have no tombstones: every item is stored, with `pulledAt` = now when it has none. */
  async putCustomerMande(items: readonly CustomerMande[], guard?: WriteGuard): Promise<boolean> {
    if (items.length === 0) return true;
    const now = nowIso();
    const stored = items.map((item) => {
      const record = textFields(item, ['customerId']);
      record.pulledAt ??= now;
      return record;
    });
    return this.guardedWrite([this.db.customerMande], guard, () => this.db.customerMande.bulkPut(stored));
  }

  /**
   * Deletes every record of the store whose key is not among keepKeys (compared as text); writes
   * nothing when all are kept.
   */
  async pruneReference(
    storeName: ReferenceStoreName,
    keepKeys: readonly (string | number)[],
    guard?: WriteGuard,
  ): Promise<boolean> {
    const table = this.db.table<unknown, string>(storeName);
    const keep = new Set(keepKeys.map(String));
    return this.guardedWrite([table], guard, async () => {
      const keys = await table.toCollection().primaryKeys();
      const gone = keys.filter((key) => !keep.has(String(key)));
      if (gone.length > 0) await table.bulkDelete(gone);
    });
  }

  /** Stores a party made on the device (or the device's default party), by `clientUuid`. */
  saveLocalCustomer(customer: Customer, guard?: WriteGuard): Promise<boolean> {
    const stored = textFields(customer, ['id', 'clientUuid']);
    return this.guardedWrite([this.db.customer], guard, () => this.db.customer.put(stored));
  }

  // Reads

  allKala(): Promise<Kala[]> {
    return this.db.kala.toArray();
  }
  allKalaGroup(): Promise<KalaGroup[]> {
    return this.db.kalaGroup.toArray();
  }
  allCustomer(): Promise<Customer[]> {
    return this.db.customer.toArray();
  }
  allKarbar(): Promise<Karbar[]> {
    return this.db.karbar.toArray();
  }
  allMiz(): Promise<Miz[]> {
    return this.db.miz.toArray();
  }
  allIstgah(): Promise<Istgah[]> {
    return this.db.istgah.toArray();
  }
  allRaveshPardakht(): Promise<RaveshPardakht[]> {
    return this.db.raveshPardakht.toArray();
  }
  allHesabBanki(): Promise<HesabBanki[]> {
    return this.db.hesabBanki.toArray();
  }
  allBank(): Promise<Bank[]> {
    return this.db.bank.toArray();
  }
  allHavaleBaz(): Promise<HavaleBaz[]> {
    return this.db.havaleBaz.toArray();
  }
  allTableOrders(): Promise<TableOrder[]> {
    return this.db.tableOrder.toArray();
  }

  findKalaByCode(code: string): Promise<Kala | undefined> {
    return this.firstBy(this.db.kala, 'code', code);
  }

  /** The first item, in key order, with a barcode equal to text (a scan of the store). */
  async findKalaByBarcode(text: string): Promise<Kala | undefined> {
    // Batched reads: far cheaper than a cursor step per record, and they stop at the first hit.
    const batch = 2000;
    let after: string | undefined;
    for (;;) {
      const page =
        after === undefined
          ? await this.db.kala.limit(batch).toArray()
          : await this.db.kala.where(':id').above(after).limit(batch).toArray();
      const hit = page.find((item) => item.barcodes?.some((entry) => entry.barcode === text));
      if (hit) return hit;
      if (page.length < batch) return undefined;
      after = page[page.length - 1].id;
    }
  }

  /** The first party whose server `id` equals id. */
  getCustomer(id: string | number | null | undefined): Promise<Customer | undefined> {
    return this.firstBy(this.db.customer, 'id', id == null ? id : String(id));
  }
  getCustomerByClientUuid(uuid: string): Promise<Customer | undefined> {
    return this.getByKey(this.db.customer, uuid);
  }
  getKarbar(id: string | number | null | undefined): Promise<Karbar | undefined> {
    return this.getByKey(this.db.karbar, id == null ? id : String(id));
  }
  getHavaleBaz(id: string | number | null | undefined): Promise<HavaleBaz | undefined> {
    return this.getByKey(this.db.havaleBaz, id == null ? id : String(id));
  }
  getCustomerMande(customerId: string | number | null | undefined): Promise<CustomerMande | undefined> {
    return this.getByKey(this.db.customerMande, customerId == null ? customerId : String(customerId));
  }
  getSale(id: number | null | undefined): Promise<Sale | undefined> {
    return this.getByKey(this.db.sale, id);
  }

  getSaleByClientUuid(uuid: string): Promise<Sale | undefined> {
    return this.firstBy(this.db.sale, 'clientUuid', uuid);
  }
  getPishFaktorByClientUuid(uuid: string): Promise<PishFaktor | undefined> {
    return this.firstBy(this.db.pishFaktor, 'clientUuid', uuid);
  }
  getGhabzByClientUuid(uuid: string): Promise<Ghabz | undefined> {
    return this.firstBy(this.db.ghabz, 'clientUuid', uuid);
  }
  getShiftByClientUuid(uuid: string): Promise<Shift | undefined> {
    return this.firstBy(this.db.shift, 'clientUuid', uuid);
  }
  getTableOrderByMiz(name: string): Promise<TableOrder | undefined> {
    return this.firstBy(this.db.tableOrder, 'mizName', name);
  }

  /** Latest `tarikh` first, equal times by higher id; records without `tarikh` are not listed. */
  allSales(): Promise<Sale[]> {
    return this.db.sale.orderBy('tarikh').reverse().toArray();
  }
  allHazine(): Promise<Hazine[]> {
    return this.db.hazine.orderBy('tarikh').reverse().toArray();
  }
  allPishFaktor(): Promise<PishFaktor[]> {
    return this.db.pishFaktor.orderBy('tarikh').reverse().toArray();
  }
  allHeldOrders(): Promise<HeldOrder[]> {
    return this.db.heldOrder.orderBy('createdAt').reverse().toArray();
  }

  /** Highest id first. */
  allGhabz(): Promise<Ghabz[]> {
    return this.db.ghabz.reverse().toArray();
  }
  allShifts(): Promise<Shift[]> {
    return this.db.shift.reverse().toArray();
  }
  allJabejaei(): Promise<JabejaeiVajh[]> {
    return this.db.jabejaeiVajh.reverse().toArray();
  }
  allCardTxn(): Promise<CardTxn[]> {
    return this.db.cardTxn.reverse().toArray();
  }

  /** Earliest `createdAt` first, equal times by lower id. */
  listOutbox(): Promise<OutboxRow[]> {
    return this.db.outbox.orderBy('createdAt').toArray();
  }

  /**
   * The numbers of pending and rejected rows and the oldest `createdAt` among them, read from the
   * indexes alone: a recount after every sale stays cheap however many payloads the outbox holds.
   */
  async outboxCounts(): Promise<{ pending: number; errors: number; oldestUnsentAt: string | null }> {
    const outbox = this.db.outbox;
    return this.db.transaction('r', outbox, async () => {
      const [pendingIds, errorIds, byTime] = await Promise.all([
        outbox.where('status').equals('pending').primaryKeys(),
        outbox.where('status').equals('error').primaryKeys(),
        outbox.orderBy('createdAt').primaryKeys(),
      ]);
      const unsent = new Set<number>([...pendingIds, ...errorIds]);
      const oldest = byTime.find((id) => unsent.has(id));
      return {
        pending: pendingIds.length,
        errors: errorIds.length,
        oldestUnsentAt: oldest === undefined ? null : ((await outbox.get(oldest))?.createdAt ?? null),
      };
    });
  }

  findUnsentOutboxByClientUuid(uuid: string, kind: OutboxKind): Promise<OutboxRow | undefined> {
    return this.firstBy(this.db.outbox, 'clientUuid', uuid, (row) => row.kind === kind && row.status !== 'sent');
  }

  /** The number of rows whose status is not "sent". */
  countUnsentOutbox(): Promise<number> {
    return this.db.transaction('r', this.db.outbox, async () => {
      const [all, sent] = await Promise.all([
        this.db.outbox.count(),
        this.db.outbox.where('status').equals('sent').count(),
      ]);
      return all - sent;
    });
  }

  /** Nothing for an empty operator id; otherwise the operator's first shift still open. */
  async getOpenShiftForKarbar(karbarId: string | null | undefined): Promise<Shift | undefined> {
    if (!karbarId) return undefined;
    return this.firstBy(this.db.shift, 'karbarId', karbarId, (shift) => shift.closedAt == null);
  }

  // Plain document writes

  saveHazine(record: Hazine): Promise<number> {
    return this.db.hazine.add(forAdd(record));
  }
  saveHeldOrder(record: HeldOrder): Promise<number> {
    return this.db.heldOrder.add(forAdd(record));
  }
  saveShift(record: Shift): Promise<number> {
    return this.db.shift.add(forAdd(record));
  }
  saveJabejaei(record: JabejaeiVajh): Promise<number> {
    return this.db.jabejaeiVajh.add(forAdd(record));
  }
  saveAudit(record: AuditEvent): Promise<number> {
    return this.db.auditEvent.add(forAdd(record));
  }
  saveCardTxn(record: CardTxn): Promise<number> {
    return this.db.cardTxn.add(forAdd(record));
  }
  enqueueOutbox(record: OutboxRow): Promise<number> {
    return this.db.outbox.add(forAdd(record));
  }

  /** Insert or replace by `id`; an order without one is added and gets one. */
  saveTableOrder(order: TableOrder): Promise<number> {
    return this.db.tableOrder.put(forAdd(order));
  }

  updateSale(id: number, patch: Patch<Sale>): Promise<void> {
    return this.patch(this.db.sale, id, patch);
  }
  updateHazine(id: number, patch: Patch<Hazine>): Promise<void> {
    return this.patch(this.db.hazine, id, patch);
  }
  updatePishFaktor(id: number, patch: Patch<PishFaktor>): Promise<void> {
    return this.patch(this.db.pishFaktor, id, patch);
  }
  updateGhabz(id: number, patch: Patch<Ghabz>): Promise<void> {
    return this.patch(this.db.ghabz, id, patch);
  }
  updateShift(id: number, patch: Patch<Shift>): Promise<void> {
    return this.patch(this.db.shift, id, patch);
  }
  updateJabejaei(id: number, patch: Patch<JabejaeiVajh>): Promise<void> {
    return this.patch(this.db.jabejaeiVajh, id, patch);
  }
  updateCardTxn(id: number, patch: Patch<CardTxn>): Promise<void> {
    return this.patch(this.db.cardTxn, id, patch);
  }
  updateOutbox(id: number, patch: Patch<OutboxRow>): Promise<void> {
    return this.patch(this.db.outbox, id, patch);
  }

  deleteSale(id: number): Promise<void> {
    return this.db.sale.delete(id);
  }
  deleteHeldOrder(id: number): Promise<void> {
    return this.db.heldOrder.delete(id);
  }
  deleteTableOrder(id: number): Promise<void> {
    return this.db.tableOrder.delete(id);
  }
  removeOutbox(id: number): Promise<void> {
    return this.db.outbox.delete(id);
  }

  // Documents with their outbox rows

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
   * they were. Gives the stored sale with its `id`.
   */
  async saveNumberedSaleWithOutbox(
    sale: Sale,
    numberOf: (counter: number) => string,
    makeRow: (numbered: Sale) => OutboxRow,
    slipCode?: string | null,
  ): Promise<Sale> {
    const db = this.db;
    return db.transaction('rw', [db.sale, db.outbox, db.counters], async () => {
      const numbered: Sale = { ...forAdd(sale), shomareDastgah: numberOf(await this.nextCounter('faktor')) };
      if (slipCode) numbered.shomareGhabzDastgah = await this.takeGhabzNumber(slipCode);
      const row = forAdd(makeRow(numbered));
      numbered.id = await db.sale.add({ ...numbered });
      await db.outbox.add(row);
      return numbered;
    });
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
  ): Promise<boolean> {
    const result = await this.db.transaction(
      'rw',
      [this.db.sale, this.db.outbox, this.db.counters],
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

  saveJabejaeiWithOutbox(record: JabejaeiVajh, row: OutboxRow): Promise<number> {
    return this.addWithRow(this.db.jabejaeiVajh, record, row);
  }

  /**
   * Adds a shift with its "shift" row. An unsent "shift" row of the same `clientUuid` takes the
   * new payload instead of a second row being queued (its attempts stay).
   */
  async saveShiftWithOutbox(shift: Shift, row: OutboxRow): Promise<number> {
    return this.db.transaction('rw', [this.db.shift, this.db.outbox], async () => {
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

  /** Writes a void's fields onto the sale and queues its "ebtal" row; false for a missing sale. */
  async voidSaleWithOutbox(id: number, patch: Patch<Sale>, row: OutboxRow): Promise<boolean> {
    return this.db.transaction('rw', [this.db.sale, this.db.outbox], async () => {
      if ((await this.db.sale.update(id, patchFields(patch))) === 0) return false;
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

  // Helpers

  private async readMetaRow(): Promise<MetaRow | undefined> {
    return this.db.meta.get(DEVICE_META_KEY);
  }

  private tokenMatches(row: MetaRow | undefined, guard: WriteGuard): boolean {
    return (row?.value.deviceToken ?? null) === guard.deviceToken;
  }

  /** Runs the write in one read-write transaction, first checking the guard's token there. */
  private async guardedWrite(
    tables: Table<any, any>[],
    guard: WriteGuard | undefined,
    write: () => Promise<unknown>,
  ): Promise<boolean> {
    if (!guard) return this.db.transaction('rw', tables, async () => (await write(), true));
    try {
      return await this.db.transaction('rw', [...tables, this.db.meta], async () => {
        // The token is read alongside the write rather than before it, which saves a round trip
        // per write; a write under another token is undone with its transaction.
        const [row] = await Promise.all([this.readMetaRow(), write()]);
        if (!this.tokenMatches(row, guard)) throw new TokenChanged();
        return true;
      });
    } catch (e) {
      if (e instanceof TokenChanged) return false;
      throw e;
    }
  }

  /**
   * One page of a pull: every item that is not a tombstone is stored by its key, then the
   * tombstones' keys are deleted, so a key both stored and tombstoned ends deleted.
   */
  private writeReference<T extends { deleted?: boolean }>(
    table: Table<T, string>,
    items: readonly T[],
    keyOf: (item: T) => string | number,
    guard: WriteGuard | undefined,
    prepare: (item: T) => T = (item) => textFields(item, ['id']),
  ): Promise<boolean> {
    const stored: T[] = [];
    const gone: string[] = [];
    for (const item of items) {
      if (isTombstone(item)) gone.push(String(keyOf(item)));
      else stored.push(prepare(item));
    }
    if (stored.length === 0 && gone.length === 0) return Promise.resolve(true);
    return this.guardedWrite([table], guard, async () => {
      if (stored.length > 0) await table.bulkPut(stored);
      if (gone.length > 0) await table.bulkDelete(gone);
    });
  }

  private async getByKey<T, K extends string | number>(table: Table<T, K>, key: K | null | undefined): Promise<T | undefined> {
    return key === null || key === undefined ? undefined : table.get(key);
  }

  /** The record with the lowest key among those whose index equals value (and pass the test). */
  private async firstBy<T>(
    table: Table<T, any>,
    index: string,
    value: string | number | null | undefined,
    test?: (record: T) => boolean,
  ): Promise<T | undefined> {
    if (value === null || value === undefined) return undefined;
    const matches = table.where(index).equals(value);
    return test ? matches.filter(test).first() : matches.first();
  }

  private async patch<T>(table: Table<T, number>, id: number, patch: object): Promise<void> {
    if (id === null || id === undefined) return;
    await table.update(id, patchFields(patch) as never);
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

/** The one local store of the page. */
export const POS_STORE = new InjectionToken<PosStore>('POS_STORE', {
  providedIn: 'root',
  factory: () => new PosStore(),
});
