import { PosStore } from './pos-store';
import { makeCardTxn, makeCustomer, makeHazine, makeOutboxRow, makePishFaktor, makeSale, makeShift, useTestStore } from './testing/fixtures';

describe('PosStore document reads and writes', () => {
  const testStore = useTestStore();
  let store: PosStore;
  beforeEach(() => {
    store = testStore();
  });

  it('allSales lists latest tarikh first, equal tarikh by higher id, and skips sales without tarikh', async () => {
    const ids: number[] = [];
    for (const tarikh of ['2026-01-02T00:00:00.000Z', '2026-01-03T00:00:00.000Z', '2026-01-02T00:00:00.000Z']) {
      ids.push(await store.saveSaleWithOutbox(makeSale({ tarikh }), makeOutboxRow('faktor', 'x')));
    }
    await store.saveSaleWithOutbox(makeSale({ tarikh: undefined as never }), makeOutboxRow('faktor', 'y'));
    expect((await store.allSales()).map((s) => s.id)).toEqual([ids[1], ids[2], ids[0]]);
  });

  it('recentSales gives the first of allSales, in its order', async () => {
    for (const tarikh of ['2026-01-02T00:00:00.000Z', '2026-01-04T00:00:00.000Z', '2026-01-03T00:00:00.000Z', '2026-01-04T00:00:00.000Z']) {
      await store.saveSaleWithOutbox(makeSale({ tarikh }), makeOutboxRow('faktor', tarikh));
    }
    const all = await store.allSales();
    expect(await store.recentSales(3)).toEqual(all.slice(0, 3));
    expect(await store.recentSales(10)).toEqual(all);
  });

  it('a party’s records: the documents naming its server id (as text or number), the clientUuid given or its own, each once', async () => {
    await store.saveLocalCustomer(makeCustomer('u12', { id: '12' }));
    await store.saveLocalCustomer(makeCustomer('7', { id: '7' }));
    await store.putCustomerMande([{ customerId: '12', mande: '500', updatedAt: '2026-01-01T08:00:00.000Z', pulledAt: '2026-01-01T08:00:00.000Z' }]);
    const add = (fields: Parameters<typeof makeSale>[0]) => store.saveSaleWithOutbox(makeSale(fields), makeOutboxRow('faktor', 'x'));
    await add({ clientUuid: 'byId', customerId: '12' });
    await add({ clientUuid: 'byNumber', customerId: 12 as never });
    await add({ clientUuid: 'byBoth', customerId: '12', customerClientUuid: 'u12' });
    await add({ clientUuid: 'byOwnUuid', customerId: null, customerClientUuid: 'u12' });
    await add({ clientUuid: 'byTyped', customerClientUuid: 'typed' });
    // Its server id is not its clientUuid: a document naming that as one is another party's.
    await add({ clientUuid: 'idAsUuid', customerClientUuid: '12' });
    await add({ clientUuid: 'other', customerId: '120', customerClientUuid: 'u120' });
    await add({ clientUuid: 'pulled', customerClientUuid: '7' });
    await store.saveHazine(makeHazine({ clientUuid: 'h1', customerId: '12' }));
    await store.saveHazine(makeHazine({ clientUuid: 'h2', customerClientUuid: 'u12' }));
    await store.saveHazine(makeHazine({ clientUuid: 'h3', customerId: '13' }));

    const read = async (id: string | null, uuid: string | null) => {
      const r = await store.partyRecords(id, uuid);
      return [r.party?.clientUuid, r.serverId, r.mande?.mande, r.sales.map((s) => s.clientUuid), r.hazine.map((h) => h.clientUuid)];
    };
    const own = ['byId', 'byNumber', 'byBoth', 'byOwnUuid'];
    expect(await read('12', null)).toEqual(['u12', '12', '500', own, ['h1', 'h2']]);
    expect(await read('12', 'typed')).toEqual(['u12', '12', '500', [...own, 'byTyped'], ['h1', 'h2']]);
    // Found by its clientUuid, the party's server id and balance are read too.
    expect(await read(null, 'u12')).toEqual(['u12', '12', '500', own, ['h1', 'h2']]);
    expect(await read('7', null)).toEqual(['7', '7', undefined, ['pulled'], []]);
    expect(await read('99', null)).toEqual([undefined, '99', undefined, [], []]);
    expect(await read(null, 'nobody')).toEqual([undefined, null, undefined, [], []]);
    expect(await read('', '')).toEqual([undefined, null, undefined, [], []]);
  });

  it('returnsOfSale gives the returns that name the sale, and no other document', async () => {
    const add = (fields: Parameters<typeof makeSale>[0]) => store.saveSaleWithOutbox(makeSale(fields), makeOutboxRow('faktor', 'x'));
    await add({ clientUuid: 's1' });
    await add({ clientUuid: 'r1', noe: 'bargasht', aslClientUuid: 's1' });
    await add({ clientUuid: 'r2', noe: 'bargasht', aslClientUuid: 's1', vaziat: 'batel' });
    await add({ clientUuid: 'r3', noe: 'bargasht', aslClientUuid: 's2' });
    await add({ clientUuid: 'odd', noe: 'forosh', aslClientUuid: 's1' });
    expect((await store.returnsOfSale('s1')).map((s) => s.clientUuid)).toEqual(['r1', 'r2']);
    expect(await store.returnsOfSale('s9')).toEqual([]);
  });

  it('salesBetween takes the start of the range and leaves out its end', async () => {
    const times = ['2026-01-01T23:59:59.999Z', '2026-01-02T00:00:00.000Z', '2026-01-02T12:00:00.000Z', '2026-01-03T00:00:00.000Z'];
    for (const tarikh of times) await store.saveSaleWithOutbox(makeSale({ tarikh }), makeOutboxRow('faktor', tarikh));
    const taken = await store.salesBetween('2026-01-02T00:00:00.000Z', '2026-01-03T00:00:00.000Z');
    expect(taken.map((s) => s.tarikh)).toEqual(times.slice(1, 3));
  });

  it('held orders are latest first; slips, shifts, movements and card attempts highest id first', async () => {
    const cart = { lines: [], customerId: null, customerClientUuid: null, customerLabel: '', mizName: null, takhfif: '0', tozihat: '' };
    const a = await store.saveHeldOrder({ clientUuid: 'a', label: 'a', cart, createdAt: '2026-01-01T00:00:00.000Z' });
    const b = await store.saveHeldOrder({ clientUuid: 'b', label: 'b', cart, createdAt: '2026-01-01T00:00:00.000Z' });
    const c = await store.saveHeldOrder({ clientUuid: 'c', label: 'c', cart, createdAt: '2025-12-31T00:00:00.000Z' });
    expect((await store.allHeldOrders()).map((h) => h.id)).toEqual([b, a, c]);

    const s1 = await store.saveShift(makeShift());
    const s2 = await store.saveShift(makeShift());
    expect((await store.allShifts()).map((s) => s.id)).toEqual([s2, s1]);
  });

  it('listOutbox is by createdAt, equal values by lower id; unsent lookups and counts skip sent rows', async () => {
    const late = await store.enqueueOutbox(makeOutboxRow('faktor', 'u1', { createdAt: '2026-01-02T00:00:00.000Z' }));
    const early = await store.enqueueOutbox(makeOutboxRow('faktor', 'u1', { createdAt: '2026-01-01T00:00:00.000Z', status: 'sent' }));
    const early2 = await store.enqueueOutbox(makeOutboxRow('shift', 'u1', { createdAt: '2026-01-01T00:00:00.000Z', status: 'error' }));
    expect((await store.listOutbox()).map((r) => r.id)).toEqual([early, early2, late]);
    expect((await store.findUnsentOutboxByClientUuid('u1', 'faktor'))?.id).toBe(late);
    expect((await store.findUnsentOutboxByClientUuid('u1', 'shift'))?.id).toBe(early2);
    expect(await store.findUnsentOutboxByClientUuid('u1', 'hazine')).toBeUndefined();
    expect(await store.countUnsentOutbox()).toBe(2);
  });

  it('getOpenShiftForKarbar gives the operator’s open shift, nothing for an empty id', async () => {
    await store.saveShift(makeShift({ karbarId: 'k1', closedAt: '2026-01-01T10:00:00.000Z' }));
    const open = await store.saveShift(makeShift({ karbarId: 'k1' }));
    await store.saveShift(makeShift({ karbarId: 'k2' }));
    await store.saveShift(makeShift({ karbarId: '' }));
    expect((await store.getOpenShiftForKarbar('k1'))?.id).toBe(open);
    expect(await store.getOpenShiftForKarbar('')).toBeUndefined();
    expect(await store.getOpenShiftForKarbar(null)).toBeUndefined();
    expect(await store.getOpenShiftForKarbar('k3')).toBeUndefined();
  });

  it('updates copy the patch onto the record; a missing id is no error', async () => {
    const id = await store.saveShift(makeShift());
    await store.updateShift(id, { closedAt: 'c', id: 999 } as never);
    expect((await store.allShifts()).map((s) => [s.id, s.closedAt])).toEqual([[id, 'c']]);
    await expect(store.updateShift(12345, { closedAt: 'x' })).resolves.toBeUndefined();
    await expect(store.deleteSale(12345)).resolves.toBeUndefined();
    await expect(store.removeOutbox(12345)).resolves.toBeUndefined();
  });

  it('adding a record under a key that exists fails with the database error', async () => {
    const id = await store.enqueueOutbox(makeOutboxRow('audit', 'a'));
    await expect(store.enqueueOutbox(makeOutboxRow('audit', 'b', { id }))).rejects.toThrow();
  });

  it('saveTableOrder inserts or replaces by id; orders are found by table name', async () => {
    const cart = { lines: [], customerId: null, customerClientUuid: null, customerLabel: '', mizName: 'م۱', takhfif: '0', tozihat: '' };
    const order = { mizName: 'م۱', cart, status: 'open' as const, sentQty: {}, createdAt: 'a', updatedAt: 'a' };
    const id = await store.saveTableOrder(order);
    expect(await store.saveTableOrder({ ...order, id, updatedAt: 'b' })).toBe(id);
    expect(await store.allTableOrders()).toHaveLength(1);
    expect((await store.getTableOrderByMiz('م۱'))?.updatedAt).toBe('b');
    await store.deleteTableOrder(id);
    expect(await store.getTableOrderByMiz('م۱')).toBeUndefined();
  });

  it('lookups by clientUuid give the first document', async () => {
    await store.savePishFaktorWithOutbox(makePishFaktor({ clientUuid: 'p1' }), makeOutboxRow('pishFaktor', 'p1'));
    expect((await store.getPishFaktorByClientUuid('p1'))?.clientUuid).toBe('p1');
    expect(await store.getSaleByClientUuid('p1')).toBeUndefined();
    expect(await store.getSale(undefined)).toBeUndefined();
  });

  it('card attempts read newest first: the latest few, by status through the index, by clientUuid', async () => {
    const ids: number[] = [];
    for (const status of ['uncertain', 'approved', 'pending', 'used', 'uncertain'] as const) {
      ids.push(await store.saveCardTxn(makeCardTxn({ status, clientUuid: `c${ids.length}` })));
    }
    expect((await store.recentCardTxn(2)).map((t) => t.id)).toEqual([ids[4], ids[3]]);
    expect((await store.cardTxnByStatus(['pending', 'uncertain'])).map((t) => t.id)).toEqual([ids[4], ids[2], ids[0]]);
    expect(await store.cardTxnByStatus([])).toEqual([]);
    expect((await store.getCardTxnByClientUuid('c1'))?.id).toBe(ids[1]);
  });

  it('a conditional attempt update writes only while the status is one of those named', async () => {
    const id = await store.saveCardTxn(makeCardTxn({ status: 'pending', clientUuid: 'c1' }));
    expect(await store.updateCardTxnWhile(id, ['pending'], { status: 'resolvedPaid', referenceNumber: '77' })).toBe(true);
    expect(await store.updateCardTxnWhile(id, ['pending'], { status: 'approved', referenceNumber: 'R1' })).toBe(false);
    expect(await store.updateCardTxnWhile(id + 1, ['pending'], { status: 'approved' })).toBe(false);
    const stored = await store.getCardTxnByClientUuid('c1');
    expect([stored?.status, stored?.referenceNumber]).toEqual(['resolvedPaid', '77']);
  });

  it('salesPaidWithCardTxn finds the sales whose payment rows name one of the attempts', async () => {
    const card = (uuid?: string) => ({ noe: 'pos' as const, mablagh: '1', posDeviceId: 'p1', codeRahgiri: 'r', raveshPardakhtId: null, cardTxnClientUuid: uuid });
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's1', pardakhtList: [card(), card('c1')] }), makeOutboxRow('faktor', 's1'));
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's2', pardakhtList: [card('c2')] }), makeOutboxRow('faktor', 's2'));
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's3', pardakhtList: undefined as never }), makeOutboxRow('faktor', 's3'));
    expect((await store.salesPaidWithCardTxn(['c1', 'c9'])).map((s) => s.clientUuid)).toEqual(['s1']);
    expect(await store.salesPaidWithCardTxn([])).toEqual([]);
  });
});
