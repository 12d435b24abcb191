import { describe, expect, it, vi } from 'vitest';

import type { CardCharging } from '../../../payment/card';
import type { SalePayment } from '../../../store';
import { KALA, submissionFixture } from './testing/fixture';
import * as T from './texts';

/** A fixture whose card charge waits until the test answers it. */
function chargingFixture() {
  const f = submissionFixture();
  f.cart.addLine(KALA, { teadad: '1', mablaghVahed: '1000', takhfif: '0' });
  let answer!: (charging: CardCharging) => void;
  f.calls.chargeCardReaders.mockImplementationOnce(() => new Promise<CardCharging>((resolve) => (answer = resolve)));
  const approve = (rows: SalePayment[] = [{ noe: 'pos', mablagh: '1000', posDeviceId: 'p1', codeRahgiri: 'R1', raveshPardakhtId: null, cardTxnClientUuid: 'txn-1' }]) =>
    answer({ ok: true, rows });
  return { ...f, approve, charging: () => vi.waitFor(() => expect(f.calls.chargeCardReaders).toHaveBeenCalled()) };
}

describe('a submission that outlives its page', () => {
  it('a page opened again on the same cart shows it running, starts no second one, and it completes there', async () => {
    const f = chargingFixture();
    f.model.submitNew();
    await f.charging();
    expect(f.calls.chargeCardReaders).toHaveBeenCalledWith(expect.anything(), 'tab:t1', f.cart.lines(), []);
    f.detach();
    const again = f.reopen();
    expect(again.model.submitting()).toBe(true);
    again.model.submitNew();
    again.model.onPaymentConfirmed([]);
    f.approve();
    await f.settled();
    expect(f.calls.chargeCardReaders).toHaveBeenCalledOnce();
    expect(f.calls.finalizeSale).toHaveBeenCalledOnce();
    expect(again.model.notice()).toEqual({ shomare: 'P1-000009', change: null });
    expect(f.calls.finalizeSale).toHaveBeenCalledWith(expect.anything(), expect.anything(), expect.objectContaining({
      sold: expect.objectContaining({ cartKey: 'tab:t1', cardTxnClientUuids: ['txn-1'] }),
    }));
    expect(f.cart.lineCount()).toBe(0);
  });

  it.each([
    ['its page went away', () => undefined],
    ['the page now shows another cart', (f: ReturnType<typeof chargingFixture>) => void f.reopen('miz:میز ۲')],
  ])('stores nothing when %s, and leaves the cart and its card reference as they were', async (_name, meanwhile) => {
    const f = chargingFixture();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    f.model.submitNew();
    await f.charging();
    f.detach();
    meanwhile(f);
    f.approve();
    await f.settled();
    expect(f.calls.finalizeSale).not.toHaveBeenCalled();
    expect(f.calls.letCartGo).not.toHaveBeenCalled();
    expect(f.cart.lineCount()).toBe(1);
  });

  it.each([
    ['with a shift of his own', true, T.operatorChanged(true, false)],
    ['without a shift', false, T.operatorChanged(true, true)],
  ])('another operator who answers the card question %s is told the charge is kept for the cart; nothing is stored', async (_name, shift, text) => {
    const f = chargingFixture();
    f.model.submitNew();
    await f.charging();
    f.signIn('2');
    f.setShiftOpen(shift);
    f.approve();
    await f.settled();
    expect(f.calls.finalizeSale).not.toHaveBeenCalled();
    expect(f.calls.letCartGo).not.toHaveBeenCalled();
    expect([f.pageError(), f.cart.lineCount()]).toEqual([text, 1]);
  });

  it('keeps the idle lock off for the whole run, but not while a manager is asked', async () => {
    const f = submissionFixture({ cap: 10 });
    f.cart.addLine(KALA, { teadad: '1', mablaghVahed: '1000', takhfif: '0' });
    f.cart.setHeaderDiscount('500');
    const release = vi.fn();
    f.calls.holdIdleLock.mockReturnValueOnce(release);
    f.model.submitNew();
    await f.settled();
    expect(f.calls.forPerson).toHaveBeenCalledOnce();
    expect([f.calls.holdIdleLock.mock.calls.length, release.mock.calls.length, f.calls.finalizeSale.mock.calls.length]).toEqual([1, 1, 1]);
  });
});

describe('a failed save', () => {
  it.each([
    ['a store error in English shows the Persian fallback and goes to the console', Object.assign(new Error('Transaction committed too early'), { name: 'PrematureCommitError' }), T.SAVE_FAILED, true],
    ["the browser's own storage error shows the fallback", new DOMException('The quota has been exceeded.', 'QuotaExceededError'), T.SAVE_FAILED, true],
    ['a builder code shows the fallback', new Error('INVALID_PAYMENT'), T.SAVE_FAILED, true],
    ["the builder's Persian sentence is shown as it is", new Error('برای ثبت فروش ابتدا وارد شوید.'), 'برای ثبت فروش ابتدا وارد شوید.', false],
  ])('%s', async (_name, error, shown, logged) => {
    const f = submissionFixture();
    f.cart.addLine(KALA, { teadad: '1', mablaghVahed: '1000', takhfif: '0' });
    f.calls.finalizeSale.mockRejectedValueOnce(error);
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => undefined);
    f.model.submitNew();
    await f.settled();
    expect(f.pageError()).toBe(shown);
    expect(console.mock.calls.some((c) => c.includes(error))).toBe(logged);
    expect(f.cart.lineCount()).toBe(1);
  });
});
