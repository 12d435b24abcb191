import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { CartTabsService } from '../sale/page/tabs';
import { CartService } from '../sale-core';
import { POS_STORE, readCardOrderRefs, type CartSnapshot, type HeldOrder, type Miz, type TableOrder } from '../store';
import { makeKala, useTestStore } from '../store/testing/fixtures';
import { HOLD_FAILED, MizBoard, type MizBoardDeps } from './miz-board';
import { MizPage } from './miz-page';

const miz = (id: string, name: string, fields: Partial<Miz> = {}): Miz => ({ id, name, salon: '', tartib: 1, faal: true, ...fields });
const cartOf = (mizName: string | null, lines: number): CartSnapshot => ({
  lines: Array.from({ length: lines }, (_, i) => ({ clientUuid: `l${i}`, kalaId: '1', kalaName: 'چای', vahedName: 'عدد', teadad: '1', mablaghVahed: '1000', takhfif: '0', darsadeMaliat: '0', aslClientUuid: null })) as CartSnapshot['lines'],
  customerId: null,
  customerClientUuid: null,
  customerLabel: 'مشتری عمومی',
  mizName,
  takhfif: '0',
  tozihat: '',
});
const order = (mizName: string, lines: number): TableOrder => ({ mizName, cart: cartOf(mizName, lines), status: 'open', sentQty: {}, createdAt: '', updatedAt: '' });
const held = (mizName: string | null): HeldOrder => ({ clientUuid: `h-${mizName}`, label: 'x', cart: cartOf(mizName, 1), createdAt: '' });

function boardOf(tables: Miz[], orders: TableOrder[] = [], parked: HeldOrder[] = []) {
  const deps: MizBoardDeps = {
    allMiz: async () => tables,
    allTableOrders: async () => orders,
    refreshHeld: async () => undefined,
    held: () => parked,
    cart: { mizName: () => null, lineCount: () => 0, customerLabel: () => '', snapshot: () => cartOf(null, 0), clear: () => undefined },
    hold: async () => true,
    openSale: () => undefined,
  };
  return new MizBoard(deps);
}

describe('MizBoard', () => {
  it.each([
    ['no order and no parked cart', [], [], 'free'],
    ['an open order with an empty cart', [order('م', 0)], [], 'free'],
    ['an open order with lines', [order('م', 2)], [], 'open'],
    ['an open order and a parked cart', [order('م', 1)], [held('م')], 'open'],
    ['an empty order and a parked cart', [order('م', 0)], [held('م')], 'held'],
    ['only the first order of the table counts', [order('م', 0), order('م', 3)], [], 'free'],
    ['an order and a parked cart of another table', [order('دیگر', 2)], [held('دیگر'), held(null)], 'free'],
  ] as [string, TableOrder[], HeldOrder[], string][])('%s', async (_name, orders, parked, state) => {
    const board = boardOf([miz('1', 'م')], orders, parked);
    await board.load();
    expect(board.stateOf(board.tables()[0])).toBe(state);
  });

  it('takes salons from every table in store order and tiles the chosen salon\'s active tables by order, ties as stored', async () => {
    const board = boardOf([
      miz('1', 'ب', { salon: 'تراس', tartib: 2 }),
      miz('2', 'الف', { salon: '', tartib: 10 }),
      miz('3', 'ج', { salon: 'حیاط', faal: false }),
      miz('4', 'د', { salon: 'تراس', tartib: 2 }),
      miz('5', 'ه', { salon: 'تراس', tartib: '1' as unknown as number }),
      miz('6', 'و', { salon: '', tartib: 9 }),
    ]);
    await board.load();
    expect(board.salons()).toEqual(['تراس', 'حیاط']);
    expect(board.filteredTables().map((m) => m.name)).toEqual(['ه', 'ب', 'د', 'و', 'الف']);
    board.salon.set('تراس');
    expect(board.filteredTables().map((m) => m.name)).toEqual(['ه', 'ب', 'د']);
    board.salon.set('حیاط');
    expect(board.filteredTables()).toEqual([]);
  });
});

