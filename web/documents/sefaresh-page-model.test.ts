import { describe, expect, it, vi } from 'vitest';

import { CartService } from '../sale-core';
import type { Dastgah, Kala, Karbar, PishFaktor } from '../store';
import { makePishFaktor } from '../store/testing/fixtures';
import { SefareshPageModel, type SefareshPageDeps } from './sefaresh-page-model';
import {
  ALREADY_SENT_EDIT,
  CUSTOMER_REQUIRED,
  DISCOUNT_INVALID,
  canModify,
  orderBadge,
  orderStateLabel,
  OVER_CAP_REFUSED,
  PRICE_REQUIRED,
  SAVE_FAILED,
} from './sefaresh-order';

const kala = (fields: Partial<Kala> = {}): Kala =>
  ({ id: '7', code: 'K7', name: 'چای', vahedName: 'بسته', sellPrice: '1000', darsadeMaliat: 9, vazni: false, ...fields }) as Kala;

function setUp(options: { cap?: number | null; approve?: boolean; update?: boolean; enqueueFails?: boolean } = {}) {
  const cart = new CartService();
  const written: PishFaktor[] = [];
  const deps: SefareshPageDeps = {
    allKala: async () => [kala()],
    allCustomer: async () => [],
    allPishFaktor: async () => written,
    findKalaByBarcode: async (text) => (text === '123' ? kala() : undefined),
    findKalaByCode: async (code) => (code === 'K7' ? kala() : undefined),
    dastgah: () => ({ customerId: 100 }) as unknown as Dastgah,
    operator: () => ({ id: '5', saghfTakhfifDarsad: options.cap ?? null }) as unknown as Karbar,
    requireApproval: vi.fn(async () => (options.approve ? { id: '9' } : null)),
    audit: vi.fn(async () => undefined),
    enqueuePishFaktor: vi.fn(async (order: PishFaktor) => {
      if (options.enqueueFails) throw new Error('disk full');
      written.push(order);
      return written.length;
    }),
    exclusive: vi.fn((task) => task()),
    updateUnsentPishFaktor: vi.fn(async (_id: number, order: PishFaktor) => {
      if (options.update === false) return false;
      written.push(order);
      return true;
    }),
    deleteUnsentPishFaktor: vi.fn(async () => true),
    refreshCounts: vi.fn(async () => undefined),
    pushNow: vi.fn(async () => undefined),
    createLocalCustomer: vi.fn(async () => { throw new Error('unused'); }),
    print: vi.fn(async () => undefined),
    uuid: () => 'u-1',
    now: () => new Date('2026-01-02T03:04:05Z'),
  };
  const model = new SefareshPageModel(cart, deps);
  return { cart, model, deps, written };
}

