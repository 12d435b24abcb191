import { describe, expect, it, vi } from 'vitest';

import { SETTLE_NEEDS_OPEN_SHIFT, TAKEN_NOT_WRITTEN, TakenNotWrittenError } from '../../../sale-core';
import type { Sale, SalePayment } from '../../../store';
import { LOOKUP_LIMIT_MS } from '../../entry/code-queue';
import { KALA, carriedOf, saleRecord, submissionFixture, type FixtureOptions } from './testing/fixture';
import * as T from './texts';

describe('saveErrorMessage', () => {
  it.each([
    ['a builder code', new Error('INVALID_PAYMENT'), T.SAVE_FAILED],
    ['an empty message', new Error(''), T.SAVE_FAILED],
    ['a thrown string', 'boom', T.SAVE_FAILED],
    ['a Persian sentence', new Error('انبار بسته است.'), 'انبار بسته است.'],
  ])('%s', (_name, error, shown) => expect(T.saveErrorMessage(error, T.SAVE_FAILED)).toBe(shown));
});

function withLine(o: FixtureOptions = {}, line = { teadad: '1', mablaghVahed: '1000', takhfif: '0' }) {
  const f = submissionFixture(o);
  f.cart.addLine(KALA, line);
  return f;
}

describe('submission guards', () => {
  it.each([
    ['a marketer on the default party', { marketerBlocked: true }, undefined, T.MARKETER_NEEDS_PARTY],
    ['no open shift', { hasOpenShift: false }, undefined, T.OPEN_A_SHIFT],
    ['a quantity of 0', {}, { teadad: '0', mablaghVahed: '1000', takhfif: '0' }, T.QTY_NOT_POSITIVE],
    ['a line without a price', {}, { teadad: '1', mablaghVahed: '0', takhfif: '0' }, ''],
    ['no payment panel', { panel: 'none' }, undefined, ''],
    ['a panel that refuses its rows', { panel: 'refuses' }, undefined, ''],
  ] as const)('%s: nothing is saved', async (_name, options, line, message) => {
    const f = withLine(options as FixtureOptions, line);
    f.model.submitNew();
    await f.settled();
    expect(f.pageError()).toBe(message);
    expect(f.calls.finalizeSale).not.toHaveBeenCalled();
    expect(f.cart.lineCount()).toBe(1);
  });

  it('saves an ordinary cart as one cash sale and empties the cart', async () => {
    const f = withLine();
    f.model.submitNew();
    await f.settled();
    // The sale empties its tab and lets its card reference go in its own transaction.
    const sold = { cartKey: 'tab:t1', tabId: 't1', mizName: null, cardTxnClientUuids: [] };
    expect(f.calls.finalizeSale).toHaveBeenCalledWith(expect.anything(), [{ noe: 'naghd', mablagh: '1000' }], {
      noe: 'forosh',
      sold: expect.objectContaining(sold),
    });
    expect(f.model.notice()).toEqual({ shomare: 'P1-000009', change: null });
    expect([f.cart.lineCount(), f.calls.tabEmptied.mock.calls]).toEqual([0, [['t1']]]);
  });

  it('lets one submission through while a second press waits, and saves before clearing the cart', async () => {
    const f = withLine();
    let release!: (sale: Sale) => void;
    f.calls.finalizeSale.mockImplementationOnce(() => new Promise<Sale>((resolve) => (release = resolve)));
    f.model.submitNew();
    f.model.submitNew();
    f.model.saveMovaghat();
    f.model.onPaymentConfirmed([]);
    expect(f.model.submitting()).toBe(true);
    await vi.waitFor(() => expect(f.calls.finalizeSale).toHaveBeenCalledTimes(1));
    expect(f.cart.lineCount()).toBe(1);
    release(f.stored);
    await f.settled();
    expect(f.calls.finalizeSale).toHaveBeenCalledTimes(1);
    expect(f.calls.ask).toHaveBeenCalledOnce();
    expect(f.cart.lineCount()).toBe(0);
  });
});

