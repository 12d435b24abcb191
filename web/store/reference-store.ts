// The server's reference data: the writers a pull page uses, the pruning, and the reads.
import type { Table } from 'dexie';

import { DeviceStore } from './device-store';
import { kalaBarcodeKeys } from './pos-db';
import type {
  Bank,
  Customer,
  CustomerMande,
  HavaleBaz,
  HesabBanki,
  Istgah,
  Kala,
  KalaGroup,
  Karbar,
  Miz,
  RaveshPardakht,
  ReferenceStoreName,
} from './reference-records';
import { isTombstone, readReferenceRecord, readReferenceRecords } from './reference-reading';
import type { WriteGuard } from './store-base';
import { nowIso } from './values';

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

export class ReferenceStore extends DeviceStore {
  // Writers

  putKala(items: readonly Kala[], guard?: WriteGuard): Promise<boolean> {
    return this.writeReference(this.db.kala, items, (item) => item.id, guard, (item) => {
      const stored = textFields(item, ['id', 'groupId']);
      stored.barcodes ??= [];
      stored.barcode = kalaBarcodeKeys(stored);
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

  // Reads. Every record goes through the register's reading of its store: a field sent as a
  // number where text belongs reads as its text, and a record that cannot be read is not listed.

  async allKala(): Promise<Kala[]> {
    return readReferenceRecords('kala', await this.db.kala.toArray());
  }
  async allKalaGroup(): Promise<KalaGroup[]> {
    return readReferenceRecords('kalaGroup', await this.db.kalaGroup.toArray());
  }
  async allCustomer(): Promise<Customer[]> {
    return readReferenceRecords('customer', await this.db.customer.toArray());
  }
  /** The readable among the first `limit` stored parties, in the order of `allCustomer`. */
  async firstCustomers(limit: number): Promise<Customer[]> {
    return readReferenceRecords('customer', await this.db.customer.limit(limit).toArray());
  }
  async allKarbar(): Promise<Karbar[]> {
    return readReferenceRecords('karbar', await this.db.karbar.toArray());
  }
  async allMiz(): Promise<Miz[]> {
    return readReferenceRecords('miz', await this.db.miz.toArray());
  }
  async allIstgah(): Promise<Istgah[]> {
    return readReferenceRecords('istgah', await this.db.istgah.toArray());
  }
  async allRaveshPardakht(): Promise<RaveshPardakht[]> {
    return readReferenceRecords('raveshPardakht', await this.db.raveshPardakht.toArray());
  }
  async allHesabBanki(): Promise<HesabBanki[]> {
    return readReferenceRecords('hesabBanki', await this.db.hesabBanki.toArray());
  }
  async allBank(): Promise<Bank[]> {
    return readReferenceRecords('bank', await this.db.bank.toArray());
  }
  async allHavaleBaz(): Promise<HavaleBaz[]> {
    return readReferenceRecords('havaleBaz', await this.db.havaleBaz.toArray());
  }

  /** The first readable item, in key order, whose code is the text (or the number the server may have sent for it). */
  findKalaByCode(code: string): Promise<Kala | undefined> {
    return this.firstReadable('kala', this.db.kala, 'code', code);
  }

  /** The first readable item, in key order, that has a barcode equal to text. */
  findKalaByBarcode(text: string): Promise<Kala | undefined> {
    return this.firstReadable('kala', this.db.kala, 'barcode', text);
  }

  /** The first party whose server `id` equals id. */
  async getCustomer(id: string | number | null | undefined): Promise<Customer | undefined> {
    return this.readOne('customer', await this.firstBy(this.db.customer, 'id', id == null ? id : String(id)));
  }
  async getCustomerByClientUuid(uuid: string): Promise<Customer | undefined> {
    return this.readOne('customer', await this.getByKey(this.db.customer, uuid));
  }
  async getKarbar(id: string | number | null | undefined): Promise<Karbar | undefined> {
    return this.readOne('karbar', await this.getByKey(this.db.karbar, id == null ? id : String(id)));
  }
  async getHavaleBaz(id: string | number | null | undefined): Promise<HavaleBaz | undefined> {
    return this.readOne('havaleBaz', await this.getByKey(this.db.havaleBaz, id == null ? id : String(id)));
  }
  async getCustomerMande(customerId: string | number | null | undefined): Promise<CustomerMande | undefined> {
    return this.readOne('customerMande', await this.getByKey(this.db.customerMande, customerId == null ? customerId : String(customerId)));
  }

  private readOne<T>(store: ReferenceStoreName, raw: T | undefined): T | undefined {
    return raw === undefined ? undefined : (readReferenceRecord<T>(store, raw) ?? undefined);
  }

  /**
   * The readable record with the lowest key among those whose index holds the text, or the number
   * it spells: the pull keeps a code the server sent as a JSON number as that number, which an
   * index tells apart from its text.
   */
  private async firstReadable<T extends { id: string }>(
    store: ReferenceStoreName,
    table: Table<T, string>,
    index: string,
    text: string | null | undefined,
  ): Promise<T | undefined> {
    if (text === null || text === undefined) return undefined;
    const asNumber = Number(text);
    const spellsNumber = text !== '' && Number.isSafeInteger(asNumber) && String(asNumber) === text;
    const found = await (spellsNumber ? table.where(index).anyOf([text, asNumber]) : table.where(index).equals(text)).toArray();
    found.sort((a, b) => (String(a.id) < String(b.id) ? -1 : String(a.id) > String(b.id) ? 1 : 0));
    for (const raw of found) {
      const record = readReferenceRecord<T>(store, raw);
      if (record !== null) return record;
    }
    return undefined;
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
}