describe('saving an order', () => {
  const cases: {
    name: string;
    party: [string | null, string | null];
    line: { teadad: string; price: string; takhfif: string };
    cap?: number | null;
    approve?: boolean;
    error: string;
    asks: boolean;
  }[] = [
    { name: 'the default party given as text', party: ['100', null], line: { teadad: '1', price: '1000', takhfif: '0' }, error: CUSTOMER_REQUIRED, asks: false },
    { name: 'the default party picked from the list', party: ['100', '100'], line: { teadad: '1', price: '1000', takhfif: '0' }, error: CUSTOMER_REQUIRED, asks: false },
    { name: 'no party', party: [null, null], line: { teadad: '1', price: '1000', takhfif: '0' }, error: CUSTOMER_REQUIRED, asks: false },
    { name: 'a party made on the device', party: [null, 'c-local'], line: { teadad: '1', price: '1000', takhfif: '0' }, error: '', asks: false },
    { name: 'price 0', party: ['200', null], line: { teadad: '1', price: '0', takhfif: '0' }, error: PRICE_REQUIRED, asks: false },
    { name: 'a discount equal to the gross of 1.5', party: ['200', null], line: { teadad: '1.5', price: '1001', takhfif: '1501' }, error: '', asks: false },
    { name: 'one rial more than the gross of 1.5', party: ['200', null], line: { teadad: '1.5', price: '1001', takhfif: '1502' }, error: DISCOUNT_INVALID, asks: false },
    { name: 'a discount that is not a number', party: ['200', null], line: { teadad: '1', price: '1000', takhfif: 'x' }, error: DISCOUNT_INVALID, asks: false },
    { name: 'no cap never asks', party: ['200', null], line: { teadad: '1', price: '1000', takhfif: '900' }, cap: null, error: '', asks: false },
    { name: '10% under a cap of 10', party: ['200', null], line: { teadad: '1', price: '1000', takhfif: '100' }, cap: 10, error: '', asks: false },
    { name: '10.5% approved', party: ['200', null], line: { teadad: '1', price: '1000', takhfif: '105' }, cap: 10, approve: true, error: '', asks: true },
    { name: '10.5% refused', party: ['200', null], line: { teadad: '1', price: '1000', takhfif: '105' }, cap: 10, approve: false, error: OVER_CAP_REFUSED, asks: true },
  ];

  it.each(cases)('$name', async ({ party, line, cap, approve, error, asks }) => {
    const { cart, model, deps, written } = setUp({ cap, approve });
    cart.addLine(kala(), { teadad: line.teadad, mablaghVahed: line.price, takhfif: '0', tozihat: 'پشت در' });
    // The cart takes no discount that is not a number; an order kept from before may still carry one.
    cart.restore({ ...cart.snapshot(), lines: [{ ...cart.lines()[0], takhfif: line.takhfif }] });
    cart.setCustomer(party[0], party[1], 'x');
    await model.submit();
    expect(model.error()).toBe(error);
    expect(vi.mocked(deps.requireApproval).mock.calls.length > 0).toBe(asks);
    if (error) {
      expect(written).toEqual([]);
      expect(deps.audit).not.toHaveBeenCalled();
      expect(cart.lineCount()).toBe(1);
      return;
    }
    expect(written).toHaveLength(1);
    expect(written[0].kalaList).toEqual([{ kalaId: '7', teadad: Number(line.teadad).toFixed(3), gheymat: line.price, takhfif: line.takhfif }]);
    expect(JSON.stringify(written[0])).not.toContain('پشت در');
    expect(written[0]).toMatchObject({ syncStatus: 'pending', serverId: null, serverMessage: null, karbarId: '5', tarikh: '2026-01-02T03:04:05.000Z' });
    expect(cart.lineCount()).toBe(0);
    expect(cart.customerLabel()).toBe('انتخاب طرف حساب…');
    if (approve) expect(deps.audit).toHaveBeenCalledWith('discount_over_cap', 'faktor', { cap: 10 }, { percent: 11 }, '9');
  });

  it('keeps the cart when the store fails, and lets only one save run at a time', async () => {
    const { cart, model, deps } = setUp({ enqueueFails: true });
    cart.addKala(kala());
    cart.setCustomer('200', null, 'x');
    await Promise.all([model.submit(), model.submit()]);
    expect(deps.enqueuePishFaktor).toHaveBeenCalledTimes(1);
    expect(model.error()).toBe(SAVE_FAILED);
    expect(cart.lineCount()).toBe(1);
    expect(model.submitting()).toBe(false);
  });

  it('edits keep identity and times under the lock; a sent order clears the cart and ends the edit', async () => {
    for (const update of [true, false]) {
      const { cart, model, deps, written } = setUp({ update });
      await model.load();
      const order = makePishFaktor({ id: 4, clientUuid: 'o-1', tarikh: '2025-12-01T00:00:00.000Z', createdAt: '2025-12-01T00:00:00.000Z', tozihat: 'صبح', customerId: '200', kalaList: [{ kalaId: '7', teadad: '2.000', gheymat: '900', takhfif: '0' }], syncStatus: 'error' });
      expect(model.edit(order)).toBe(true);
      expect(cart.lines()[0]).toMatchObject({ kalaName: 'چای', vahedName: 'بسته', darsadeMaliat: '9', mablaghVahed: '900' });
      expect(cart.tozihat()).toBe('صبح');
      await model.submit();
      expect(deps.exclusive).toHaveBeenCalled();
      expect(deps.enqueuePishFaktor).not.toHaveBeenCalled();
      expect(model.editing()).toBeNull();
      expect(cart.lineCount()).toBe(0);
      if (update) {
        expect(vi.mocked(deps.updateUnsentPishFaktor).mock.calls[0][0]).toBe(4);
        expect(written[0]).toMatchObject({ clientUuid: 'o-1', tarikh: '2025-12-01T00:00:00.000Z', tozihat: 'صبح' });
        expect(model.error()).toBe('');
      } else {
        expect(model.error()).toBe(ALREADY_SENT_EDIT);
      }
    }
  });

  it('refuses to edit sent orders and stubs', () => {
    const { model } = setUp();
    const line = { kalaId: '7', teadad: '1.000', gheymat: '1', takhfif: '0' };
    expect(model.edit(makePishFaktor({ syncStatus: 'sent', kalaList: [line] }))).toBe(false);
    expect(model.edit(makePishFaktor({ syncStatus: 'pending', kalaList: [] }))).toBe(false);
    expect(canModify(makePishFaktor({ syncStatus: 'pending', kalaList: [line] }))).toBe(true);
  });
});

