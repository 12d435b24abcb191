import Dexie from 'dexie';

import { DEVICE_META_KEY } from './device-meta';
import { POS_DB_VERSIONS, PosDb } from './pos-db';
import {
  makeCardTxn,
  makeCustomer,
  makeGhabz,
  makeHavaleBaz,
  makeHazine,
  makeJabejaei,
  makeKala,
  makeOutboxRow,
  makePishFaktor,
  makeSale,
  makeShift,
  makeTestStore,
} from './testing/fixtures';

/** One record for every store, as an older release wrote it (documents with their local ids). */
const RECORD_OF_STORE: Record<string, object> = {
  kala: makeKala('1', { code: 'A', barcodes: [{ barcode: '6260001' }, { barcode: '6260002' }] }),
  kalaGroup: { id: 'g1', name: 'گروه' },
  customer: makeCustomer('c1'),
  karbar: { id: 'k1', name: 'صندوقدار' },
  miz: { id: 'm1', name: 'میز ۱' },
  istgah: { id: 'i1', name: 'آشپزخانه', kalaGroupIds: ['g1'] },
  sale: makeSale({ id: 1, clientUuid: 's1', customerId: 'c1', shiftClientUuid: 'sh1' }),
  hazine: makeHazine({ id: 1, clientUuid: 'h1', customerId: 'c1', shiftClientUuid: 'sh1' }),
  heldOrder: { id: 1, clientUuid: 'ho1', label: 'نگه‌داشته', cart: {}, createdAt: '2026-01-01T08:00:00.000Z' },
  tableOrder: { id: 1, mizName: 'میز ۱', cart: {}, status: 'open', sentQty: {} },
  outbox: makeOutboxRow('faktor', 's1', { id: 1 }),
  counters: { name: 'faktor', value: 41 },
  meta: { key: DEVICE_META_KEY, value: { serverUrl: 'https://old.example' } },
  raveshPardakht: { id: 'r1', name: 'کارتخوان' },
  shift: makeShift({ id: 1, clientUuid: 'sh1', karbarId: 'k7' }),
  jabejaeiVajh: makeJabejaei({ id: 1, shiftClientUuid: 'sh1' }),
  auditEvent: { id: 1, clientUuid: 'a1', action: 'shift_open' },
  cardTxn: makeCardTxn({ id: 1 }),
  pishFaktor: makePishFaktor({ id: 1, clientUuid: 'p1' }),
  havaleBaz: makeHavaleBaz('hv1', [['l1', 2]]),
  ghabz: makeGhabz('hv1', [['l1', '1']], { id: 1 }),
  customerMande: { customerId: 'c1', mande: '5000', updatedAt: '2026-01-01T08:00:00.000Z' },
  hesabBanki: { id: 'hb1', name: 'حساب' },
  bank: { id: 'b1', name: 'بانک' },
};

