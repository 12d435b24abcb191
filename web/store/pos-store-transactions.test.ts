import type { CartSnapshot, CartTab, Ghabz, OutboxRow, Sale } from './document-records';
import { GHABZ_DRAFT_NOT_FOUND, GHABZ_OVER_REMAINING, PosStore, SHIFT_ALREADY_OPEN, type SoldCartWrite } from './pos-store';
import { uuid7 } from './uuid7';
import {
  makeCardTxn,
  makeGhabz,
  makeHavaleBaz,
  makeOutboxRow,
  makePishFaktor,
  makeSale,
  makeShift,
  useTestStore,
} from './testing/fixtures';

const T0 = '2026-01-01T08:00:00.000Z';
const EMPTY_CART: CartSnapshot = { lines: [], customerId: null, customerClientUuid: null, customerLabel: 'مشتری عمومی', mizName: null, takhfif: '0', tozihat: '' };

describe('PosStore transactions', () => {
  const testStore = useTestStore();
  let store: PosStore;
  beforeEach(() => {
    store = testStore();
  });

  /** An outbox id already taken, so that adding a row under it fails inside a transaction. */
  async function takenRowId(): Promise<number> {
    return store.enqueueOutbox(makeOutboxRow('audit', 'occupant'));
  }

  describe('saveSaleWithOutbox', () => {
    it('numbers exit slips D1-1, D1-2 and puts the number on the sale and a copy of the payload', async () => {
      const sale = makeSale();
      const row = makeOutboxRow('faktor', sale.clientUuid, { payload: { a: 1 } });
      const id = await store.saveSaleWithOutbox(sale, row, 'D1');
      expect(sale.shomareGhabzDastgah).toBe('D1-1');
      expect(row.payload).toEqual({ a: 1 });
      expect((await store.getSale(id))?.shomareGhabzDastgah).toBe('D1-1');
      expect((await store.listOutbox())[0].payload).toEqual({ a: 1, shomareGhabzDastgah: 'D1-1' });

      const next = makeSale();
      await store.saveSaleWithOutbox(next, makeOutboxRow('faktor', next.clientUuid), 'D1');
      expect(next.shomareGhabzDastgah).toBe('D1-2');
    });

    it('without a slip code takes no exit-slip number', async () => {
      const sale = makeSale();
      await store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
      expect(sale.shomareGhabzDastgah).toBeUndefined();
      expect(await store.nextCounter('ghabz')).toBe(1);
    });

    it('a failed row stores no sale, no row and leaves the counter unchanged', async () => {
      const taken = await takenRowId();
      const sale = makeSale();
      await expect(
        store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid, { id: taken }), 'D1'),
      ).rejects.toThrow();
      expect(await store.allSales()).toEqual([]);
      expect((await store.listOutbox()).map((r) => r.id)).toEqual([taken]);
      expect(sale.shomareGhabzDastgah).toBeUndefined();
      expect(await store.nextCounter('ghabz')).toBe(1);
    });

    it('sale slip numbers and standalone slip numbers taken at once never collide', async () => {
      const results = await Promise.all(
        Array.from({ length: 10 }, (_, i) => {
          if (i % 2) return store.nextGhabzNumber('D1');
          const sale = makeSale();
          return store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid), 'D1').then(() => sale.shomareGhabzDastgah);
        }),
      );
      expect(new Set(results).size).toBe(10);
    });
  });

  it('counts pending and rejected rows and finds the oldest of them by time, not by id', async () => {
    expect(await store.outboxCounts()).toEqual({ pending: 0, errors: 0, oldestUnsentAt: null });
    const rows: [string, OutboxRow['status']][] = [
      ['2026-01-01T08:00:03.000Z', 'pending'],
      ['2026-01-01T08:00:00.000Z', 'sent'],
      ['2026-01-01T08:00:02.000Z', 'error'],
      ['2026-01-01T08:00:04.000Z', 'pending'],
    ];
    for (const [createdAt, status] of rows) await store.enqueueOutbox(makeOutboxRow('audit', createdAt, { createdAt, status }));
    expect(await store.outboxCounts()).toEqual({ pending: 2, errors: 1, oldestUnsentAt: '2026-01-01T08:00:02.000Z' });
  });

  describe('saveNumberedSaleWithOutbox', () => {
    const numberOf = (n: number) => `D1-${n}`;
    const rowOf = (sale: Sale) => makeOutboxRow('faktor', sale.clientUuid, { payload: { ...sale } });

    it('numbers the sale and its slip inside the transaction and builds the row from the numbered sale', async () => {
      const first = await store.saveNumberedSaleWithOutbox(makeSale({ shomareDastgah: '' }), numberOf, rowOf, 'S');
      const second = await store.saveNumberedSaleWithOutbox(makeSale({ shomareDastgah: '' }), numberOf, rowOf);
      expect([first.shomareDastgah, first.shomareGhabzDastgah, second.shomareDastgah, second.shomareGhabzDastgah]).toEqual([
        'D1-1',
        'S-1',
        'D1-2',
        undefined,
      ]);
      expect(await store.getSale(first.id)).toEqual(first);
      expect((await store.listOutbox())[0].payload).toMatchObject({ shomareDastgah: 'D1-1', shomareGhabzDastgah: 'S-1' });
    });

    it('a failure stores no sale and no row and takes no number', async () => {
      const failing = () => {
        throw new Error('no row');
      };
      await expect(store.saveNumberedSaleWithOutbox(makeSale(), numberOf, failing, 'S')).rejects.toThrow('no row');
      expect(await store.allSales()).toEqual([]);
      expect(await store.listOutbox()).toEqual([]);
      expect([await store.nextCounter('faktor'), await store.nextCounter('ghabz')]).toEqual([1, 1]);
    });
  });

  describe('a sale and the cart it empties, in one transaction', () => {
    const numberOf = (n: number) => `D1-${n}`;
    const rowOf = (sale: Sale) => makeOutboxRow('faktor', sale.clientUuid);
    const sold = (cardTxnClientUuids: string[], mizName: string | null = null): SoldCartWrite => ({
      fate: 'sale',
      cartKey: mizName ? `miz:${mizName}` : 'tab:t1',
      tabId: mizName ? null : 't1',
      emptyCart: EMPTY_CART,
      mizName,
      cardTxnClientUuids,
    });

    /** Two tabs with lines and an edit mark on the first, a table's order, a paid charge and the carts' card references. */
    async function cartsBeforeTheSale() {
      const line = { clientUuid: uuid7(), kalaId: '7', kalaName: 'چای', vahedName: '', teadad: '1.000', mablaghVahed: '100', takhfif: '0', darsadeMaliat: '0', aslClientUuid: null };
      const tab = (id: string): CartTab => ({ id, label: id, cart: { ...EMPTY_CART, lines: [line] }, editingSaleId: id === 't1' ? 4 : null, updatedAt: T0 });
      await store.setMeta({ cartTabs: [tab('t1'), tab('t2')], cardOrderRefs: { 'tab:t1': 'ref-1', 'tab:t2': 'ref-2', 'miz:میز ۱': 'ref-3' } });
      await store.saveTableOrder({ mizName: 'میز ۱', cart: { ...EMPTY_CART, lines: [line], mizName: 'میز ۱' }, status: 'open', sentQty: {}, createdAt: T0, updatedAt: T0 });
      const txn = makeCardTxn({ orderRef: 'ref-1' });
      await store.saveCardTxn(txn);
      return { txn };
    }

    it('stores the sale with its tab emptied, its card attempts used by it and its reference let go', async () => {
      const { txn } = await cartsBeforeTheSale();
      const sale = await store.saveNumberedSaleWithOutbox(makeSale(), numberOf, rowOf, null, undefined, sold([txn.clientUuid]));
      const meta = await store.getMeta();
      expect(meta.cartTabs!.map((t) => [t.id, t.cart.lines.length, t.editingSaleId])).toEqual([['t1', 0, null], ['t2', 1, null]]);
      expect(meta.cardOrderRefs).toEqual({ 'tab:t2': 'ref-2', 'miz:میز ۱': 'ref-3' });
      expect(await store.getCardTxnByClientUuid(txn.clientUuid)).toMatchObject({ status: 'used', saleClientUuid: sale.clientUuid });
      expect((await store.allTableOrders()).length).toBe(1);
    });

    it("a table's sale deletes the table's order and lets the table's reference go", async () => {
      await cartsBeforeTheSale();
      await store.saveNumberedSaleWithOutbox(makeSale(), numberOf, rowOf, null, undefined, sold([], 'میز ۱'));
      expect(await store.allTableOrders()).toEqual([]);
      const meta = await store.getMeta();
      expect([meta.cardOrderRefs, meta.cartTabs!.map((t) => t.cart.lines.length)]).toEqual([{ 'tab:t1': 'ref-1', 'tab:t2': 'ref-2' }, [1, 1]]);
    });

    it('when marking its card attempt fails, stores neither the sale nor anything of its cart', async () => {
      const { txn } = await cartsBeforeTheSale();
      const before = await store.getMeta();
      const put = IDBObjectStore.prototype.put;
      const spy = vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore, ...args) {
        if (this.name === 'cardTxn') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.apply(this, args);
      });
      try {
        await expect(store.saveNumberedSaleWithOutbox(makeSale(), numberOf, rowOf, null, undefined, sold([txn.clientUuid]))).rejects.toThrow();
      } finally {
        spy.mockRestore();
      }
      expect([await store.allSales(), await store.listOutbox(), await store.nextCounter('faktor')]).toEqual([[], [], 1]);
      expect(await store.getMeta()).toEqual(before);
      expect(await store.getCardTxnByClientUuid(txn.clientUuid)).toMatchObject({ status: 'approved', saleClientUuid: null });
    });
  });

  describe('soldLineUuids', () => {
    it('names the lines a stored sale holds, reading the sales from the oldest line on, and leaves out the sale a tab edits', async () => {
      const [old, sold, free] = [uuid7(), uuid7(), uuid7()];
      const lineOf = (clientUuid: string) => ({ clientUuid, kalaId: '7', teadad: '1.000', mablaghVahed: '100', takhfif: '0', darsadeMaliat: '0', aslClientUuid: null });
      const now = new Date().toISOString();
      const edited = await store.saveSaleWithOutbox(makeSale({ tarikh: now, vaziat: 'movaghat', kalaList: [lineOf(old)] }), makeOutboxRow('faktor', 'e'));
      await store.saveSaleWithOutbox(makeSale({ tarikh: now, kalaList: [lineOf(sold)] }), makeOutboxRow('faktor', 's'));
      expect(await store.soldLineUuids([old, sold, free])).toEqual(new Set([old, sold]));
      expect(await store.soldLineUuids([old, sold, free], edited)).toEqual(new Set([sold]));
      expect(await store.soldLineUuids([])).toEqual(new Set());
    });
  });

  describe('updateUnsentSale and deleteUnsentSale', () => {
    async function savedSale(rowFields: Partial<OutboxRow> = {}, saleFields = {}) {
      const sale = makeSale(saleFields);
      const id = await store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid, rowFields));
      return { id, sale };
    }

    it('replaces the sale and resets its row', async () => {
      const { id, sale } = await savedSale({ status: 'error', message: 'رد شد', attempts: 3 });
      const changed = { ...sale, mablaghKol: '5000' };
      expect(await store.updateUnsentSale(id, changed, { mablaghKol: '5000' }, 'D1')).toBe(true);
      expect(await store.getSale(id)).toMatchObject({ id, mablaghKol: '5000', shomareGhabzDastgah: 'D1-1' });
      const [row] = await store.listOutbox();
      expect(row).toMatchObject({ status: 'pending', message: null, attempts: 0, payload: { mablaghKol: '5000', shomareGhabzDastgah: 'D1-1' } });
      expect(row.updatedAt > '2026-01-01T08:00:00.000Z').toBe(true);
    });

    it('keeps an exit-slip number the sale already has', async () => {
      const { id, sale } = await savedSale({}, { shomareGhabzDastgah: 'D1-9' });
      expect(await store.updateUnsentSale(id, { ...sale }, {}, 'D1')).toBe(true);
      expect((await store.getSale(id))?.shomareGhabzDastgah).toBe('D1-9');
      expect(await store.nextCounter('ghabz')).toBe(1);
    });

    it('answers false and changes nothing once the row was sent, or without a row', async () => {
      const { id, sale } = await savedSale({ status: 'sent' });
      expect(await store.updateUnsentSale(id, { ...sale, mablaghKol: '9' }, {}, 'D1')).toBe(false);
      expect((await store.getSale(id))?.mablaghKol).toBe('1000');
      expect((await store.listOutbox())[0].status).toBe('sent');
      expect(await store.nextCounter('ghabz')).toBe(1);

      const orphan = makeSale();
      const orphanId = await store.saveSaleWithOutbox(orphan, makeOutboxRow('audit', orphan.clientUuid));
      expect(await store.updateUnsentSale(orphanId, { ...orphan, mablaghKol: '9' }, {})).toBe(false);
      expect(await store.deleteUnsentSale(id)).toBe(false);
      expect(await store.getSale(id)).toBeDefined();
    });

    it('deletes an unsent sale with its row; an unknown id or a sale without row answers true', async () => {
      const { id } = await savedSale();
      expect(await store.deleteUnsentSale(id)).toBe(true);
      expect(await store.getSale(id)).toBeUndefined();
      expect(await store.listOutbox()).toEqual([]);
      expect(await store.deleteUnsentSale(4242)).toBe(true);

      const lone = makeSale();
      const loneId = await store.saveSaleWithOutbox(lone, makeOutboxRow('audit', lone.clientUuid));
      expect(await store.deleteUnsentSale(loneId)).toBe(true);
      expect(await store.getSale(loneId)).toBeUndefined();
      expect(await store.listOutbox()).toHaveLength(1);
    });
  });

  describe('marketer orders', () => {
    it('saves, updates and deletes an order only while its row is unsent', async () => {
      const order = makePishFaktor();
      const id = await store.savePishFaktorWithOutbox(order, makeOutboxRow('pishFaktor', order.clientUuid));
      expect(await store.updateUnsentPishFaktor(id, { ...order, tozihat: 'نو' }, { tozihat: 'نو' })).toBe(true);
      expect((await store.allPishFaktor())[0]).toMatchObject({ id, tozihat: 'نو' });
      const [row] = await store.listOutbox();
      expect(row.payload).toEqual({ tozihat: 'نو' });

      await store.updateOutbox(row.id!, { status: 'sent' });
      expect(await store.updateUnsentPishFaktor(id, { ...order, tozihat: 'x' }, {})).toBe(false);
      expect(await store.deleteUnsentPishFaktor(id)).toBe(false);
      await store.updateOutbox(row.id!, { status: 'error' });
      expect(await store.deleteUnsentPishFaktor(id)).toBe(true);
      expect(await store.allPishFaktor()).toEqual([]);
      expect(await store.listOutbox()).toEqual([]);
    });

    it('a failed row stores no order', async () => {
      const taken = await takenRowId();
      const order = makePishFaktor();
      await expect(
        store.savePishFaktorWithOutbox(order, makeOutboxRow('pishFaktor', order.clientUuid, { id: taken })),
      ).rejects.toThrow();
      expect(await store.allPishFaktor()).toEqual([]);
    });

    it('applyPishFaktorStatus merges into known orders and adds stubs for the others', async () => {
      const order = makePishFaktor({ clientUuid: 'known', syncStatus: 'error', serverMessage: 'x' });
      await store.savePishFaktorWithOutbox(order, makeOutboxRow('pishFaktor', 'known'));
      await store.applyPishFaktorStatus([
        { clientUuid: 'known', faktorId: 71 as never, shomare: '12', deviceStatus: 'taeedShode', updatedAt: '2026-02-01T00:00:00.000Z' },
        { clientUuid: 'stub', faktorId: '72', status: 1, mablaghKol: '500', updatedAt: '2026-02-02T00:00:00.000Z' },
      ]);
      expect(await store.getPishFaktorByClientUuid('known')).toMatchObject({
        tozihat: '',
        karbarId: 'k1',
        faktorId: '71',
        serverId: '71',
        shomare: '12',
        deviceStatus: 'taeedShode',
        syncStatus: 'sent',
        serverMessage: null,
      });
      expect(await store.getPishFaktorByClientUuid('stub')).toMatchObject({
        karbarId: null,
        customerId: null,
        customerClientUuid: null,
        tarikh: '2026-02-02T00:00:00.000Z',
        createdAt: '2026-02-02T00:00:00.000Z',
        tozihat: '',
        kalaList: [],
        serverId: '72',
        mablaghKol: '500',
        syncStatus: 'sent',
      });
    });
  });

  describe('createGhabzSlip', () => {
    const makeRow = (slip: Ghabz) => makeOutboxRow('ghabz', slip.clientUuid, { payload: { shomareDastgah: slip.shomareDastgah } });

    beforeEach(async () => {
      await store.putHavaleBaz([
        makeHavaleBaz('H1', [
          ['L1', '5'],
          ['L2', 2.5],
        ]),
      ]);
    });

    it.each<[string, [string, string][], string]>([
      ['a line of quantity 0', [['L1', '0']], GHABZ_OVER_REMAINING],
      ['a negative quantity', [['L1', '-1']], GHABZ_OVER_REMAINING],
      ['a quantity that is no number', [['L1', 'abc']], GHABZ_OVER_REMAINING],
      ['a line the draft does not have', [['L9', '1']], GHABZ_OVER_REMAINING],
      ['more than remains', [['L2', '2.501']], GHABZ_OVER_REMAINING],
      ['two lines that together exceed', [['L1', '3'], ['L1', '3']], GHABZ_OVER_REMAINING],
    ])('refuses %s, storing nothing and keeping the counter', async (_case, lines, message) => {
      await expect(store.createGhabzSlip(makeGhabz('H1', lines), 'D1', makeRow)).rejects.toThrow(message);
      expect(await store.allGhabz()).toEqual([]);
      expect(await store.listOutbox()).toEqual([]);
      expect(await store.nextCounter('ghabz')).toBe(1);
    });

    it('refuses a slip for a missing draft', async () => {
      await expect(store.createGhabzSlip(makeGhabz('H9', [['L1', '1']]), 'D1', makeRow)).rejects.toThrow(
        GHABZ_DRAFT_NOT_FOUND,
      );
    });

    it('numbers and stores exactly the remaining quantity, with the row built from the numbered slip', async () => {
      const slip = makeGhabz('H1', [['L1', '5'], ['L2', '2.5']]);
      const numbered = await store.createGhabzSlip(slip, 'D1', makeRow);
      expect(numbered.shomareDastgah).toBe('D1-1');
      expect(numbered.id).toEqual(expect.any(Number));
      expect(slip.shomareDastgah).toBeUndefined();
      expect(await store.allGhabz()).toEqual([numbered]);
      expect((await store.listOutbox())[0].payload).toEqual({ shomareDastgah: 'D1-1' });
    });

    it.each<[string, 'pending' | 'error' | 'sent' | 'dropped', string, boolean]>([
      ['pending', 'pending', '2026-01-01T09:00:00.000Z', false],
      ['error', 'error', '2026-01-01T07:00:00.000Z', false],
      ['sent after the pull', 'sent', '2026-01-01T09:00:00.000Z', false],
      ['sent before the pull', 'sent', '2026-01-01T07:00:00.000Z', true],
      ['dropped', 'dropped', '2026-01-01T09:00:00.000Z', true],
    ])('a first slip that is %s decides whether a second one for the same line fits', async (_c, status, createdAt, fits) => {
      const first = await store.createGhabzSlip(makeGhabz('H1', [['L1', '4']], { createdAt }), 'D1', makeRow);
      await store.updateGhabz(first.id!, { syncStatus: status });
      const second = store.createGhabzSlip(makeGhabz('H1', [['L1', '2']]), 'D1', makeRow);
      if (fits) await expect(second).resolves.toMatchObject({ shomareDastgah: 'D1-2' });
      else await expect(second).rejects.toThrow(GHABZ_OVER_REMAINING);
    });

    it('a failing row builder stores no slip and no row and keeps the counter', async () => {
      await expect(
        store.createGhabzSlip(makeGhabz('H1', [['L1', '1']]), 'D1', () => {
          throw new Error('boom');
        }),
      ).rejects.toThrow('boom');
      expect(await store.allGhabz()).toEqual([]);
      expect(await store.nextCounter('ghabz')).toBe(1);
    });
  });

  describe('shift, cash movement, money document and void', () => {
    it('an open and a close that both wait travel as one row; a close after a sent open adds a row', async () => {
      const shift = makeShift();
      const open = makeOutboxRow('shift', shift.clientUuid, { payload: { closedAt: null }, attempts: 2, status: 'error' });
      const id = await store.saveShiftWithOutbox(shift, open);
      const closeRow = makeOutboxRow('shift', shift.clientUuid, { payload: { closedAt: 'c' }, updatedAt: 'u2' });
      expect(await store.updateShiftWithOutbox(id, { closedAt: 'c' }, closeRow)).toBe(true);
      let rows = await store.listOutbox();
      expect(rows).toHaveLength(1);
      expect(rows[0]).toMatchObject({ payload: { closedAt: 'c' }, status: 'pending', attempts: 2, updatedAt: 'u2' });
      expect(await store.getOpenShiftForKarbar('k1')).toBeUndefined();

      await store.updateOutbox(rows[0].id!, { status: 'sent' });
      await store.updateShiftWithOutbox(id, { closedAt: 'c2' }, closeRow);
      rows = await store.listOutbox();
      expect(rows.map((r) => r.status)).toEqual(['sent', 'pending']);
    });

    it('two openings at once for one operator store one; a closed shift or another operator is no bar', async () => {
      const save = (shift = makeShift()) => store.saveShiftWithOutbox(shift, makeOutboxRow('shift', shift.clientUuid));
      const [first, second] = await Promise.allSettled([save(), save()]);
      expect([first.status, second.status === 'rejected' && (second.reason as Error).message]).toEqual(['fulfilled', SHIFT_ALREADY_OPEN]);
      expect([(await store.allShifts()).length, (await store.listOutbox()).length]).toEqual([1, 1]);
      await save(makeShift({ karbarId: 'k2' }));
      await save(makeShift({ closedAt: 'c' }));
      expect((await store.allShifts()).length).toBe(3);
    });

    it('a failed shift row stores no shift; a close of a missing shift queues nothing', async () => {
      const taken = await takenRowId();
      const shift = makeShift();
      await expect(store.saveShiftWithOutbox(shift, makeOutboxRow('shift', shift.clientUuid, { id: taken }))).rejects.toThrow();
      expect(await store.allShifts()).toEqual([]);
      expect(await store.updateShiftWithOutbox(777, { closedAt: 'c' }, makeOutboxRow('shift', 'x'))).toBe(false);
      expect(await store.listOutbox()).toHaveLength(1);
    });

    it('a void writes the sale fields and its row together, or nothing', async () => {
      const sale = makeSale();
      const id = await store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
      const taken = (await store.listOutbox())[0].id!;
      const patch = { vaziat: 'batel' as const, batelElat: 'اشتباه' };
      await expect(store.voidSaleWithOutbox(id, patch, makeOutboxRow('ebtal', 'e1', { id: taken }))).rejects.toThrow();
      expect((await store.getSale(id))?.vaziat).toBe('ghatei');

      expect(await store.voidSaleWithOutbox(id, patch, makeOutboxRow('ebtal', 'e1'))).toBe(true);
      expect((await store.getSale(id))?.vaziat).toBe('batel');
      expect((await store.listOutbox()).map((r) => r.kind)).toEqual(['faktor', 'ebtal']);
      expect(await store.voidSaleWithOutbox(999, patch, makeOutboxRow('ebtal', 'e2'))).toBe(false);
      expect(await store.listOutbox()).toHaveLength(2);
    });

    it('money documents and cash movements are stored with their row, or not at all', async () => {
      const taken = await takenRowId();
      const movement = {
        clientUuid: 'j1',
        shiftClientUuid: null,
        karbarId: 'k1',
        noe: 'vorood' as const,
        mablagh: '1000',
        elat: 'تنخواه',
        tarikh: 't',
        syncStatus: 'pending' as const,
        serverMessage: null,
        createdAt: 't',
      };
      await expect(store.saveJabejaeiWithOutbox(movement, makeOutboxRow('jabejaei', 'j1', { id: taken }))).rejects.toThrow();
      expect(await store.allJabejaei()).toEqual([]);
      await store.saveJabejaeiWithOutbox(movement, makeOutboxRow('jabejaei', 'j1'));
      expect(await store.allJabejaei()).toHaveLength(1);
      expect(await store.countUnsentOutbox()).toBe(2);
    });
  });
});
