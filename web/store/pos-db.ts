/**
 * The IndexedDB schema of the register. Each version only adds stores or indexes, so a database of
 * any earlier version opens at the latest one with its data and with the new stores empty. Records
 * keep their fields; the one addition is the item's barcode texts that version 7 indexes, filled
 * in on the upgrade. Dexie stores logical version N under native version N * 10.
 */
import Dexie, { type Table, type Transaction } from 'dexie';

import type {
  AuditEvent,
  CardTxn,
  Ghabz,
  Hazine,
  HeldOrder,
  JabejaeiVajh,
  OutboxRow,
  PishFaktor,
  Sale,
  Shift,
  TableOrder,
} from './document-records';
import type { MetaRow } from './device-meta';
import type {
  Bank,
  Counter,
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

export const POS_DB_NAME = 'rilan-pos-db';

/** Store definitions of each logical version: primary key first, then the indexes. */
export const POS_DB_VERSIONS: readonly Record<string, string>[] = [
  {
    kala: 'id, code, groupId',
    kalaGroup: 'id',
    customer: 'clientUuid, id, mobile, code',
    karbar: 'id',
    miz: 'id, name',
    istgah: 'id',
    sale: '++id, clientUuid, syncStatus, tarikh, noe',
    hazine: '++id, clientUuid, syncStatus, tarikh',
    heldOrder: '++id, clientUuid, createdAt',
    tableOrder: '++id, mizName, status',
    outbox: '++id, kind, status, clientUuid',
    counters: 'name',
    meta: 'key',
  },
  {
    outbox: '++id, kind, status, clientUuid, createdAt',
  },
  {
    raveshPardakht: 'id',
    shift: '++id, clientUuid, karbarId, closedAt',
    jabejaeiVajh: '++id, clientUuid, shiftClientUuid, syncStatus',
    auditEvent: '++id, clientUuid',
  },
  {
    cardTxn: '++id, clientUuid, orderRef, status',
  },
  {
    pishFaktor: '++id, clientUuid, syncStatus, tarikh',
    havaleBaz: 'id',
    ghabz: '++id, clientUuid, anbarHavaleId, syncStatus',
    customerMande: 'customerId',
    hesabBanki: 'id',
    bank: 'id',
  },
  {
    sale: '++id, clientUuid, syncStatus, tarikh, noe, customerClientUuid, shiftClientUuid',
    hazine: '++id, clientUuid, syncStatus, tarikh, customerClientUuid, shiftClientUuid',
    pishFaktor: '++id, clientUuid, syncStatus, tarikh, customerClientUuid',
    outbox: '++id, kind, status, clientUuid, createdAt, [status+createdAt]',
  },
  {
    kala: 'id, code, groupId, *barcode',
    sale: '++id, clientUuid, syncStatus, tarikh, noe, customerClientUuid, shiftClientUuid, customerId, aslClientUuid',
    hazine: '++id, clientUuid, syncStatus, tarikh, customerClientUuid, shiftClientUuid, customerId',
  },
];

/**
 * The texts of an item's barcodes, as its `barcode` field keeps them for the multi-entry index:
 * an index cannot reach into the objects of `barcodes`. Only texts are kept, since a lookup
 * compares a scanned text exactly and never matches anything else; a barcode the server sent as
 * a JSON number is kept as its text, as the register reads it.
 */
export function kalaBarcodeKeys(item: Pick<Kala, 'barcodes'>): string[] {
  const keys: string[] = [];
  for (const entry of Array.isArray(item.barcodes) ? item.barcodes : []) {
    const barcode: unknown = entry?.barcode;
    const text = typeof barcode === 'number' && Number.isFinite(barcode) ? String(barcode) : barcode;
    if (typeof text === 'string' && !keys.includes(text)) keys.push(text);
  }
  return keys;
}

/** How many items one read of the upgrade to version 7 takes. */
const REWRITE_PAGE = 2000;

/**
 * Gives every stored item the texts of its barcodes, page by page in key order, straight through
 * the upgrade's own transaction: a large shop's catalogue is rewritten while the register waits
 * at its start, and the database's own reads and writes do it in about the time a bare rewrite
 * takes. Each page is asked for from the callback of the one before, so the transaction never
 * runs out of requests in between. Resolves once the last page's writes are queued; a write that
 * fails aborts the upgrade, which then starts over at the next start.
 */
function addBarcodeKeys(tx: Transaction): Promise<void> {
  const items = tx.idbtrans.objectStore('kala');
  return new Promise((resolve, reject) => {
    const page = (after: IDBValidKey | null) => {
      const read = items.getAll(after === null ? null : IDBKeyRange.lowerBound(after, true), REWRITE_PAGE);
      read.onerror = () => reject(read.error);
      read.onsuccess = () => {
        const found = read.result as Kala[];
        for (const item of found) items.put({ ...item, barcode: kalaBarcodeKeys(item) });
        if (found.length < REWRITE_PAGE) resolve();
        else page(found[found.length - 1].id);
      };
    };
    page(null);
  });
}

/** Work a version does on the records already stored when a database is upgraded to it. */
const POS_DB_UPGRADES: Readonly<Record<number, (tx: Transaction) => Promise<unknown>>> = {
  7: addBarcodeKeys,
};

export class PosDb extends Dexie {
  kala!: Table<Kala, string>;
  kalaGroup!: Table<KalaGroup, string>;
  customer!: Table<Customer, string>;
  karbar!: Table<Karbar, string>;
  miz!: Table<Miz, string>;
  istgah!: Table<Istgah, string>;
  sale!: Table<Sale, number>;
  hazine!: Table<Hazine, number>;
  heldOrder!: Table<HeldOrder, number>;
  tableOrder!: Table<TableOrder, number>;
  outbox!: Table<OutboxRow, number>;
  counters!: Table<Counter, string>;
  meta!: Table<MetaRow, string>;
  raveshPardakht!: Table<RaveshPardakht, string>;
  shift!: Table<Shift, number>;
  jabejaeiVajh!: Table<JabejaeiVajh, number>;
  auditEvent!: Table<AuditEvent, number>;
  cardTxn!: Table<CardTxn, number>;
  pishFaktor!: Table<PishFaktor, number>;
  havaleBaz!: Table<HavaleBaz, string>;
  ghabz!: Table<Ghabz, number>;
  customerMande!: Table<CustomerMande, string>;
  hesabBanki!: Table<HesabBanki, string>;
  bank!: Table<Bank, string>;

  /**
   * Called as the work of an upgrade on the stored records begins, which takes a while on a large
   * store; the start-up says so while it lasts. Not called for a new database.
   */
  onUpgrade: (() => void) | null = null;

  /** `versions` lets tests build a database as an older release left it. */
  constructor(name = POS_DB_NAME, versions = POS_DB_VERSIONS.length) {
    // The register reads nothing through live queries; without the query cache a bulk write
    // is not shadowed in memory.
    super(name, { cache: 'disabled' });
    for (let v = 1; v <= versions; v++) {
      const version = this.version(v).stores(POS_DB_VERSIONS[v - 1]);
      const upgrade = POS_DB_UPGRADES[v];
      if (upgrade) {
        version.upgrade((tx) => {
          this.onUpgrade?.();
          return upgrade(tx);
        });
      }
    }
  }
}
