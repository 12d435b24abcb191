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
} from './reference-records';
import type { WriteGuard } from './store-base';
import { nowIso } from './values';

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

function isTombstone(item: { deleted?: boolean }): boolean {
  return item.deleted === true;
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
  findKalaByCode(code: string): Promise<Kala | undefined> {
    return this.firstBy(this.db.kala, 'code', code);
  }

  /** The first item, in key order, that has a barcode equal to text. */
  findKalaByBarcode(text: string): Promise<Kala | undefined> {
    return this.firstBy(this.db.kala, 'barcode', text);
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
