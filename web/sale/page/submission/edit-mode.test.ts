import { describe, expect, it, vi } from 'vitest';

import { KALA, saleRecord, submissionFixture } from './testing/fixture';
import { EDIT_HAS_RETURN, EDIT_NOT_FOUND, EDIT_RESUME_FAILED, HOLD_BUSY, OPEN_A_SHIFT } from './texts';

const withReturn = [
  saleRecord(),
  saleRecord({ id: 6, clientUuid: 'ret-6', noe: 'bargasht', aslClientUuid: 'sale-5', vaziat: 'ghatei' }),
];

describe('starting an edit', () => {
  it.each([
    ['a sale that does not exist', 42, undefined, EDIT_NOT_FOUND],
    ['an id that is not a number', Number('abc'), undefined, EDIT_NOT_FOUND],
    ['a return', 6, [saleRecord({ id: 6, noe: 'bargasht' })], EDIT_NOT_FOUND],
    ['a sale that has a return', 5, withReturn, EDIT_HAS_RETURN],
  ])('refuses %s and leaves the cart alone', async (_name, id, sales, message) => {
    const f = submissionFixture({ sales });
    f.cart.addLine(KALA, { teadad: '1', mablaghVahed: '500', takhfif: '0' });
    const before = f.cart.snapshot();
    await f.edit.startEdit(id);
    expect(f.pageError()).toBe(message);
    expect(f.cart.snapshot()).toEqual(before);
    expect(f.calls.hold).not.toHaveBeenCalled();
    expect(f.model.editing()).toBe(false);
  });

  it('holds the cashier’s cart, loads the sale with its names and party, and marks the tab', async () => {
    const f = submissionFixture({ sales: [saleRecord({ tozihat: 'بدون شکر', takhfif: '100' })] });
    f.cart.addLine(KALA, { teadad: '1', mablaghVahed: '500', takhfif: '0' });
    await f.edit.startEdit(5);
    expect(f.calls.hold).toHaveBeenCalledWith(expect.objectContaining({ lines: [expect.objectContaining({ mablaghVahed: '500' })] }), 'مشتری عمومی — 1 قلم (خودکار)');
    const cart = f.cart.snapshot();
    expect(cart.lines).toEqual([expect.objectContaining({ clientUuid: 'l1', kalaName: 'چای', vahedName: 'بسته', teadad: '2.000' })]);
    expect(cart).toMatchObject({ customerClientUuid: 'party-1', customerLabel: 'رضا', takhfif: '100', tozihat: 'بدون شکر' });
    expect(f.calls.openNote).toHaveBeenCalled();
    expect(f.model.editClientUuid()).toBe('sale-5');
    expect(f.calls.markActiveTab).toHaveBeenLastCalledWith(5);

    // The same sale again (the route emitting once more) changes nothing.
    f.cart.setTozihat('تغییر');
    await f.edit.startEdit(5);
    expect(f.cart.tozihat()).toBe('تغییر');
  });

  it('loads nothing while another hold of the cart is still being written, and says so', async () => {
    const f = submissionFixture();
    f.cart.addLine(KALA, { teadad: '1', mablaghVahed: '500', takhfif: '0' });
    f.calls.hold.mockResolvedValueOnce(false);
    const before = f.cart.snapshot();
    await f.edit.startEdit(5);
    expect([f.pageError(), f.model.editing()]).toEqual([HOLD_BUSY, false]);
    expect(f.cart.snapshot()).toEqual(before);
  });

  it('replaces the cart of another edit without holding it, and a table’s cart is never held', async () => {
    const sales = [saleRecord(), saleRecord({ id: 8, clientUuid: 'sale-8' })];
    const f = submissionFixture({ sales });
    await f.edit.startEdit(5);
    await f.edit.startEdit(8);
    expect(f.model.editClientUuid()).toBe('sale-8');
    const table = submissionFixture({ tableMode: true });
    table.cart.addLine(KALA, { teadad: '1', mablaghVahed: '500', takhfif: '0' });
    await table.edit.startEdit(5);
    expect(f.calls.hold).not.toHaveBeenCalled();
    expect(table.calls.hold).not.toHaveBeenCalled();
    expect(table.calls.markActiveTab).not.toHaveBeenCalled();
  });
});

