// Looking codes up: the order of the rules (prefix, scale label, barcode, item code), the rules on
// the quantity, store failures, and codes that arrive while the store is still answering.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { CartService } from '../../sale-core';
import { POS_STORE, type Dastgah, type Kala } from '../../store';
import { makeKala } from '../../store/testing/fixtures';
import { DeviceSessionService } from '../../sync';
import type { SalePageContext } from '../page/context';
import { LOOKUP_LIMIT_MS } from './code-queue';
import { injectProductEntry } from './product-entry';

const shir = makeKala('1', { code: '101', name: 'شیر', barcodes: [{ barcode: '6260100000011' }] as Kala['barcodes'] });
const sib = makeKala('2', { code: '12345', name: 'سیب', vazni: true, vahedName: 'کیلوگرم', sellPrice: '50000' });
/** An item whose code is another item's barcode: the barcode wins. */
const shadow = makeKala('3', { code: '6260100000011', name: 'سایه' });
const kalas = [shir, sib, shadow];

function setup(options: { hold?: boolean; fail?: boolean; submitting?: boolean; listed?: boolean; loading?: boolean } = {}) {
  const held: Array<() => void> = [];
  const answer = async <T>(value: T): Promise<T> => {
    if (options.fail) throw new Error('store down');
    if (options.hold) await new Promise<void>((release) => held.push(release));
    return value;
  };
  const store = {
    findKalaByBarcode: vi.fn((code: string) => answer(kalas.find((k) => k.barcodes.some((b) => b.barcode === code)))),
    findKalaByCode: vi.fn((code: string) => answer(kalas.find((k) => k.code === code))),
  };
  const dastgah = signal<Dastgah | null>({
    id: '1', code: 'P1', name: 'صندوق', tarazuPishvand: '21', tarazuToolCode: 5, tarazuNoe: 'vazn', tarazuAshar: 3,
  } as Dastgah);
  TestBed.configureTestingModule({
    providers: [
      { provide: POS_STORE, useValue: store },
      { provide: DeviceSessionService, useValue: { dastgah } },
    ],
  });
  const cart = new CartService();
  const pageError = signal('');
  const focusBarcode = vi.fn();
  // Unless listed, no catalogue in memory (still loading, or the items were pulled after the page opened): every code goes to the store.
  const kalaList = signal<readonly Kala[]>(options.listed ? kalas : []);
  const page = {
    cart, pageError, kalaList, focusBarcode,
    submitting: () => options.submitting ?? false,
    loading: () => options.loading ?? false,
  } as unknown as SalePageContext;
  const entry = TestBed.runInInjectionContext(() => injectProductEntry(page));
  const lines = () => cart.lines().map((l) => `${l.kalaName} ${l.teadad} ${l.mablaghVahed}`);
  /** Lets every held store read answer, one at a time, until none is left. */
  const releaseAll = async () => {
    for (let i = 0; i < 50; i++) {
      await new Promise((r) => setTimeout(r, 0));
      held.shift()?.();
    }
  };
  return { entry, cart, pageError, focusBarcode, store, lines, releaseAll };
}

