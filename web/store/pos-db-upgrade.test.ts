import Dexie from 'dexie';

import { DEVICE_META_KEY } from './device-meta';
import { POS_DB_VERSIONS, PosDb } from './pos-db';
import { makeHazine, makeKala, makeOutboxRow, makeSale, makeShift, makeTestStore } from './testing/fixtures';

describe('database schema versions', () => {
  it('declares 24 stores with their keys and indexes', async () => {
    const { name, dispose } = makeTestStore();
    const db = new PosDb(name);
    await db.open();
    const schema = Object.fromEntries(
      db.tables.map((t) => [t.name, [t.schema.primKey.src, ...t.schema.indexes.map((i) => i.src).sort()].join(' ')]),
    );
    expect(db.verno).toBe(6);
    expect(Object.keys(schema)).toHaveLength(24);
    expect(schema).toMatchObject({
      kala: 'id code groupId',
      customer: 'clientUuid code id mobile',
      sale: '++id clientUuid customerClientUuid noe shiftClientUuid syncStatus tarikh',
      hazine: '++id clientUuid customerClientUuid shiftClientUuid syncStatus tarikh',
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

  it.each([1, 2, 3, 4, 5])('a database of version %i with data opens at the latest version intact', async (from) => {
    const { store, name, dispose } = makeTestStore();
    const old = new PosDb(name, from);
    await old.kala.put(makeKala('1', { code: 'A' }));
    await old.sale.add(makeSale({ clientUuid: 's1', shiftClientUuid: 'sh1' }));
    await old.sale.add(makeSale({ clientUuid: 's2', shiftClientUuid: 'sh2' }));
    await old.hazine.add(makeHazine({ clientUuid: 'h1', shiftClientUuid: 'sh1' }));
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
    // Records stored before the shift index existed are found through it.
    expect((await store.salesOfShift('sh1')).map((s) => s.clientUuid)).toEqual(['s1']);
    expect((await store.hazineOfShift('sh1')).map((h) => h.clientUuid)).toEqual(['h1']);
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
