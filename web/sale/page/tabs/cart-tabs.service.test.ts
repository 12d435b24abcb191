// Cart tabs over a device record kept in memory, so a restart is a fresh service and cart reading
// what the last one wrote, and the 150 ms write delay runs on fake timers.
import { TestBed } from '@angular/core/testing';

import { CartService } from '../../../sale-core';
import { POS_STORE, type CartTab, type DeviceMeta } from '../../../store';
import { makeKala } from '../../../store/testing/fixtures';
import { CartTabsService } from './cart-tabs.service';

interface Device {
  meta: Partial<DeviceMeta>;
  writes: Partial<DeviceMeta>[];
  /** The stored sales, by local id: their vaziat and the cart lines they hold. */
  sales?: Map<number, { vaziat: string; lines: string[] }>;
  /** Holds every read until called, when set. */
  gate?: Promise<void>;
}

function device(): Device {
  return { meta: {}, writes: [] };
}

async function start(dev: Device) {
  TestBed.resetTestingModule();
  TestBed.configureTestingModule({
    providers: [
      {
        provide: POS_STORE,
        useValue: {
          getMeta: async () => {
            await dev.gate;
            return structuredClone(dev.meta);
          },
          setMeta: async (patch: Partial<DeviceMeta>) => {
            dev.writes.push(structuredClone(patch));
            dev.meta = { ...dev.meta, ...structuredClone(patch) };
            return true;
          },
          getSale: async (id: number) => {
            const sale = dev.sales?.get(id);
            return sale && { id, vaziat: sale.vaziat };
          },
          soldLineUuids: async (uuids: string[], except: number | null = null) =>
            new Set(uuids.filter((u) => [...(dev.sales ?? [])].some(([id, sale]) => id !== except && sale.lines.includes(u)))),
        },
      },
    ],
  });
  const tabs = TestBed.inject(CartTabsService);
  const cart = TestBed.inject(CartService);
  await tabs.whenLoaded();
  TestBed.tick();
  return { tabs, cart };
}

const labels = (tabs: CartTabsService) => tabs.tabs().map((t) => t.label);
const names = (cart: CartService) => cart.lines().map((l) => l.kalaName);
const storedTab = (dev: Device, id: string | null): CartTab | undefined => dev.meta.cartTabs?.find((t) => t.id === id);