describe('resuming an edit from a tab', () => {
  it.each([
    ['a missing sale', 42, false, EDIT_RESUME_FAILED, false],
    ['table mode', 5, true, '', false],
    ['the tab’s sale', 5, false, '', true],
  ])('%s', async (_name, id, tableMode, message, editing) => {
    const f = submissionFixture({ tableMode });
    f.cart.addLine(KALA, { teadad: '3', mablaghVahed: '900', takhfif: '0' });
    await f.model.resumeEditFromDraft(id);
    expect(f.pageError()).toBe(message);
    expect(f.model.editing()).toBe(editing);
    // The tab's own copy stays: the edit resumes on what the cashier had changed.
    expect(f.cart.lines()[0].mablaghVahed).toBe('900');
  });
});

describe('saving an edit', () => {
  it('settles through the edit with no open shift, asks the discount approval, then leaves the edit', async () => {
    const f = submissionFixture({ hasOpenShift: false, cap: 10 });
    await f.edit.startEdit(5);
    f.cart.setHeaderDiscount('240');
    expect(f.model.canSubmitNew()).toBe(true);
    f.model.submitNew();
    await f.settled();
    expect(f.calls.requireApproval).toHaveBeenCalledOnce();
    expect(f.calls.finalizeSale).not.toHaveBeenCalled();
    expect(f.calls.editSale).toHaveBeenCalledWith(expect.objectContaining({ id: 5 }), expect.anything(), expect.anything(), 'ghatei',
      expect.objectContaining({ tabId: 't1' }));
    await vi.waitFor(() => expect(f.model.editing()).toBe(false));
    expect(f.calls.markActiveTab).toHaveBeenLastCalledWith(null);
    expect(f.calls.editNavigate).toHaveBeenCalledWith('/sale', { replaceUrl: true });
    expect(f.cart.lineCount()).toBe(0);
  });

  it('saves the provisional sale again without payments or approvals', async () => {
    const f = submissionFixture({ cap: 0 });
    await f.edit.startEdit(5);
    f.cart.setHeaderDiscount('500');
    f.model.saveMovaghat();
    await f.settled();
    expect(f.calls.editSale).toHaveBeenCalledWith(expect.objectContaining({ id: 5 }), expect.anything(), [], 'movaghat',
      expect.objectContaining({ tabId: 't1' }));
    expect(f.calls.requireApproval).not.toHaveBeenCalled();
    expect(f.model.editing()).toBe(false);
  });

  it('offers no provisional save for a final sale, and a new sale still needs a shift', async () => {
    const f = submissionFixture({ sales: [saleRecord({ vaziat: 'ghatei' })], hasOpenShift: false });
    expect(f.model.canSaveMovaghat()).toBe(true);
    await f.edit.startEdit(5);
    expect(f.model.canSaveMovaghat()).toBe(false);
    await f.edit.finishEdit();
    f.cart.addLine(KALA, { teadad: '1', mablaghVahed: '500', takhfif: '0' });
    f.model.submitNew();
    await f.settled();
    expect(f.pageError()).toBe(OPEN_A_SHIFT);
  });

  it('cancelling drops the cart and the edit and opens the sale’s page after the route lost the edit', async () => {
    const f = submissionFixture();
    await f.edit.startEdit(5);
    await f.model.cancelEdit();
    expect(f.cart.lineCount()).toBe(0);
    expect(f.model.editing()).toBe(false);
    expect(f.calls.editNavigate).toHaveBeenCalledWith('/sale', { replaceUrl: true });
    expect(f.calls.navigate).toHaveBeenCalledWith('/sales/5');
    expect(f.calls.editNavigate.mock.invocationCallOrder[0]).toBeLessThan(f.calls.navigate.mock.invocationCallOrder[0]);
  });
});