describe('MizPage', () => {
  const store = useTestStore();
  let navigate: ReturnType<typeof vi.fn>;

  beforeEach(async () => {
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useFactory: store }] });
    navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    // The app reads its cart tabs at start, long before the tables page opens.
    await TestBed.inject(CartTabsService).whenLoaded();
    await store().putMiz([
      miz('1', 'میز ۱', { tartib: 1 }),
      miz('2', 'تراس 2', { salon: 'تراس', tartib: 2 }),
      miz('3', 'میز قدیمی', { salon: 'زیرزمین', faal: false }),
    ]);
  });
  afterEach(() => TestBed.resetTestingModule());

  async function render() {
    const fixture = TestBed.createComponent(MizPage);
    const root = fixture.nativeElement as HTMLElement;
    const until = (check: () => void) =>
      vi.waitFor(async () => {
        await fixture.whenStable();
        check();
      });
    const text = (el: Element) => el.textContent?.replace(/\s+/g, ' ').trim();
    const tiles = () => [...root.querySelectorAll<HTMLButtonElement>('.tile')];
    const chip = (name: string) => [...root.querySelectorAll<HTMLButtonElement>('.chip')].find((c) => text(c) === name)!;
    const dialog = () => root.querySelector('app-confirm-dialog [role=dialog]');
    return { root, until, tiles, text, chip, dialog };
  }

  const cartWithTwoLines = () => {
    const cart = TestBed.inject(CartService);
    cart.addKala(makeKala('1', { name: 'چای' }));
    cart.addKala(makeKala('2', { name: 'کیک' }));
    return cart;
  };

  it('shows the tiles with their names, salons and states, a chip for a salon of inactive tables only, and nothing in it', async () => {
    await store().saveTableOrder(order('تراس 2', 1));
    const { until, tiles, text, chip, root } = await render();
    await until(() => expect(tiles()).toHaveLength(2));
    expect(tiles().map((t) => [...t.querySelectorAll('.miz-name, .salon, .state-tag')].map(text))).toEqual([
      ['میز ۱', 'سالن اصلی', 'آزاد'],
      ['تراس ۲', 'تراس', 'سفارش باز'],
    ]);
    expect(tiles().map((t) => t.dataset['state'])).toEqual(['free', 'open']);
    expect([...root.querySelectorAll('.chip')].map(text)).toEqual(['همه', 'تراس', 'زیرزمین']);
    chip('زیرزمین').click();
    await until(() => expect(root.querySelector('.empty')?.textContent).toBe('میزی یافت نشد'));
    expect(root.querySelector('.heading-metric strong')?.textContent).toBe('۰');
  });

  it('parks a cart of no table under its label with its card reference, empties it and opens the table by its stored name', async () => {
    const cart = cartWithTwoLines();
    await store().setCardOrderRef(`tab:${TestBed.inject(CartTabsService).activeTabId()}`, 'ref-A');
    const { until, tiles, dialog } = await render();
    await until(() => expect(tiles()).toHaveLength(2));
    tiles()[1].click();
    await until(() => expect(dialog()?.querySelector('h2')?.textContent).toBe('نگهداشتن سبد فعلی؟'));
    expect(navigate).not.toHaveBeenCalled();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await until(() => expect(navigate).toHaveBeenCalledWith(['/sale'], { queryParams: { miz: 'تراس 2' } }));
    const parked = await store().allHeldOrders();
    expect(parked.map((h) => [h.label, h.cart.lines.map((l) => l.kalaName), h.cardOrderRef])).toEqual([
      ['مشتری عمومی — 2 قلم (خودکار)', ['چای', 'کیک'], 'ref-A'],
    ]);
    expect(readCardOrderRefs(await store().getMeta())).toEqual({});
    expect(cart.lineCount()).toBe(0);
    expect(dialog()).toBeNull();
  });

  it.each([
    ['Esc', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a click outside', () => document.querySelector<HTMLElement>('app-confirm-dialog .backdrop')!.click()],
  ])('%s leaves the cart and stays on the page', async (_name, cancel) => {
    const cart = cartWithTwoLines();
    const { until, tiles, dialog, root } = await render();
    document.body.appendChild(root);
    await until(() => expect(tiles()).toHaveLength(2));
    tiles()[0].click();
    await until(() => expect(dialog()).not.toBeNull());
    cancel();
    await until(() => expect(dialog()).toBeNull());
    expect([cart.lineCount(), navigate.mock.calls.length, (await store().allHeldOrders()).length]).toEqual([2, 0, 0]);
    root.remove();
  });

  it('keeps the cart and stays when parking fails', async () => {
    const cart = cartWithTwoLines();
    vi.spyOn(store(), 'holdCart').mockRejectedValue(new Error('disk full'));
    const { until, tiles, root } = await render();
    await until(() => expect(tiles()).toHaveLength(2));
    tiles()[0].click();
    await until(() => expect(root.querySelector('app-confirm-dialog')).not.toBeNull());
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await until(() => expect(root.querySelector('.alert')?.textContent).toBe(HOLD_FAILED));
    expect([cart.lineCount(), navigate.mock.calls.length]).toEqual([2, 0]);
  });

  it('asks nothing for an empty cart or a cart of another table', async () => {
    const { until, tiles, dialog } = await render();
    await until(() => expect(tiles()).toHaveLength(2));
    tiles()[0].click();
    expect(navigate).toHaveBeenLastCalledWith(['/sale'], { queryParams: { miz: 'میز ۱' } });
    const cart = cartWithTwoLines();
    cart.setMiz('تراس 2');
    tiles()[0].click();
    expect(navigate).toHaveBeenCalledTimes(2);
    expect(dialog()).toBeNull();
    expect(cart.lineCount()).toBe(2);
  });
});
