import { signal } from '@angular/core';
import { describe, expect, it, vi } from 'vitest';

import { SaleSubmissionModel, type SubmissionDeps } from './sale-submission';
import { SAVE_FAILED, saveErrorMessage } from './texts';

describe('saveErrorMessage', () => {
  it.each([
    ['a builder code', new Error('INVALID_PAYMENT'), SAVE_FAILED],
    ['an empty message', new Error(''), SAVE_FAILED],
    ['a thrown string', 'boom', SAVE_FAILED],
    ['a Persian sentence', new Error('انبار بسته است.'), 'انبار بسته است.'],
  ])('%s', (_name, error, shown) => expect(saveErrorMessage(error, SAVE_FAILED)).toBe(shown));
});

describe('SaleSubmissionModel', () => {
  function setUp(options: { tableMode?: boolean } = {}) {
    let release!: () => void;
    const finalizeSale = vi.fn(
      () => new Promise((resolve) => (release = () => resolve({ clientUuid: 's1', shomareDastgah: 'P1-000001', mablaghKol: '100' }))),
    );
    const cart = {
      lines: signal([{ mablaghVahed: '100', teadad: '1' }]),
      lineCount: () => 1,
      totals: () => ({ headerTakhfifValid: true, lineTotals: [], mablaghKolBedoneTakhfif: '100' }),
      snapshot: () => ({ lines: [], takhfif: '0', customerLabel: 'مشتری' }),
      customerLabel: () => 'مشتری',
      clear: vi.fn(),
    };
    const ask = vi.fn();
    const settleTable = vi.fn(async () => undefined);
    const d = {
      cart,
      pageError: { set: vi.fn() },
      panel: () => ({ rows: () => [], tryAutoAssignCash: () => [{ noe: 'naghd', mablagh: '100' }], getChangeDue: () => null, reset: vi.fn() }),
      loading: () => false,
      focusBarcode: vi.fn(),
      tableMode: () => options.tableMode ?? false,
      returnMode: () => false,
      leaveReturnMode: vi.fn(),
      deactivated: () => false,
      hasOpenShift: () => true,
      marketerBlocked: () => false,
      operator: () => null,
      promptOpen: () => false,
      promptBusy: () => false,
      ask,
      receiptOf: () => ({ receipt: { r: 1 }, slip: null }),
      validateCart: vi.fn(),
      finalizeSale,
      chargeCardReaders: async (p: unknown) => p,
      dropCardOrderRef: async () => undefined,
      clearActiveTab: vi.fn(),
      settleTable,
      setTimer: vi.fn(),
      clearTimer: vi.fn(),
    } as unknown as SubmissionDeps;
    const model = new SaleSubmissionModel(d, signal(false));
    return { model, cart, ask, finalizeSale, settleTable, release: () => release() };
  }

  it('lets one submission through while a second press waits, and saves before clearing the cart', async () => {
    const { model, cart, ask, finalizeSale, settleTable, release } = setUp();
    model.submitNew();
    model.submitNew();
    expect(model.submitting()).toBe(true);
    await vi.waitFor(() => expect(finalizeSale).toHaveBeenCalledTimes(1));
    expect(cart.clear).not.toHaveBeenCalled();
    release();
    await vi.waitFor(() => expect(model.submitting()).toBe(false));
    expect(finalizeSale).toHaveBeenCalledTimes(1);
    expect(ask).toHaveBeenCalledWith({ r: 1 }, null);
    expect(model.notice()).toEqual({ shomare: 'P1-000001', change: null });
    expect(cart.clear).toHaveBeenCalled();
    expect(settleTable).not.toHaveBeenCalled();
  });

  it('settles the table once its sale is stored, so its order cannot be sold again', async () => {
    const { model, finalizeSale, settleTable, release } = setUp({ tableMode: true });
    model.submitNew();
    await vi.waitFor(() => expect(finalizeSale).toHaveBeenCalledTimes(1));
    expect(settleTable).not.toHaveBeenCalled();
    release();
    await vi.waitFor(() => expect(settleTable).toHaveBeenCalledTimes(1));
  });
});