describe('codes and picks', () => {
  it('looks up Persian digits as a barcode, then as a code, and adds one', async () => {
    const { cart, model } = setUp();
    expect(await model.addCode(' ۱۲۳ ')).toMatchObject({ ok: true });
    expect(await model.addCode('K7')).toMatchObject({ ok: true });
    expect(await model.addCode('nope')).toEqual({ ok: false, message: 'کالایی با این بارکد یا کد پیدا نشد.' });
    expect(cart.lines().map((l) => l.teadad)).toEqual(['2.000']);
  });

  it('turns a decimal quantity into 1 on an item that is not weighed, and a missing price into 0', () => {
    const { cart, model } = setUp();
    model.pick(kala(), '2.5');
    model.pick(kala({ id: '8', vazni: true, sellPrice: null }), '2.5');
    expect(cart.lines().map((l) => [l.teadad, l.mablaghVahed])).toEqual([['1.000', '1000'], ['2.500', '0']]);
  });

  it('refuses an item whose tax percent is 1,000, by a code or a pick, naming it', async () => {
    const { cart, model, deps } = setUp();
    deps.findKalaByCode = async () => kala({ darsadeMaliat: 1000 });
    const refusal = 'کالای «چای» اضافه نشد: درصد مالیات آن باید از ۰ تا ۱۰۰ باشد؛ کالا را در پنل اصلاح کنید.';
    expect(await model.addCode('K7')).toEqual({ ok: false, message: refusal });
    model.error.set('');
    expect(model.pick(kala({ darsadeMaliat: 1000 }))).toBe(refusal);
    expect([model.error(), cart.lineCount()]).toEqual([refusal, 0]);
  });
});

describe('line edits', () => {
  it('takes a typed quantity above 0 with three decimals; a figure it cannot hold is refused, naming the item, and the line stays', () => {
    const { cart, model } = setUp();
    model.pick(kala({ vazni: true }));
    const line = () => cart.lines()[0];
    model.editLine(line(), { teadad: '2٫5' });
    model.editLine(line(), { takhfif: '' });
    expect([line().teadad, line().takhfif, model.error()]).toEqual(['2.500', '0', '']);
    const before = cart.lines();
    for (const [edit, refusal] of [
      [{ teadad: 'abc' }, 'ردیف «چای» تغییر نکرد: تعداد آن عدد درستی نیست.'],
      [{ mablaghVahed: '12.5' }, 'ردیف «چای» تغییر نکرد: قیمت آن عدد درستی نیست.'],
      [{ takhfif: '1e3' }, 'ردیف «چای» تغییر نکرد: تخفیف آن عدد درستی نیست.'],
      [{ mablaghVahed: '1000000000000000' }, 'ردیف «چای» تغییر نکرد: مبلغ آن از ۱۵ رقم بیشتر میشود.'],
    ] as const) {
      model.editLine(line(), edit);
      expect(model.error()).toBe(refusal);
      expect(cart.lines()).toBe(before);
    }
  });
});

describe('order states', () => {
  it.each([
    [{ syncStatus: 'dropped', deviceStatus: 'taeedShode' }, 'حذفشده از صف ارسال', 'error'],
    [{ syncStatus: 'error', serverMessage: 'کالا نامعتبر' }, 'کالا نامعتبر', 'error'],
    [{ syncStatus: 'error', serverMessage: null }, 'خطا در ارسال', 'error'],
    [{ syncStatus: 'pending' }, 'در انتظار ارسال', 'pending'],
    [{ syncStatus: 'sent', deviceStatus: 'taeedShode' }, 'تأییدشده', 'sent'],
    [{ syncStatus: 'sent', deviceStatus: 'laghvShode' }, 'لغوشده', 'error'],
    [{ syncStatus: 'sent', deviceStatus: 'x' }, 'در انتظار تأیید', 'sent'],
  ] as const)('%o reads %s', (fields, label, badge) => {
    const order = makePishFaktor(fields as Partial<PishFaktor>);
    expect(orderStateLabel(order)).toBe(label);
    expect(orderBadge(order)).toBe(badge);
  });
});