describe('a header discount the register refused', () => {
  const refused = '«تخفیف کل فاکتور» از ۱۵ رقم بیشتر است.';
  type F = ReturnType<typeof withLine>;

  // Each way of storing the cart, and what shows that it went ahead.
  it.each<[string, (f: F) => void, (f: F) => unknown]>([
    ['the submit key or the panel’s Enter', (f) => f.model.submitNew(), (f) => f.calls.finalizeSale.mock.calls.length],
    ['the pay button', (f) => f.model.openPayment(), (f) => (f.model.showPayment() ? 1 : 0)],
    ['the provisional save', (f) => f.model.saveMovaghat(), (f) => f.calls.finalizeSale.mock.calls.length],
  ])('%s stores nothing with the discount before while it shows, and goes ahead once one is taken', async (_way, store, went) => {
    const f = withLine();
    f.cart.setHeaderDiscount('100');
    f.cart.refuseHeaderDiscount(refused);
    expect(f.model.canSubmitNew()).toBe(false);
    store(f);
    await f.settled();
    expect([went(f), f.pageError(), f.cart.lineCount()]).toEqual([0, '', 1]);

    f.cart.setHeaderDiscount('200');
    expect(f.model.canSubmitNew()).toBe(true);
    store(f);
    await f.settled();
    expect(went(f)).toBe(1);
  });
});

describe('codes and the submission', () => {
  const NAN = { ...KALA, id: '8', code: '8', name: 'نان' };
  const ABB = { ...KALA, id: '9', code: '9', name: 'آب' };

  it.each([
    ['the submit button', (f: ReturnType<typeof withLine>) => f.model.submitNew()],
    ['the payment dialog', (f: ReturnType<typeof withLine>) => f.model.onPaymentConfirmed([])],
    ['the provisional save', (f: ReturnType<typeof withLine>) => f.model.saveMovaghat()],
  ])('%s waits for a code still being looked up; a code scanned after it began goes into the next cart', async (_name, start) => {
    const f = withLine();
    let answer!: () => void;
    const slow = f.codes.run(async () => {
      await new Promise<void>((resolve) => (answer = resolve));
      f.cart.addLine(NAN, { teadad: '1', mablaghVahed: '500', takhfif: '0' });
    });
    start(f);
    expect(f.model.submitting()).toBe(true);
    const late = f.codes.run(async () => void f.cart.addLine(ABB, { teadad: '1', mablaghVahed: '700', takhfif: '0' }));
    await new Promise((r) => setTimeout(r, 0));
    expect(f.calls.finalizeSale).not.toHaveBeenCalled();
    answer();
    await Promise.all([slow, late, f.settled()]);
    const [stored] = f.calls.finalizeSale.mock.calls[0] as unknown as [{ lines: { kalaName: string }[] }];
    expect(stored.lines.map((l) => l.kalaName)).toEqual(['چای', 'نان']);
    expect(f.cart.lines().map((l) => l.kalaName)).toEqual(['آب']);
  });

  it('a code whose lookup never answers holds the submission only until its time limit', async () => {
    vi.useFakeTimers();
    try {
      const f = withLine();
      void f.codes.run(() => new Promise<void>(() => {})).catch(() => undefined);
      f.model.submitNew();
      await vi.advanceTimersByTimeAsync(LOOKUP_LIMIT_MS - 1);
      expect([f.model.submitting(), f.calls.finalizeSale.mock.calls.length]).toEqual([true, 0]);
      await vi.advanceTimersByTimeAsync(1);
      await f.settled();
      expect(f.calls.finalizeSale).toHaveBeenCalledOnce();
    } finally {
      vi.useRealTimers();
    }
  });

  it('a submission that stores nothing lets the waiting code into the same cart', async () => {
    const f = withLine({ hasOpenShift: false });
    const release = await f.codes.hold();
    const waiting = f.codes.run(async () => void f.cart.addLine(NAN, { teadad: '1', mablaghVahed: '500', takhfif: '0' }));
    f.model.submitNew();
    release();
    await Promise.all([waiting, f.settled()]);
    expect(f.pageError()).toBe(T.OPEN_A_SHIFT);
    expect(f.cart.lines().map((l) => l.kalaName)).toEqual(['چای', 'نان']);
  });
});

