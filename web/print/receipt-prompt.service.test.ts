import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { deferred } from '../host-bridge/fake-shell';
import { NO_PRINTER_FOUND, POS_PRINTER } from './pos-printer';
import { RECEIPT_PRINT_FAILED, ReceiptPromptService, SLIP_PRINT_FAILED } from './receipt-prompt.service';
import { FakePosPrinter } from './testing/fake-printer';
import { makeExitSlipView, makeReceiptView } from './testing/print-fixtures';

const receipt = makeReceiptView();
const slip = makeExitSlipView();

function setup() {
  const printer = new FakePosPrinter();
  TestBed.configureTestingModule({ providers: [{ provide: POS_PRINTER, useValue: printer }] });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  return { prompt: TestBed.inject(ReceiptPromptService), printer };
}

function state(prompt: ReceiptPromptService) {
  return {
    open: prompt.receipt() !== null,
    receiptDone: prompt.receiptDone(),
    slipDone: prompt.slipDone(),
    busy: prompt.busy(),
    error: prompt.error(),
  };
}

type Step = 'confirm' | 'confirmSlip' | 'cancel';

describe('ReceiptPromptService', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each<{
    case: string;
    slip?: boolean;
    receiptDone?: boolean;
    fail?: 'printReceipt' | 'printExitSlip';
    error?: string;
    steps: Step[];
    printed: string[];
    then: Partial<ReturnType<typeof state>>;
  }>([
    { case: 'a receipt alone prints and closes', steps: ['confirm'], printed: ['printReceipt'], then: { open: false } },
    {
      case: 'with a slip the prompt stays open for it after the receipt',
      slip: true,
      steps: ['confirm'],
      printed: ['printReceipt'],
      then: { open: true, receiptDone: true, slipDone: false },
    },
    {
      case: 'receipt then slip closes',
      slip: true,
      steps: ['confirm', 'confirm'],
      printed: ['printReceipt', 'printExitSlip'],
      then: { open: false },
    },
    {
      case: 'the slip first, then the receipt, closes',
      slip: true,
      steps: ['confirmSlip', 'confirm'],
      printed: ['printExitSlip', 'printReceipt'],
      then: { open: false },
    },
    {
      case: 'a receipt already printed: Enter prints the slip',
      slip: true,
      receiptDone: true,
      steps: ['confirm'],
      printed: ['printExitSlip'],
      then: { open: false },
    },
    {
      case: 'a failed receipt keeps the prompt open with its message',
      fail: 'printReceipt',
      steps: ['confirm'],
      printed: ['printReceipt'],
      then: { open: true, receiptDone: false, busy: false, error: RECEIPT_PRINT_FAILED },
    },
    {
      case: 'a retry after a failure clears the message and closes',
      fail: 'printReceipt',
      steps: ['confirm', 'confirm'],
      printed: ['printReceipt', 'printReceipt'],
      then: { open: false, error: '' },
    },
    {
      case: 'a failed slip keeps the prompt open with its message',
      slip: true,
      receiptDone: true,
      fail: 'printExitSlip',
      steps: ['confirmSlip'],
      printed: ['printExitSlip'],
      then: { open: true, slipDone: false, error: SLIP_PRINT_FAILED },
    },
    {
      case: 'asked with the reason an automatic print failed: shown until the cashier prints',
      error: NO_PRINTER_FOUND,
      steps: [],
      printed: [],
      then: { open: true, error: NO_PRINTER_FOUND },
    },
    { case: 'no slip: confirmSlip does nothing', steps: ['confirmSlip'], printed: [], then: { open: true } },
    { case: 'cancel closes without printing', slip: true, steps: ['cancel'], printed: [], then: { open: false } },
  ])('$case', async (c) => {
    const { prompt, printer } = setup();
    if (c.fail) printer.failNext(c.fail);
    prompt.ask(receipt, c.slip ? slip : null, { receiptDone: c.receiptDone, error: c.error });
    for (const step of c.steps) await prompt[step]();
    expect(printer.printed.map((p) => p.operation)).toEqual(c.printed);
    expect(state(prompt)).toMatchObject(c.then);
  });

  it('prints the views it was asked about, as prints the cashier asked for', async () => {
    const { prompt, printer } = setup();
    prompt.ask(receipt, slip, { error: NO_PRINTER_FOUND });
    await prompt.confirm();
    expect(prompt.error()).toBe('');
    await prompt.confirm();
    expect(printer.printed).toEqual([
      { operation: 'printReceipt', view: receipt },
      { operation: 'printExitSlip', view: slip },
    ]);
  });

  it('runs one print at a time and ignores cancel while it runs', async () => {
    const { prompt, printer } = setup();
    const pending = deferred<void>();
    const print = vi.spyOn(printer, 'printReceipt').mockReturnValue(pending.promise);
    prompt.ask(receipt);
    const first = prompt.confirm();
    expect(prompt.busy()).toBe(true);
    await prompt.confirm();
    prompt.cancel();
    expect(state(prompt)).toMatchObject({ open: true, busy: true });
    pending.resolve();
    await first;
    expect(print).toHaveBeenCalledTimes(1);
    expect(state(prompt)).toMatchObject({ open: false, busy: false });
  });

  it('a new question replaces the open one and starts clean', async () => {
    const { prompt, printer } = setup();
    printer.failNext('printReceipt');
    prompt.ask(receipt, slip);
    await prompt.confirm();
    const next = makeReceiptView({ shomareDastgah: 'D1-000013' });
    prompt.ask(next);
    expect(state(prompt)).toEqual({ open: true, receiptDone: false, slipDone: false, busy: false, error: '' });
    expect([prompt.receipt(), prompt.slip()]).toEqual([next, null]);
  });
});