describe('product entry', () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, string, string[], string]>([
    ['a barcode, before an item code of the same text', '6260100000011', ['شیر 1.000 1000'], ''],
    ['an item code', '101', ['شیر 1.000 1000'], ''],
    ['a quantity prefix', '3*101', ['شیر 3.000 1000'], ''],
    ['a point for an item sold whole: added with 1', '2.5*101', ['شیر 1.000 1000'], 'این کالا به تعداد صحیح فروخته میشود.'],
    ['a weighed item with a prefix skips the keypad', '2.5*12345', ['سیب 2.500 50000'], ''],
    ['a scale label', '2112345012349', ['سیب 1.234 50000'], ''],
    ['a prefix turns a scale label into a plain code', '3*2112345012349', [], 'کالا با این بارکد یا کد پیدا نشد.'],
    ['a zero quantity adds nothing', '0*101', [], 'تعداد باید مثبت باشد.'],
    ['a zero weight adds nothing', '2112345000009', [], 'تعداد باید مثبت باشد.'],
    ['a prefix without a code', '2*  ', [], 'کد کالا را پس از «*» وارد کنید.'],
    ['an unknown code', '999', [], 'کالا با این بارکد یا کد پیدا نشد.'],
  ])('%s', async (_name, text, expected, error) => {
    for (const listed of [false, true]) {
      const { entry, lines, pageError, focusBarcode } = setup({ listed });
      await entry.onBarcode(text);
      expect(lines()).toEqual(expected);
      expect(pageError()).toBe(error);
      expect(entry.pendingVazniKala()).toBeNull();
      expect(focusBarcode).toHaveBeenCalled();
      TestBed.resetTestingModule();
    }
  });

  it('a weighed item without a quantity waits for the keypad, which adds or drops it', async () => {
    const { entry, lines } = setup();
    await entry.onBarcode('12345');
    expect(entry.pendingVazniKala()?.name).toBe('سیب');
    expect(lines()).toEqual([]);
    entry.onVazniKeypadSubmit('0.750');
    expect(lines()).toEqual(['سیب 0.750 50000']);
    expect(entry.pendingVazniKala()).toBeNull();
    entry.addPicked(sib, null);
    entry.cancelPendingVazni();
    expect(entry.pendingVazniKala()).toBeNull();
    expect(lines()).toEqual(['سیب 0.750 50000']);
  });

  it('a pick while the page still reads its kept cart waits with the codes for that cart', async () => {
    const { entry, lines, focusBarcode } = setup({ listed: true, loading: true });
    const release = await entry.holdCodes();
    entry.addPicked(shir, '2');
    await new Promise((r) => setTimeout(r, 0));
    expect(lines()).toEqual([]);
    release();
    await vi.waitFor(() => expect(lines()).toEqual(['شیر 2.000 1000']));
    expect(focusBarcode).toHaveBeenCalled();
  });

  it('weighed items looked up while the keypad is open each get their keypad, in order', async () => {
    const { entry, lines, releaseAll } = setup({ hold: true });
    const codes = [entry.onBarcode('12345'), entry.onBarcode('101'), entry.onBarcode('12345')];
    await releaseAll();
    await Promise.all(codes);
    const first = entry.pendingVazniKala();
    expect(first?.name).toBe('سیب');
    expect(lines()).toEqual(['شیر 1.000 1000']);
    entry.onVazniKeypadSubmit('0.750');
    const second = entry.pendingVazniKala();
    expect(second?.name).toBe('سیب');
    expect(second).not.toBe(first);
    const scanned = entry.scanToCart('12345');
    await releaseAll();
    expect(await scanned).toEqual({ ok: true, message: '«سیب» وزنی است؛ مقدار را وارد کنید.', close: true });
    entry.cancelPendingVazni();
    entry.onVazniKeypadSubmit('1.200');
    expect(entry.pendingVazniKala()).toBeNull();
    expect(lines()).toEqual(['شیر 1.000 1000', 'سیب 0.750 50000', 'سیب 1.200 50000']);
  });

  it('a store failure says so and keeps the cart', async () => {
    const { entry, lines, pageError, focusBarcode } = setup({ fail: true });
    await entry.onBarcode('101');
    expect(pageError()).toBe('خواندن کالا ناموفق بود؛ دوباره تلاش کنید.');
    expect(lines()).toEqual([]);
    expect(entry.barcodeResolving()).toBe(false);
    expect(focusBarcode).toHaveBeenCalled();
  });

  it('a code whose lookup does not answer in time is reported not found with its code, the codes after it go on, and its late answer adds nothing', async () => {
    vi.useFakeTimers();
    const { entry, lines, pageError, store } = setup();
    const shown = vi.spyOn(pageError, 'set');
    const late: Array<(kala: Kala | undefined) => void> = [];
    store.findKalaByBarcode.mockImplementationOnce(() => new Promise((resolve) => late.push(resolve)));
    store.findKalaByBarcode.mockImplementationOnce(() => new Promise((resolve) => late.push(resolve)));
    const stuck = entry.onBarcode('101');
    const next = entry.onBarcode('2*12345');
    await vi.advanceTimersByTimeAsync(LOOKUP_LIMIT_MS - 1);
    expect([lines(), entry.barcodeResolving()]).toEqual([[], true]);
    await vi.advanceTimersByTimeAsync(1);
    await stuck;
    expect(shown).toHaveBeenCalledWith('کالا با بارکد یا کد «101» پیدا نشد.');
    await vi.waitFor(() => expect(late).toHaveLength(2));
    late[1](undefined);
    await next;
    expect([lines(), entry.barcodeResolving()]).toEqual([['سیب 2.000 50000'], false]);

    late[0](shir);
    await vi.advanceTimersByTimeAsync(0);
    expect(lines()).toEqual(['سیب 2.000 50000']);

    store.findKalaByBarcode.mockImplementationOnce(() => new Promise(() => {}));
    const scanned = entry.scanToCart('6260100000011');
    await vi.advanceTimersByTimeAsync(LOOKUP_LIMIT_MS);
    expect(await scanned).toEqual({ ok: false, message: 'کالا با بارکد یا کد «6260100000011» پیدا نشد.' });
  });

  it('codes sent in one tick while the store is slow give their lines in order', async () => {
    const { entry, lines, releaseAll } = setup({ hold: true });
    const first = entry.onBarcode('101');
    const second = entry.onBarcode('2*12345');
    expect(entry.barcodeResolving()).toBe(true);
    await releaseAll();
    await Promise.all([first, second]);
    expect(lines()).toEqual(['شیر 1.000 1000', 'سیب 2.000 50000']);
    expect(entry.barcodeResolving()).toBe(false);
  });

  it('scanToCart reports its own code, not the one queued before it', async () => {
    const { entry, releaseAll } = setup({ hold: true });
    const typed = entry.onBarcode('101');
    const scanned = entry.scanToCart('2*12345');
    const missed = entry.scanToCart('999');
    const repeat = entry.scanToCart('101');
    const weighed = entry.scanToCart('12345');
    await releaseAll();
    await typed;
    expect(await scanned).toEqual({ ok: true, message: 'سیب · تعداد ۲' });
    expect(await missed).toEqual({ ok: false, message: 'کالا با این بارکد یا کد پیدا نشد.' });
    expect(await repeat).toEqual({ ok: true, message: 'شیر · تعداد ۲' });
    expect(await weighed).toEqual({ ok: true, message: '«سیب» وزنی است؛ مقدار را وارد کنید.', close: true });
  });

  it('a code scanned while a sale is stored waits for it and goes into the next cart; a pick is refused', async () => {
    const { entry, lines, store, cart } = setup({ submitting: true });
    const release = await entry.holdCodes();
    const scanned = entry.onBarcode('101');
    entry.addPicked(shir, '2');
    await new Promise((r) => setTimeout(r, 0));
    expect([lines(), store.findKalaByBarcode.mock.calls.length]).toEqual([[], 0]);
    cart.clear();
    release();
    await scanned;
    expect(lines()).toEqual(['شیر 1.000 1000']);
  });
});
