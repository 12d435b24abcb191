// Table orders on a real (in-memory) store: the tabs around a table, a kitchen send that fails
// half-way, and moving an order to another table when the last step fails.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';

import { OperatorSessionService } from '../../../access';
import { POS_PRINTER, type KitchenTicketView } from '../../../print';
import { CartService } from '../../../sale-core';
import { POS_STORE, readCardOrderRefs, type PosStore } from '../../../store';
import { makeCardTxn, makeKala, makeOutboxRow, makeSale, useTestStore } from '../../../store/testing/fixtures';
import { DeviceSessionService } from '../../../sync';
import type { SalePageContext } from '../context';
import { unsettledChargeNote } from './drop-question';
import { SaleTableOrdersModel } from './table-orders';

const KEBAB = makeKala('1', { name: 'چلوکباب کوبیده', groupId: '5' });
const COFFEE = makeKala('2', { name: 'قهوه اسپرسو', groupId: '1' });
const BREAD = makeKala('3', { name: 'نان' });
const table = (id: string, name: string, faal = true) => ({ id, name, salon: '', tartib: Number(id), faal });

describe('SaleTableOrdersModel', () => {
  const store = useTestStore();

  async function setUp(options: { failAt?: string; over?: Partial<PosStore> } = {}) {
    const real = store();
    await real.putIstgah([
      { id: 's1', name: 'آشپزخانه', kalaGroupIds: ['5'] },
      { id: 's2', name: 'بار', kalaGroupIds: ['1'] },
    ]);
    await real.putMiz([table('1', 'میز ۱'), table('2', 'میز ۲'), table('3', 'میز ۳'), table('4', 'میز ۴', false)]);
    const printed: KitchenTicketView[] = [];
    let failAt = options.failAt;
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: POS_STORE, useValue: Object.assign(real, options.over ?? {}) },
        { provide: DeviceSessionService, useValue: { dastgah: signal({ code: 'D1' }) } },
        { provide: OperatorSessionService, useValue: { operator: signal({ name: 'مریم' }) } },
        {
          provide: POS_PRINTER,
          useValue: {
            printKitchenTicket: async (view: KitchenTicketView) => {
              if (view.istgahName === failAt) {
                failAt = undefined;
                throw new Error('paper out');
              }
              printed.push(view);
            },
          },
        },
      ],
    });
    const cart = TestBed.inject(CartService);
    const page = {
      cart,
      kalaList: signal([KEBAB, COFFEE, BREAD]),
      pageError: signal(''),
      submitting: () => false,
      paymentPanel: () => undefined,
      focusBarcode: () => undefined,
      submission: { editing: signal(false), returnMode: signal(false), editClientUuid: signal(null), cancelAsked: () => false },
    } as unknown as SalePageContext;
    const model = TestBed.runInInjectionContext(() => new SaleTableOrdersModel(page));
    await model.tabs.whenLoaded();
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    /** Lets the cart's change reach the order's queue and the queue reach the store. */
    const settle = async (name: string) => {
      TestBed.tick();
      await vi.waitFor(async () => {
        const order = await real.getTableOrderByMiz(name);
        expect(order?.cart.lines.map((l) => l.kalaName)).toEqual(cart.lines().map((l) => l.kalaName));
      });
    };
    return { real, cart, page, model, printed, navigate, settle };
  }

  const names = (lines: readonly { kalaName: string }[] | undefined) => (lines ?? []).map((l) => l.kalaName);

  it('keeps the ordinary cart in its tab while a table is open, and brings it back when the table is left', async () => {
    const { real, cart, model, settle } = await setUp();
    cart.addKala(BREAD, '1', '100');
    await model.loadTableContext('میز ۱', null);
    expect(cart.mizName()).toBe('میز ۱');
    expect(cart.lineCount()).toBe(0);
    cart.addKala(KEBAB, '1', '100');
    await settle('میز ۱');

    await model.loadTableContext(null, 'میز ۱');
    expect(names(cart.lines())).toEqual(['نان']);
    expect(cart.mizName()).toBeNull();
    expect(names((await real.getTableOrderByMiz('میز ۱'))?.cart.lines)).toEqual(['چلوکباب کوبیده']);
    const meta = await real.getMeta();
    expect(meta.cartTabs.map((t) => names(t.cart.lines))).toEqual([['نان']]);
  });

  it('a table opened over an order whose lines a stored sale holds shows only the others; with none it is a free table', async () => {
    const { real, cart, model, settle } = await setUp();
    await model.loadTableContext('میز ۱', null);
    cart.addKala(KEBAB, '1', '100');
    cart.addKala(COFFEE, '1', '100');
    await settle('میز ۱');
    const [kebab, coffee] = cart.lines();
    const line = (l: typeof kebab) => ({ clientUuid: l.clientUuid, kalaId: l.kalaId, teadad: l.teadad, mablaghVahed: l.mablaghVahed, takhfif: '0', darsadeMaliat: '0', aslClientUuid: null });
    const soldWith = async (...lines: (typeof kebab)[]) => {
      const sale = makeSale({ tarikh: new Date().toISOString(), kalaList: lines.map(line) });
      await real.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
    };
    await soldWith(kebab);
    await model.loadTableContext(null, 'میز ۱');
    await model.loadTableContext('میز ۱', null);
    expect(names(cart.lines())).toEqual(['قهوه اسپرسو']);

    await soldWith(coffee);
    await model.loadTableContext(null, 'میز ۱');
    await model.loadTableContext('میز ۱', null);
    expect([cart.lineCount(), cart.mizName()]).toEqual([0, 'میز ۱']);
    await settle('میز ۱');
  });

  it('prints, after a failed ticket, only the station that failed and those after it', async () => {
    const { real, cart, page, model, printed, settle } = await setUp({ failAt: 'بار' });
    await model.loadTableContext('میز ۱', null);
    cart.addKala(KEBAB, '2', '100');
    cart.addKala(COFFEE, '1', '100');
    cart.addKala(BREAD, '1', '100');
    await settle('میز ۱');

    const sending = model.sendToKitchen();
    expect(model.sending()).toBe(true);
    await Promise.all([sending, model.sendToKitchen()]);
    expect(printed.map((t) => t.istgahName)).toEqual(['آشپزخانه']);
    expect(page.pageError()).toBe('چاپ سفارش بار ناموفق بود؛ دوباره ارسال کنید.');
    expect(model.kitchenStatus()).toBe('سفارش برای «آشپزخانه» چاپ شد.');
    const [kebab, coffee, bread] = cart.lines().map((l) => l.clientUuid);
    const stored = await real.getTableOrderByMiz('میز ۱');
    expect(stored?.sentQty).toEqual({ [kebab]: '2.000', [bread]: '1.000' });

    await model.sendToKitchen();
    expect(printed.map((t) => [t.istgahName, t.mizName, ...t.lines.map((l) => `${l.kalaName} ${l.teadad}`)])).toEqual([
      ['آشپزخانه', 'میز ۱', 'چلوکباب کوبیده 2.000'],
      ['بار', 'میز ۱', 'قهوه اسپرسو 1.000'],
    ]);
    expect((await real.getTableOrderByMiz('میز ۱'))?.sentQty).toEqual({ [kebab]: '2.000', [coffee]: '1.000', [bread]: '1.000' });
    // The retry printed the rest: the failure is gone and the bar says so.
    expect([page.pageError(), model.kitchenStatus(), model.sending()]).toEqual(['', 'سفارش برای «بار» چاپ شد.', false]);
    await model.sendToKitchen();
    expect(printed).toHaveLength(2);
    expect(model.kitchenStatus()).toBe('ردیف تازهای برای ارسال به آشپزخانه نیست.');
  });

  it('offers only free active tables, and moves the order, its sent quantities and its card reference', async () => {
    const { real, cart, model, navigate, settle } = await setUp();
    await real.saveTableOrder({
      mizName: 'میز ۳',
      cart: { ...cart.snapshot(), lines: [], mizName: 'میز ۳' },
      status: 'open',
      sentQty: {},
      createdAt: '2026-01-01T00:00:00Z',
      updatedAt: '2026-01-01T00:00:00Z',
    });
    await model.loadTableContext('میز ۲', null);
    cart.addKala(COFFEE, '1', '100');
    await settle('میز ۲');
    await model.loadTableContext('میز ۱', null);
    cart.addKala(KEBAB, '1', '100');
    await settle('میز ۱');
    await model.sendToKitchen();
    await real.setCardOrderRef('miz:میز ۱', 'REF-1');

    model.openTransfer();
    await vi.waitFor(() => expect(model.showTransfer()).toBe(true));
    expect(model.freeTablesForTransfer().map((m) => m.name)).toEqual(['میز ۳']);

    await model.onTransferPick('میز ۳');
    expect(model.activeMizName()).toBe('میز ۳');
    expect(cart.mizName()).toBe('میز ۳');
    expect(await real.getTableOrderByMiz('میز ۱')).toBeUndefined();
    const moved = await real.getTableOrderByMiz('میز ۳');
    expect(names(moved?.cart.lines)).toEqual(['چلوکباب کوبیده']);
    expect(moved?.sentQty).toEqual({ [cart.lines()[0].clientUuid]: '1.000' });
    expect((await real.allTableOrders()).filter((o) => o.mizName === 'میز ۳')).toHaveLength(1);
    expect(readCardOrderRefs(await real.getMeta())).toEqual({ 'miz:میز ۳': 'REF-1' });
    expect(navigate).toHaveBeenCalledWith(['/sale'], { queryParams: { miz: 'میز ۳' }, replaceUrl: true });
  });

  it('leaves the order under the new table when the old record cannot be deleted', async () => {
    const deleteTableOrder = vi.fn(async () => {
      throw new Error('disk full');
    });
    const { real, cart, page, model, settle } = await setUp({ over: { deleteTableOrder } });
    await model.loadTableContext('میز ۱', null);
    cart.addKala(KEBAB, '1', '100');
    await settle('میز ۱');
    const oldId = (await real.getTableOrderByMiz('میز ۱'))!.id;

    await model.onTransferPick('میز ۲');
    expect(deleteTableOrder).toHaveBeenCalledWith(oldId);
    const moved = await real.getTableOrderByMiz('میز ۲');
    expect(names(moved?.cart.lines)).toEqual(['چلوکباب کوبیده']);
    expect(moved?.id).not.toBe(oldId);
    expect(model.activeMizName()).toBe('میز ۲');
    expect(page.pageError()).toContain('میز ۱');
  });

  describe('holding and restoring', () => {
    const heldRows = (real: PosStore) => real.allHeldOrders();

    it('a held cart takes its card reference off the tab, and the restore stores the tab with it before the record goes', async () => {
      const { real, cart, model } = await setUp();
      const tabKey = `tab:${model.tabs.activeTabId()}`;
      cart.addKala(BREAD, '1', '5000');
      await real.setCardOrderRef(tabKey, 'REF-A');
      model.holdOrder();
      await vi.waitFor(async () => expect(await heldRows(real)).toHaveLength(1));
      const [held] = await heldRows(real);
      expect([held.cardOrderRef, names(held.cart.lines)]).toEqual(['REF-A', ['نان']]);
      expect(readCardOrderRefs(await real.getMeta())).toEqual({});
      expect(cart.lineCount()).toBe(0);

      model.restoreHeld(held);
      await vi.waitFor(async () => expect(await heldRows(real)).toHaveLength(0));
      const meta = await real.getMeta();
      expect(meta.cartTabs.map((t) => names(t.cart.lines))).toEqual([['نان']]);
      expect(readCardOrderRefs(meta)).toEqual({ [tabKey]: 'REF-A' });
      expect(names(cart.lines())).toEqual(['نان']);
    });

    it('a restored cart that had no reference leaves the tab without one', async () => {
      const { real, cart, model } = await setUp();
      const tabKey = `tab:${model.tabs.activeTabId()}`;
      await real.saveHeldOrder({ clientUuid: 'h1', label: 'x', cart: { ...cart.snapshot(), lines: [] }, createdAt: '2026-01-01T00:00:00Z' });
      await real.setCardOrderRef(tabKey, 'STALE');
      const [held] = await heldRows(real);
      model.restoreHeld(held);
      await vi.waitFor(async () => expect(await heldRows(real)).toHaveLength(0));
      expect(readCardOrderRefs(await real.getMeta())).toEqual({});
    });

    it('a second hold while the first is written stores one record, and a line added meanwhile stays in the cart', async () => {
      const { real, cart, model } = await setUp();
      cart.addKala(BREAD, '1', '5000');
      let open!: () => void;
      const gate = new Promise<void>((resolve) => (open = resolve));
      const holdCart = real.holdCart.bind(real);
      vi.spyOn(real, 'holdCart').mockImplementation(async (...args) => {
        await gate;
        return holdCart(...args);
      });
      model.holdOrder();
      model.holdOrder();
      await vi.waitFor(() => expect(real.holdCart).toHaveBeenCalledOnce());
      model.holdOrder();
      cart.addKala(KEBAB, '1', '100');
      open();
      await vi.waitFor(async () => expect(await heldRows(real)).toHaveLength(1));
      await vi.waitFor(() => expect(names(cart.lines())).toEqual(['چلوکباب کوبیده']));
      expect(real.holdCart).toHaveBeenCalledOnce();
      expect(names((await heldRows(real))[0].cart.lines)).toEqual(['نان']);
    });

    it('deleting a held cart with a card payment no sale took asks first, naming its amount; one without goes at once', async () => {
      const { real, cart, model } = await setUp();
      const empty = { ...cart.snapshot(), lines: [] };
      await real.saveHeldOrder({ clientUuid: 'paid', label: 'a', cart: empty, createdAt: '2026-01-01T00:00:00Z', cardOrderRef: 'REF-H' });
      await real.saveHeldOrder({ clientUuid: 'plain', label: 'b', cart: empty, createdAt: '2026-01-01T00:00:01Z', cardOrderRef: 'REF-P' });
      await real.saveCardTxn(makeCardTxn({ orderRef: 'REF-H', amount: '300000' }));
      await real.saveCardTxn(makeCardTxn({ orderRef: 'REF-P', amount: '5000', status: 'used', saleClientUuid: 's1' }));
      const held = async (uuid: string) => (await heldRows(real)).find((h) => h.clientUuid === uuid)!;

      model.removeHeld(await held('plain'));
      await vi.waitFor(async () => expect((await heldRows(real)).map((h) => h.clientUuid)).toEqual(['paid']));
      expect(model.dropQuestion()).toBeNull();

      model.removeHeld(await held('paid'));
      await vi.waitFor(() => expect(model.dropQuestion()?.note).toBe(unsettledChargeNote('300000', false, 'حذف')));
      model.dismissDrop();
      expect(model.dropQuestion()).toBeNull();
      expect(await heldRows(real)).toHaveLength(1);

      model.removeHeld(await held('paid'));
      await vi.waitFor(() => expect(model.dropQuestion()).not.toBeNull());
      model.confirmDrop();
      await vi.waitFor(async () => expect(await heldRows(real)).toHaveLength(0));
    });

    it("closing a tab whose cart has a charge in doubt asks first; confirmed, the tab goes with its card reference", async () => {
      const { real, cart, model } = await setUp();
      const first = model.tabs.activeTabId()!;
      cart.addKala(BREAD, '1', '5000');
      model.addTab();
      await vi.waitFor(() => expect(model.tabs.tabs()).toHaveLength(2));
      await real.setCardOrderRef(`tab:${first}`, 'REF-T');
      await real.saveCardTxn(makeCardTxn({ orderRef: 'REF-T', amount: '5000', status: 'uncertain' }));
      const click = { stopPropagation: vi.fn() } as unknown as Event;

      model.closeTab(click, first);
      await vi.waitFor(() => expect(model.dropQuestion()?.note).toBe(unsettledChargeNote('5000', true, 'بستن')));
      expect(model.tabs.tabs()).toHaveLength(2);
      model.confirmDrop();
      await vi.waitFor(() => expect(model.tabs.tabs()).toHaveLength(1));
      await vi.waitFor(async () => expect(readCardOrderRefs(await real.getMeta())).toEqual({}));
    });

    it("on a table the held order takes the table's reference, and restoring it there hands it back", async () => {
      const { real, cart, model, settle } = await setUp();
      await model.loadTableContext('میز ۱', null);
      cart.addKala(KEBAB, '1', '100');
      await settle('میز ۱');
      await real.setCardOrderRef('miz:میز ۱', 'REF-T');
      model.holdOrder();
      await vi.waitFor(async () => expect(await heldRows(real)).toHaveLength(1));
      expect(cart.mizName()).toBe('میز ۱');
      expect((await real.getTableOrderByMiz('میز ۱'))?.cart.lines).toEqual([]);
      expect(readCardOrderRefs(await real.getMeta())).toEqual({});

      model.restoreHeld((await heldRows(real))[0]);
      await vi.waitFor(async () => expect(await heldRows(real)).toHaveLength(0));
      expect(names((await real.getTableOrderByMiz('میز ۱'))?.cart.lines)).toEqual(['چلوکباب کوبیده']);
      expect(readCardOrderRefs(await real.getMeta())).toEqual({ 'miz:میز ۱': 'REF-T' });
    });
  });
});