describe('approvals', () => {
  it('a discount of 12 % over a cap of 10 asks once and audits the rounded percent', async () => {
    const f = withLine({ cap: 10 });
    f.cart.setHeaderDiscount('120');
    f.model.submitNew();
    await f.settled();
    expect(f.calls.requireApproval).toHaveBeenCalledExactlyOnceWith(T.REASON_DISCOUNT);
    expect(f.calls.audit).toHaveBeenCalledWith('discount_over_cap', null, { cap: 10 }, { percent: 12 }, '99');
    expect(f.calls.finalizeSale).toHaveBeenCalledOnce();
  });

  it('a refused discount keeps the cart and saves nothing', async () => {
    const f = withLine({ cap: 10, approve: false });
    f.cart.setHeaderDiscount('120');
    f.model.submitNew();
    await f.settled();
    expect(f.pageError()).toBe(T.DISCOUNT_REFUSED);
    expect(f.calls.finalizeSale).not.toHaveBeenCalled();
    expect(f.cart.lineCount()).toBe(1);
  });

  it('a return asks only the return approval, records its card row as typed and leaves return mode', async () => {
    const f = withLine({ returnMode: true, cap: 0 });
    f.cart.setHeaderDiscount('500');
    const card: SalePayment = { noe: 'pos', mablagh: '500', posDeviceId: '3', codeRahgiri: '123', raveshPardakhtId: null };
    f.model.onPaymentConfirmed([{ ...card }, { noe: 'naghd', mablagh: '0', posDeviceId: null, codeRahgiri: null }] as never);
    await f.settled();
    expect(f.calls.requireApproval).toHaveBeenCalledExactlyOnceWith(T.REASON_RETURN);
    expect(f.calls.chargeCardReaders).not.toHaveBeenCalled();
    expect(f.calls.finalizeSale).toHaveBeenCalledWith(expect.anything(), expect.arrayContaining([card]), {
      noe: 'bargasht',
      aslClientUuid: null,
      taeedKonandeKarbarId: '99',
      sold: expect.objectContaining({ cartKey: 'tab:t1', cardTxnClientUuids: [] }),
    });
    expect(f.calls.audit).toHaveBeenCalledWith('return_no_invoice', 'new-9', null, { mablaghKol: '2000' }, '99');
  });

  it('checks only the first credit row, and its refusal stops the sale', async () => {
    const f = withLine({ creditExceeds: true, approve: false });
    const nasie = (mablagh: string) => ({ noe: 'nasie', mablagh, posDeviceId: null, codeRahgiri: null }) as never;
    f.model.onPaymentConfirmed([nasie('600'), nasie('400')]);
    await f.settled();
    expect(f.calls.creditCheck).toHaveBeenCalledExactlyOnceWith(expect.anything(), '600');
    expect(f.pageError()).toBe(T.CREDIT_REFUSED);
    expect(f.calls.finalizeSale).not.toHaveBeenCalled();
  });

  it('validates the cart before any card is charged', async () => {
    const f = withLine();
    f.calls.validateCart.mockImplementationOnce(() => {
      throw new Error('INVALID_CART');
    });
    f.model.submitNew();
    await f.settled();
    expect(f.calls.chargeCardReaders).not.toHaveBeenCalled();
    expect(f.pageError()).toBe(T.SAVE_FAILED);
  });
});

