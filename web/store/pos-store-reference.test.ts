import { PosStore } from './pos-store';
import type { HavaleBaz } from './reference-records';
import { makeCustomer, makeHavaleBaz, makeKala, useTestStore } from './testing/fixtures';

describe('PosStore reference data', () => {
  const testStore = useTestStore();
  let store: PosStore;
  beforeEach(() => {
    store = testStore();
  });

  it('stores a page, then deletes its tombstones; a key both stored and tombstoned ends deleted', async () => {
    await store.putKalaGroup([
      { id: '1', name: 'الف' },
      { id: '2', name: 'ب' },
    ]);
    await store.putKalaGroup([
      { id: '3', name: 'ج' },
      { id: '1', name: 'x', deleted: true },
      { id: '3', name: 'ج', deleted: true },
      { id: '99', name: 'unknown', deleted: true },
    ]);
    expect(await store.allKalaGroup()).toEqual([{ id: '2', name: 'ب' }]);
  });

  it('a list made only of tombstones stores nothing', async () => {
    await store.putBank([{ id: '5', name: 'x', deleted: true }]);
    expect(await store.allBank()).toEqual([]);
  });

  it('keeps server ids as text so keys, prune and lookups agree', async () => {
    await store.putKala([makeKala(7 as never, { groupId: 3 as never })]);
    await store.putKarbar([{ id: 12, name: 'علی' } as never]);
    await store.putHavaleBaz([makeHavaleBaz(40 as never, [[41 as never, '2']])]);
    await store.putCustomerMande([{ customerId: 8, mande: 100 } as never]);
    await store.putIstgah([{ id: 1, name: 'آشپزخانه', kalaGroupIds: [3, '4'] } as never]);

    const [kala] = await store.allKala();
    expect([kala.id, kala.groupId]).toEqual(['7', '3']);
    expect((await store.getKarbar(12))?.name).toBe('علی');
    expect((await store.getHavaleBaz('40'))?.kalaList[0].anbarHavaleKalaId).toBe('41');
    expect((await store.getCustomerMande(8))?.mande).toBe(100);
    expect((await store.allIstgah())[0].kalaGroupIds).toEqual(['3', '4']);

    await store.pruneReference('kala', ['7']);
    expect(await store.allKala()).toHaveLength(1);
  });

  it('putKala gives an item without barcodes an empty list; barcode lookup matches exactly', async () => {
    await store.putKala([
      makeKala('1', { barcodes: undefined as never }),
      makeKala('2', { barcodes: [{ barcode: '123' }, { barcode: '6260001' }] }),
      makeKala('3', { barcodes: [{ barcode: '6260001' }] }),
    ]);
    expect((await store.allKala())[0].barcodes).toEqual([]);
    expect((await store.findKalaByBarcode('6260001'))?.id).toBe('2');
    expect(await store.findKalaByBarcode('626000')).toBeUndefined();
    expect(await store.findKalaByBarcode('')).toBeUndefined();
  });

  it('finds items by barcode beyond the first read batch', async () => {
    const items = Array.from({ length: 4500 }, (_, i) => makeKala(String(i).padStart(5, '0')));
    items[4321].barcodes = [{ barcode: 'needle' }];
    await store.putKala(items);
    expect((await store.findKalaByBarcode('needle'))?.id).toBe('04321');
    expect(await store.findKalaByBarcode('hay')).toBeUndefined();
  });

  it('the barcode lookup follows the items as the pull rewrites and removes them', async () => {
    await store.putKala([
      makeKala('1', { barcodes: [{ barcode: 'old' }, { barcode: 'both' }] }),
      makeKala('2', { barcodes: [{ barcode: 'both' }, { barcode: 7 as never }] }),
    ]);
    expect((await store.findKalaByBarcode('both'))?.id).toBe('1');
    await store.putKala([makeKala('1', { barcodes: [{ barcode: 'new' }] })]);
    expect(await store.findKalaByBarcode('old')).toBeUndefined();
    expect((await store.findKalaByBarcode('new'))?.id).toBe('1');
    expect((await store.findKalaByBarcode('both'))?.id).toBe('2');
    // A barcode the server sent as a number is found by its text, as the register reads it.
    expect((await store.findKalaByBarcode('7'))?.id).toBe('2');
    await store.putKala([{ ...makeKala('2'), deleted: true }]);
    expect(await store.findKalaByBarcode('both')).toBeUndefined();
  });

  it('findKalaByCode gives the lowest key among equal codes', async () => {
    await store.putKala([makeKala('b', { code: 'X' }), makeKala('a', { code: 'X' }), makeKala('c', { code: 'Y' })]);
    expect((await store.findKalaByCode('X'))?.id).toBe('a');
    expect(await store.findKalaByCode('Z')).toBeUndefined();
  });

  it('reads items as the register reads them: a number as its text, an unreadable item in no list nor lookup', async () => {
    await store.putKala([
      makeKala('1', { code: 7099 as never, name: 777 as never }),
      makeKala('2', { code: '7100', barcodes: '6260999000001' as never }),
      makeKala('3', { code: '7100', sellPrice: [1000] as never }),
      makeKala('4', { code: '7100' }),
    ]);
    expect((await store.allKala()).map((k) => [k.id, k.code, k.name])).toEqual([
      ['1', '7099', '777'],
      ['4', '7100', makeKala('4').name],
    ]);
    expect((await store.findKalaByCode('7099'))?.name).toBe('777');
    // The lowest readable key among equal codes.
    expect((await store.findKalaByCode('7100'))?.id).toBe('4');
    expect(await store.findKalaByBarcode('6260999000001')).toBeUndefined();
  });

  it('parties are keyed by clientUuid and found by server id', async () => {
    await store.putCustomer([makeCustomer('55'), makeCustomer('local-uuid', { id: null, isLocalOnly: true })]);
    await store.saveLocalCustomer(makeCustomer('local-2', { id: null, name: 'تازه' }));
    expect((await store.getCustomer('55'))?.clientUuid).toBe('55');
    expect((await store.getCustomer(55))?.clientUuid).toBe('55');
    expect((await store.getCustomerByClientUuid('local-uuid'))?.id).toBeNull();
    expect((await store.allCustomer()).map((c) => c.clientUuid)).toEqual(['55', 'local-2', 'local-uuid']);
    expect([(await store.firstCustomers(2)).map((c) => c.clientUuid), (await store.firstCustomers(9)).length]).toEqual([['55', 'local-2'], 3]);
    await store.putCustomer([makeCustomer('local-uuid', { deleted: true })]);
    expect(await store.getCustomerByClientUuid('local-uuid')).toBeUndefined();
  });

  it('putHavaleBaz fills kalaList and pulledAt only when absent', async () => {
    const bare = { id: '1', shomare: '1', customerName: 'x' } as HavaleBaz;
    await store.putHavaleBaz([bare, makeHavaleBaz('2', [], { pulledAt: '2020-01-01T00:00:00.000Z' })]);
    const [one, two] = await store.allHavaleBaz();
    expect(one.kalaList).toEqual([]);
    expect(one.pulledAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(two.pulledAt).toBe('2020-01-01T00:00:00.000Z');
  });

  it('putCustomerMande stores every item with pulledAt, and an empty list writes nothing', async () => {
    expect(await store.putCustomerMande([], { deviceToken: 'other' })).toBe(true);
    await store.putCustomerMande([
      { customerId: '1', mande: '10', updatedAt: 'u' } as never,
      { customerId: '2', mande: '20', updatedAt: 'u', pulledAt: 'p' },
    ]);
    const [a, b] = [await store.getCustomerMande('1'), await store.getCustomerMande('2')];
    expect(a?.pulledAt).toMatch(/Z$/);
    expect(b?.pulledAt).toBe('p');
  });

  it('pruneReference deletes what is not kept, and an empty keep list empties the store', async () => {
    await store.putHesabBanki([
      { id: '1', name: 'a', bankName: 'b', shomareHesab: '1' },
      { id: '2', name: 'a', bankName: 'b', shomareHesab: '2' },
      { id: '10', name: 'a', bankName: 'b', shomareHesab: '3' },
    ]);
    await store.pruneReference('hesabBanki', ['2', 10]);
    expect((await store.allHesabBanki()).map((h) => h.id)).toEqual(['10', '2']);
    await store.pruneReference('hesabBanki', []);
    expect(await store.allHesabBanki()).toEqual([]);
  });

  it('guarded writers and prune write nothing once the device token changed', async () => {
    await store.setMeta({ deviceToken: 'T1' });
    expect(await store.putBank([{ id: '1', name: 'ملی' }], { deviceToken: 'T1' })).toBe(true);
    expect(await store.putBank([{ id: '2', name: 'ملت' }], { deviceToken: 'T0' })).toBe(false);
    expect(await store.pruneReference('bank', [], { deviceToken: 'T0' })).toBe(false);
    expect(await store.putCustomerMande([{ customerId: '1', mande: 1 } as never], { deviceToken: null })).toBe(false);
    await store.clearAll();
    expect(await store.putBank([{ id: '3', name: 'x' }], { deviceToken: 'T1' })).toBe(false);
    expect(await store.allBank()).toEqual([]);
    expect(await store.allCustomer()).toEqual([]);
  });
});
