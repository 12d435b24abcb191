// Runs inside headless Chromium: sales of ten lines submitted one after another as the sale page
// submits them (the page's side attached to the app's one submission service, with the real cart,
// code queue, builder, store and sync engine; a panel without rows, so all cash, and a receipt
// question that only records it), each beside the same cart finalized by the builder alone, and
// gives the time from the submit to the notice of each and the builder's time of each.
import '@angular/compiler';
import { provideHttpClient } from '@angular/common/http';
import { provideZonelessChangeDetection, signal } from '@angular/core';
import { createApplication } from '@angular/platform-browser';

import { exitSlipFromSale, saleReceiptView } from '../../web/print';
import { CodeQueue } from '../../web/sale/entry/code-queue';
import { SaleEditModel, type EditDeps } from '../../web/sale/page/submission/edit-mode';
import { SalePageSubmission, type SubmissionDeps } from '../../web/sale/page/submission/sale-page-submission';
import { SaleSubmissionRunner } from '../../web/sale/page/submission/sale-submission-runner';
import {
  NoticeTimer,
  SubmissionApprovals,
  SubmissionCards,
  SubmissionPlaces,
  SubmissionReceipts,
} from '../../web/sale/page/submission/submission-seams';
import { CartService } from '../../web/sale-core';
import { SaleBuilderService } from '../../web/sale-core/sale-builder.service';
import { saleBuilderFakes } from '../../web/sale-core/testing/sale-builder-fakes';
import { POS_STORE, PosStore, type SalePayment } from '../../web/store';
import { DeviceSessionService } from '../../web/sync';
import { cartOf, dropDatabase } from '../seed-records';

const cash = (mablagh: string): SalePayment => ({ noe: 'naghd', mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null });

export async function run(count: number) {
  const name = `bench-submit-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  // A taxed device that rounds to 1,000 rials and makes an exit slip per sale: the most work per sale.
  await store.setMeta({ dastgah: { id: '1', code: 'D1', name: 'صندوق', baMaliat: true, gerdKardan: '1000', havaleMode: 'harForosh' } });
  const fakes = saleBuilderFakes('k1');

  // The notice starts its timer right after it is shown: that is where a submission's time ends.
  let noticed: (() => void) | null = null;
  let failed: ((error: Error) => void) | null = null;
  let asked = 0;
  const approvals: SubmissionApprovals = {
    // A cap the carts stay under: the discount is worked out on every sale, no approval is asked.
    operator: () => ({ id: 'k1', name: 'صندوقدار', saghfTakhfifDarsad: 100 }),
    holdIdleLock: () => () => undefined,
    forPerson: (waiting) => waiting,
    requireApproval: async () => null,
    audit: async () => undefined,
    creditCheck: async () => ({ warning: null, exceeds: false }),
  };
  const cards: SubmissionCards = {
    chargeCardReaders: async (payments) => ({ ok: true, rows: [...payments] }),
    cardsChanged: () => undefined,
    letCartGo: async () => undefined,
  };
  const places: SubmissionPlaces = {
    activeTabId: () => 't1',
    tabEmptied: () => undefined,
    removeTableOrder: async () => undefined,
    keepCart: async () => undefined,
  };
  const receipts: SubmissionReceipts = {
    ask: () => void asked++,
    printReceipt: async () => undefined,
    printExitSlip: async () => undefined,
    receiptOf: (sale, context) => ({
      receipt: saleReceiptView(sale, context),
      slip: sale.shomareGhabzDastgah ? exitSlipFromSale(sale, context) : null,
    }),
    printContext: (customerLabel) => ({ companyName: 'فروشگاه', dastgahName: 'صندوق', karbarName: 'صندوقدار', customerLabel, anbarName: null }),
  };
  const timer: NoticeTimer = {
    set: () => {
      noticed?.();
      return 0;
    },
    clear: () => undefined,
  };
  const app = await createApplication({
    providers: [
      provideZonelessChangeDetection(),
      provideHttpClient(),
      { provide: POS_STORE, useValue: store },
      ...fakes.providers.slice(2),
      // The submission runs on the real cart and builder; what lies around them stands in.
      { provide: SubmissionApprovals, useValue: approvals },
      { provide: SubmissionCards, useValue: cards },
      { provide: SubmissionPlaces, useValue: places },
      { provide: SubmissionReceipts, useValue: receipts },
      { provide: NoticeTimer, useValue: timer },
    ],
  });
  await app.injector.get(DeviceSessionService).load();
  const builder = app.injector.get(SaleBuilderService);
  // The page sets these from the device record; the builder checks the payments against them.
  const cart = app.injector.get(CartService);
  cart.setBaMaliat(true);
  cart.setRoundingUnit('1000');
  const runner = app.injector.get(SaleSubmissionRunner);

  const codes = new CodeQueue();
  const panel = {
    rows: () => [],
    canSubmit: () => true,
    tryAutoAssignCash: (): SalePayment[] => [cash(cart.totals().mablaghKol)],
    getPayments: () => null,
    getChangeDue: () => null,
    reset: () => undefined,
  } as unknown as ReturnType<SubmissionDeps['panel']>;
  const deps: SubmissionDeps = {
    cart,
    pageError: {
      set: (text) => {
        if (text) failed?.(new Error(`the page said: ${text}`));
      },
    },
    panel: () => panel,
    loading: () => false,
    focusBarcode: () => undefined,
    tableMode: () => false,
    mizName: () => null,
    cartKey: () => 'tab:t1',
    leaveReturnMode: () => undefined,
    deactivated: () => false,
    hasOpenShift: () => true,
    marketerBlocked: () => false,
    promptOpen: () => false,
    promptBusy: () => false,
    printReceipt: async () => undefined,
    kalaNameOf: (id) => ({ name: `کالای ${id}`, vahedName: 'عدد' }),
    settleTable: async () => undefined,
    navigate: async () => true,
    holdCodes: () => codes.hold(),
    carriedCharges: async () => ({ orderRef: null, carried: [] }),
  };
  const model = new SalePageSubmission(deps, runner, signal(false), new SaleEditModel({} as EditDeps));
  const detach = model.attach();

  const submitTimes: number[] = [];
  const floorTimes: number[] = [];
  const submitOne = async (i: number) => {
    cart.restore(cartOf(i));
    const shown = new Promise<void>((resolve, reject) => {
      noticed = resolve;
      failed = reject;
    });
    const start = performance.now();
    model.submitNew();
    if (!model.submitting()) throw new Error(`sale ${i} was not submitted`);
    await shown;
    submitTimes.push(performance.now() - start);
    while (model.submitting()) await new Promise((resolve) => setTimeout(resolve, 0));
    if (cart.lineCount() !== 0) throw new Error(`sale ${i} left its cart full`);
  };
  const finalizeOne = async (i: number) => {
    const snapshot = cartOf(count + i);
    const payments = [cash(builder.validateCart(snapshot, [], 'movaghat').totals.mablaghKol)];
    const start = performance.now();
    await builder.finalizeSale(snapshot, payments);
    floorTimes.push(performance.now() - start);
  };
  // Taken in turns, so that a store growing or a busy machine weighs on both alike.
  for (let i = 0; i < count; i++) {
    if (i % 2 === 0) {
      await submitOne(i);
      await finalizeOne(i);
    } else {
      await finalizeOne(i);
      await submitOne(i);
    }
  }
  const stored = await store.allSales();
  if (stored.length !== 2 * count || asked !== count) throw new Error(`stored ${stored.length} sales, asked ${asked} times`);
  detach();
  app.destroy();
  store.close();
  await dropDatabase(name);
  return { submitTimes, floorTimes };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