describe('a sale the server took that this device could not write', () => {
  it('is written before the next submission charges anything; while it cannot be, nothing is charged or stored', async () => {
    const f = withLine();
    f.calls.writeTakenAgain.mockRejectedValueOnce(new Error(TAKEN_NOT_WRITTEN));
    f.model.submitNew();
    await f.settled();
    expect([f.pageError(), f.calls.chargeCardReaders.mock.calls.length, f.calls.finalizeSale.mock.calls.length, f.cart.lineCount()]).toEqual([
      TAKEN_NOT_WRITTEN, 0, 0, 1,
    ]);
    f.model.submitNew();
    await f.settled();
    expect([f.calls.writeTakenAgain.mock.calls.length, f.calls.finalizeSale.mock.calls.length]).toEqual([2, 1]);
  });

  it('sold on the server: its cart is sold all the same, and the cashier told to store it on the device', async () => {
    const f = submissionFixture();
    await f.edit.startEdit(5);
    f.calls.editSale.mockImplementationOnce(async (sale) => {
      throw new TakenNotWrittenError({ ...sale, vaziat: 'ghatei' });
    });
    f.model.submitNew();
    await f.settled();
    expect([f.cart.lineCount(), f.model.editing(), f.pageError()]).toEqual([0, false, TAKEN_NOT_WRITTEN]);
  });
});

describe('settling an edited provisional sale', () => {
  it('without a shift to take its money it is refused before any card is charged', async () => {
    const f = submissionFixture();
    await f.edit.startEdit(5);
    f.calls.settleShiftOf.mockRejectedValueOnce(new Error(SETTLE_NEEDS_OPEN_SHIFT));
    f.model.submitNew();
    await f.settled();
    expect(f.calls.chargeCardReaders).not.toHaveBeenCalled();
    expect(f.calls.editSale).not.toHaveBeenCalled();
    expect([f.pageError(), f.model.editing()]).toEqual([SETTLE_NEEDS_OPEN_SHIFT, true]);
  });
});

/** A cart of one line that carries a card charge made for it: open, or paid and taken by no sale. */
function charged(charge: { amount: string; open: boolean }, o: FixtureOptions = {}) {
  const f = withLine(o);
  const [line] = f.cart.lines();
  const made = carriedOf(charge, [{ clientUuid: line.clientUuid, teadad: line.teadad, mablaghVahed: line.mablaghVahed, takhfif: line.takhfif }]);
  f.cart.setCharges([made.charge]);
  f.calls.carriedCharges.mockResolvedValue({ orderRef: made.txn.orderRef, carried: made.carried });
  return { ...f, made };
}

describe('cancelling', () => {
  it.each([
    ['no card payment: the question alone', null, null],
    ['a charge in doubt: named with its amount', { amount: '5000', open: true }, T.cancelChargeNote('5000', true)],
    ['a paid charge no sale took: named with its amount', { amount: '5000', open: false }, T.cancelChargeNote('5000', false)],
  ])('asks first, %s, from what the cart carries; confirming empties the cart, declining keeps it', async (_name, charge, note) => {
    const f = charge ? charged(charge) : withLine();
    await f.model.refreshCarried();
    f.model.cancelSale();
    // The question is open at once: the cart itself says what it carries.
    expect(f.model.cancelAsked()).toBe(true);
    expect(f.model.cancelNote()).toBe(note);
    f.model.dismissCancel();
    expect([f.model.cancelAsked(), f.cart.lineCount()]).toEqual([false, 1]);
    f.model.cancelSale();
    f.model.confirmCancel();
    expect([f.model.cancelAsked(), f.model.cancelNote(), f.cart.lineCount(), f.cart.charges()]).toEqual([false, null, 0, []]);
    // The cart's card reference goes with its emptied tab, in one write.
    expect(f.calls.letCartGo).toHaveBeenCalledWith('tab:t1', true);
  });

  // The provisional sale keeps the charge it was saved with: leaving its copy leaves the sale as stored.
  it.each([
    ['left at once when its cart carries no card payment', false, false],
    ['left at once when its one charge is the one the provisional sale keeps', true, false],
    ['left after the question when its cart carries a card payment made since', false, true],
    ['left after the question, naming only the charge made since, when it carries both', true, true],
  ])('an edit is %s', async (_name, kept, since) => {
    const own = carriedOf({ amount: '2000', open: false });
    const anew = carriedOf({ amount: '1000', open: false });
    const f = submissionFixture({ sales: [saleRecord(kept ? { cardCharges: [own.charge] } : {})] });
    await f.edit.startEdit(5);
    expect(f.cart.charges()).toEqual(kept ? [own.charge] : []);
    if (since) f.cart.setCharges([...f.cart.charges(), anew.charge]);
    const leaving = f.model.cancelEdit();
    expect(f.model.cancelAsked()).toBe(since);
    if (since) {
      expect(f.model.cancelNote()).toBe(T.cancelChargeNote('1000', true));
      f.model.confirmCancel();
    }
    await leaving;
    await vi.waitFor(() => expect(f.calls.navigate).toHaveBeenCalledWith('/sales/5'));
    expect([f.model.editing(), f.cart.lineCount()]).toEqual([false, 0]);
  });
});