describe('CartTabsService', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('stores the first tab about 150 ms after a first start, and nothing while the stored tabs are still being read', async () => {
    const dev = device();
    let open!: () => void;
    dev.gate = new Promise<void>((resolve) => (open = resolve));
    TestBed.configureTestingModule({
      providers: [{ provide: POS_STORE, useValue: { getMeta: async () => (await dev.gate, {}), setMeta: async (p: object) => void dev.writes.push(p) } }],
    });
    const tabs = TestBed.inject(CartTabsService);
    TestBed.inject(CartService).addKala(makeKala('1'), '1', '100');
    TestBed.tick();
    vi.advanceTimersByTime(1000);
    expect(dev.writes).toEqual([]);
    await tabs.addTab();
    expect(dev.writes).toEqual([]);

    open();
    await tabs.whenLoaded();
    TestBed.tick();
    vi.advanceTimersByTime(140);
    expect(dev.writes).toEqual([]);
    vi.advanceTimersByTime(10);
    expect(dev.writes).toHaveLength(1);
    expect(dev.writes[0].cartTabs!.map((t) => [t.label, t.cart.lines.length])).toEqual([['فاکتور ۱', 0]]);
    expect(dev.writes[0].activeCartTabId).toBe(dev.writes[0].cartTabs![0].id);
  });

  it('writes once per quiet spell, and never captures a table order into a tab', async () => {
    const dev = device();
    const { cart } = await start(dev);
    vi.advanceTimersByTime(150);
    dev.writes.length = 0;
    for (const id of ['1', '2', '3']) {
      cart.addKala(makeKala(id), '1', '100');
      TestBed.tick();
      vi.advanceTimersByTime(100);
    }
    expect(dev.writes).toEqual([]);
    vi.advanceTimersByTime(50);
    expect(dev.writes).toHaveLength(1);
    expect(dev.writes[0].cartTabs![0].cart.lines).toHaveLength(3);

    cart.setMiz('میز ۱');
    cart.addKala(makeKala('4'), '1', '100');
    TestBed.tick();
    vi.advanceTimersByTime(1000);
    expect(dev.writes).toHaveLength(1);
  });

  it('adds up to five tabs, closes the active middle one to the one before it, and repeats labels', async () => {
    const dev = device();
    const { tabs, cart } = await start(dev);
    cart.addKala(makeKala('1', { name: 'یک' }), '1', '100');
    await tabs.addTab();
    cart.addKala(makeKala('2', { name: 'دو' }), '1', '100');
    await tabs.addTab();
    cart.addKala(makeKala('3', { name: 'سه' }), '1', '100');
    const [first, middle] = tabs.tabs();

    await tabs.switchTo(middle.id);
    expect(names(cart)).toEqual(['دو']);
    await tabs.closeTab(middle.id);
    expect(tabs.activeTabId()).toBe(first.id);
    expect(names(cart)).toEqual(['یک']);
    expect(labels(tabs)).toEqual(['فاکتور ۱', 'فاکتور ۳']);
    expect(dev.meta.activeCartTabId).toBe(first.id);
    expect(dev.meta.cartTabs!.map((t) => t.cart.lines.map((l) => l.kalaName))).toEqual([['یک'], ['سه']]);

    await tabs.addTab();
    expect(labels(tabs)).toEqual(['فاکتور ۱', 'فاکتور ۳', 'فاکتور ۳']);
    expect(cart.lineCount()).toBe(0);
    await tabs.addTab();
    await tabs.addTab();
    expect(tabs.canAddTab()).toBe(false);
    const before = tabs.tabs();
    await tabs.addTab();
    expect(tabs.tabs()).toBe(before);

    for (const tab of tabs.tabs().slice(1)) await tabs.closeTab(tab.id);
    const only = tabs.tabs()[0];
    await tabs.closeTab(only.id);
    expect(tabs.tabs()).toEqual([only]);
  });

  it('leaves a refused header discount behind on a switch: neither tab comes back with it', async () => {
    const { tabs, cart } = await start(device());
    cart.setHeaderDiscount('500');
    await tabs.addTab();
    cart.refuseHeaderDiscount('«تخفیف کل» از ۱۵ رقم بیشتر است.');
    await tabs.switchTo(tabs.tabs()[0].id);
    expect([cart.headerDiscountRefusal(), cart.takhfif()]).toEqual([null, '500']);
    cart.refuseHeaderDiscount('«تخفیف کل» از ۱۵ رقم بیشتر است.');
    await tabs.switchTo(tabs.tabs()[1].id);
    expect([cart.headerDiscountRefusal(), cart.takhfif()]).toEqual([null, '0']);
  });

  it('loses at most the last 150 ms of typing on a restart, and nothing after a switch', async () => {
    const dev = device();
    let run = await start(dev);
    run.cart.addKala(makeKala('1', { name: 'یک' }), '1', '100');
    TestBed.tick();
    vi.advanceTimersByTime(150);
    run.cart.addKala(makeKala('2', { name: 'دو' }), '1', '100');
    TestBed.tick();
    vi.advanceTimersByTime(100);

    run = await start(dev);
    expect(names(run.cart)).toEqual(['یک']);

    run.cart.addKala(makeKala('3', { name: 'سه' }), '1', '100');
    await run.tabs.addTab();
    const firstId = run.tabs.tabs()[0].id;
    run.cart.addKala(makeKala('4', { name: 'چهار' }), '1', '100');
    await run.tabs.switchTo(firstId);

    run = await start(dev);
    expect(run.tabs.activeTabId()).toBe(firstId);
    expect(names(run.cart)).toEqual(['یک', 'سه']);
    expect(storedTab(dev, run.tabs.tabs()[1].id)!.cart.lines.map((l) => l.kalaName)).toEqual(['چهار']);
  });

  it('keeps the edit mark of the active tab for one read after a restart, and drops it when the tab is cleared', async () => {
    const dev = device();
    let run = await start(dev);
    await run.tabs.setEditingForActive(42);
    run = await start(dev);
    expect(run.tabs.consumePendingEdit()).toBe(42);
    expect(run.tabs.consumePendingEdit()).toBeNull();
    run.cart.clear();
    await run.tabs.clearActive();
    expect(storedTab(dev, run.tabs.activeTabId())!.editingSaleId).toBeNull();
  });

  it.each([
    ['its only line was sold: an empty cart without its edit mark', 'ghatei', ['sold'], [], null],
    ['a line added after the sale is kept', 'ghatei', ['sold', 'new'], ['new'], 42],
    ['the provisional sale it edits holds its lines: kept as they are', 'movaghat', ['sold', 'new'], ['sold', 'new'], 42],
  ])('a tab restored over a stored sale, %s, and stored so at once', async (_name, vaziat, lines, kept, mark) => {
    const dev = device();
    let run = await start(dev);
    for (const id of lines) run.cart.addKala(makeKala(id, { name: id }), '1', '100');
    TestBed.tick();
    await run.tabs.setEditingForActive(42);
    const uuidOf = new Map(run.cart.lines().map((l) => [l.kalaName, l.clientUuid]));
    dev.sales = new Map([[42, { vaziat, lines: [uuidOf.get('sold')!] }]]);
    dev.writes.length = 0;

    run = await start(dev);
    expect([names(run.cart), run.tabs.tabs()[0].editingSaleId]).toEqual([kept, mark]);
    const written = kept.length === lines.length ? [] : [kept];
    expect(dev.writes.map((w) => w.cartTabs![0].cart.lines.map((l) => l.kalaName))).toEqual(written);
  });
});