describe('database schema versions', () => {
  it('declares 24 stores with their keys and indexes', async () => {
    const { name, dispose } = makeTestStore();
    const db = new PosDb(name);
    await db.open();
    const schema = Object.fromEntries(
      db.tables.map((t) => [t.name, [t.schema.primKey.src, ...t.schema.indexes.map((i) => i.src).sort()].join(' ')]),
    );
    expect(db.verno).toBe(7);
    expect(Object.keys(schema)).toHaveLength(24);
    expect(schema).toMatchObject({
      kala: 'id *barcode code groupId',
      customer: 'clientUuid code id mobile',
      sale: '++id aslClientUuid clientUuid customerClientUuid customerId noe shiftClientUuid syncStatus tarikh',
      hazine: '++id clientUuid customerClientUuid customerId shiftClientUuid syncStatus tarikh',
      outbox: '++id [status+createdAt] clientUuid createdAt kind status',
      shift: '++id clientUuid closedAt karbarId',
      cardTxn: '++id clientUuid orderRef status',
      ghabz: '++id anbarHavaleId clientUuid syncStatus',
      customerMande: 'customerId',
      meta: 'key',
    });
    db.close();
    await dispose();
  });

  it.each([1, 2, 3, 4, 5, 6])('a database of version %i keeps the records of every store at the latest version', async (from) => {
    const { name, dispose } = makeTestStore();
    const old = new PosDb(name, from);
    await old.open();
    const stores = old.tables.map((t) => t.name);
    for (const table of old.tables) await table.put(RECORD_OF_STORE[table.name]);
    old.close();

    const latest = new PosDb(name);
    await latest.open();
    for (const store of stores) {
      // The items gain the texts of their barcodes, which the barcode index reads.
      const expected = store === 'kala' ? { ...RECORD_OF_STORE[store], barcode: ['6260001', '6260002'] } : RECORD_OF_STORE[store];
      expect(await latest.table(store).toArray(), store).toEqual([expected]);
    }
    for (const added of latest.tables.filter((t) => !stores.includes(t.name))) expect(await added.count(), added.name).toBe(0);
    latest.close();
    await dispose();
  });

  it.each([1, 2, 3, 4, 5, 6])('a database of version %i with data opens at the latest version, read through its indexes', async (from) => {
    const { store, name, dispose } = makeTestStore();
    const old = new PosDb(name, from);
    await old.kala.put(makeKala('1', { code: 'A', barcodes: [{ barcode: '6260001' }, { barcode: '6260002' }] }));
    await old.kala.put(makeKala('2', { code: 'B', barcodes: [{ barcode: '6260002' }] }));
    await old.sale.add(makeSale({ clientUuid: 's1', shiftClientUuid: 'sh1', customerId: 'c1' }));
    await old.sale.add(makeSale({ clientUuid: 's2', shiftClientUuid: 'sh2', customerClientUuid: 'u2' }));
    await old.sale.add(makeSale({ clientUuid: 'r1', noe: 'bargasht', aslClientUuid: 's1', customerId: 'c1' }));
    await old.hazine.add(makeHazine({ clientUuid: 'h1', shiftClientUuid: 'sh1', customerId: 'c1' }));
    await old.outbox.add(makeOutboxRow('faktor', 's1', { createdAt: '2026-01-02T00:00:00.000Z' }));
    await old.outbox.add(makeOutboxRow('faktor', 's0', { createdAt: '2026-01-01T00:00:00.000Z' }));
    await old.counters.put({ name: 'faktor', value: 41 });
    await old.meta.put({ key: DEVICE_META_KEY, value: { serverUrl: 'https://old.example' } as never });
    if (from >= 3) await old.shift.add(makeShift({ karbarId: 'k7' }));
    old.close();

    await store.init();
    expect(await store.getMeta()).toEqual({ serverUrl: 'https://old.example' });
    expect((await store.findKalaByCode('A'))?.id).toBe('1');
    expect((await store.getSaleByClientUuid('s1'))?.clientUuid).toBe('s1');
    expect((await store.listOutbox()).map((r) => r.clientUuid)).toEqual(['s0', 's1']);
    expect(await store.nextCounter('faktor')).toBe(42);
    expect(!!(await store.getOpenShiftForKarbar('k7'))).toBe(from >= 3);
    expect(await store.allGhabz()).toEqual([]);
    expect(await store.allBank()).toEqual([]);
    // Records stored before the indexes existed are found through them.
    expect((await store.salesOfShift('sh1')).map((s) => s.clientUuid)).toEqual(['s1']);
    expect((await store.hazineOfShift('sh1')).map((h) => h.clientUuid)).toEqual(['h1']);
    expect((await store.findKalaByBarcode('6260001'))?.id).toBe('1');
    expect((await store.findKalaByBarcode('6260002'))?.id).toBe('1');
    const party = await store.partyRecords('c1', 'u2');
    expect([party.sales.map((s) => s.clientUuid), party.hazine.map((h) => h.clientUuid)]).toEqual([['s1', 's2', 'r1'], ['h1']]);
    expect((await store.returnsOfSale('s1')).map((s) => s.clientUuid)).toEqual(['r1']);
    await dispose();
  });

  it('a database made at the latest version before the shift indexes were declared gains them on open', async () => {
    const { store, name, dispose } = makeTestStore();
    const latest = POS_DB_VERSIONS.at(-1)!;
    const earlier = [
      ...POS_DB_VERSIONS.slice(0, -1),
      { ...latest, sale: latest['sale'].replace(', shiftClientUuid', ''), hazine: latest['hazine'].replace(', shiftClientUuid', '') },
    ];
    const old = new Dexie(name);
    earlier.forEach((stores, i) => old.version(i + 1).stores(stores));
    await old.table('sale').add(makeSale({ clientUuid: 's1', shiftClientUuid: 'sh1' }));
    old.close();

    // Dexie reports the patch it makes on the console.
    const quiet = [vi.spyOn(console, 'warn'), vi.spyOn(console, 'debug')].map((spy) => spy.mockImplementation(() => {}));
    await store.init();
    expect((await store.salesOfShift('sh1')).map((s) => s.clientUuid)).toEqual(['s1']);
    quiet.forEach((spy) => spy.mockRestore());
    await dispose();
  });

  it('an upgrade from version 6 gives every item of a catalogue of several pages its barcode texts', async () => {
    const { store, name, dispose } = makeTestStore();
    const old = new PosDb(name, 6);
    const count = 4321;
    await old.kala.bulkPut(
      Array.from({ length: count }, (_, i) => makeKala(String(100000 + i), { code: `K${i}`, barcodes: i % 3 ? [{ barcode: `626${i}` }] : [] })),
    );
    old.close();

    await store.init();
    const items = await store.allKala();
    expect(items).toHaveLength(count);
    expect(items.filter((item) => !Array.isArray(item.barcode))).toEqual([]);
    for (const i of [1, 1999, 2000, 2002, 4000, count - 2]) expect((await store.findKalaByBarcode(`626${i}`))?.id).toBe(String(100000 + i));
    expect((await store.findKalaByCode('K0'))?.barcode).toEqual([]);
    await dispose();
  });

  it('init says when an upgrade rewrites the stored records, and only then', async () => {
    const told = async (from: number | null) => {
      const { store, name, dispose } = makeTestStore();
      if (from !== null) {
        const earlier = new PosDb(name, from);
        await earlier.kala.put(makeKala('1', { barcodes: [{ barcode: '6260001' }] }));
        earlier.close();
      }
      let calls = 0;
      await store.init(() => calls++);
      // A second start on the upgraded database has nothing to rewrite.
      store.close();
      let again = 0;
      await store.init(() => again++);
      await dispose();
      return [calls, again];
    };
    expect(await told(null)).toEqual([0, 0]);
    for (const from of [1, 6]) expect(await told(from), `from ${from}`).toEqual([1, 0]);
  });

  it('each later version only adds stores or indexes', () => {
    const seen = new Map<string, string[]>();
    for (const version of POS_DB_VERSIONS) {
      for (const [store, spec] of Object.entries(version)) {
        const parts = spec.split(',').map((p) => p.trim());
        const before = seen.get(store);
        if (before) {
          expect(parts[0]).toBe(before[0]);
          expect(parts).toEqual(expect.arrayContaining(before));
        }
        seen.set(store, parts);
      }
    }
  });
});