describe('leaving return mode', () => {
  it.each([
    ['at once without a card payment', false],
    ['after the question when its cart carries a card payment no sale took', true],
  ])('%s', async (_name, asked) => {
    const f = asked ? charged({ amount: '1000', open: false }, { returnMode: true }) : withLine({ returnMode: true });
    await f.model.refreshCarried();
    f.model.cancelReturnNoInvoice();
    if (asked) {
      expect(f.model.cancelAsked()).toBe(true);
      expect(f.model.cancelNote()).toBe(T.cancelChargeNote('1000', false));
      expect(f.cart.lineCount()).toBe(1);
      f.model.confirmCancel();
    }
    expect(f.cart.lineCount()).toBe(0);
    expect(f.calls.leaveReturnMode).toHaveBeenCalledOnce();
  });
});

describe('after the save', () => {
  it('cash that a card payment of the cart took the place of is added to the change', async () => {
    const f = withLine();
    const rows: SalePayment[] = [
      { noe: 'pos', mablagh: '400', posDeviceId: 'p1', codeRahgiri: 'R1', raveshPardakhtId: null, cardTxnClientUuid: 'txn-1' },
      { noe: 'naghd', mablagh: '600', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null },
    ];
    f.calls.chargeCardReaders.mockResolvedValueOnce({ ok: true, rows, cashOff: '400' });
    f.model.submitNew();
    await f.settled();
    expect(f.calls.finalizeSale).toHaveBeenCalledWith(expect.anything(), rows, {
      noe: 'forosh',
      sold: expect.objectContaining({ cartKey: 'tab:t1', cardTxnClientUuids: ['txn-1'] }),
    });
    expect(f.model.notice()).toEqual({ shomare: 'P1-000009', change: '400' });
  });

  it('a table that cannot be closed says so; the sale stays stored', async () => {
    const f = withLine({ tableMode: true });
    const settle = vi.fn(async () => Promise.reject(new Error('store')));
    (f.model as unknown as { d: { settleTable: unknown } }).d.settleTable = settle;
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    f.model.submitNew();
    await f.settled();
    await vi.waitFor(() => expect(f.pageError()).toBe(T.TABLE_CLOSE_FAILED));
    expect(settle).toHaveBeenCalledOnce();
  });

  it("the phone overlay opens once with lines and closes on Back, its cancel", () => {
    const f = withLine();
    f.model.openPay();
    f.model.openPay();
    expect(f.model.payOpen()).toBe(true);
    f.model.closePay();
    expect(f.model.payOpen()).toBe(false);
    f.model.openPay();
    expect(f.model.cancelPay()).toBe(true);
    expect(f.model.payOpen()).toBe(false);
  });

  it('the phone overlay stays on Back while the sale is being stored', async () => {
    const f = withLine();
    let release!: (sale: Sale) => void;
    f.calls.finalizeSale.mockImplementationOnce(() => new Promise<Sale>((resolve) => (release = resolve)));
    f.model.openPay();
    f.model.submitNew();
    await vi.waitFor(() => expect(f.calls.finalizeSale).toHaveBeenCalled());
    expect(f.model.cancelPay()).toBe(false);
    expect(f.model.payOpen()).toBe(true);
    release(f.stored);
    await f.settled();
  });
});
