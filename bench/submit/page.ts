// Runs inside headless Chromium: sales of ten lines submitted one after another through the sale
// page's submission (real cart, builder, store and sync engine; a panel without rows, so all cash,
// and a receipt question that only records it), each beside the same cart finalized by the builder
// alone, and gives the time from the submit to the notice of each and the builder's time of each.
import '@angular/compiler';
import { provideHttpClient } from '@angular/common/http';
import { provideZonelessChangeDetection } from '@angular/core';
import { createApplication } from '@angular/platform-browser';
import { signal } from '@angular/core';

import { exitSlipFromSale, saleReceiptView, type PrintContext } from '../../web/print';
import { SaleEditModel, type EditDeps } from '../../web/sale/page/submission/edit-mode';
import { SaleSubmissionModel, type SubmissionDeps } from '../../web/sale/page/submission/sale-submission';
import { CartService } from '../../web/sale-core';
import { SaleBuilderService } from '../../web/sale-core/sale-builder.service';
import { saleBuilderFakes } from '../../web/sale-core/testing/sale-builder-fakes';
import { POS_STORE, PosStore, type SalePayment } from '../../web/store';
import { DeviceSessionService } from '../../web/sync';
import { cartOf } from '../seed-records';

const context: PrintContext = {
  companyName: 'فروشگاه',
  dastgahName: 'صندوق',
  karbarName: 'صندوقدار',
  customerLabel: '',
  anbarName: null,
  kalaNameOf: (id) => ({ name: `کالای ${id}`, vahedName: 'عدد' }),
};

export async function run(count: number) {
  const name = `bench-submit-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  await store.setMeta({ dastgah: { id: '1', code: 'D1', name: 'صندوق', baMaliat: true, gerdKardan: '1000', havaleMode: 'harForosh' } });
  const fakes = saleBuilderFakes('k1');
  const app = await createApplication({
    providers: [provideZonelessChangeDetection(), provideHttpClient(), { provide: POS_STORE, useValue: store }, ...fakes.providers.slice(2)],
  });
  await app.injector.get(DeviceSessionService).load();
  const builder = app.injector.get(SaleBuilderService);
  // The page sets these from the device record; the builder checks the payments against them.
  const cart = new CartService();
  cart.setBaMaliat(true);
  cart.setRoundingUnit('1000');

  let noticed: (() => void) | null = null;
  let failed: ((error: Error) => void) | null = null;
  let asked = 0;
  const deps: SubmissionDeps = {
    cart,
    pageError: {
      set: (text) => {
        if (text) failed?.(new Error(`the page said: ${text}`));
      },
    },
    panel: () =>
      ({
        rows: () => [],
        canSubmit: () => true,
        tryAutoAssignCash: (): SalePayment[] => [
          { noe: 'naghd', mablagh: cart.totals().mablaghKol, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null },
        ],
        getPayments: () => null,
        getChangeDue: () => null,
        reset: () => undefined,
      }) as unknown as ReturnType<SubmissionDeps['panel']>,
    loading: () => false,
    focusBarcode: () => undefined,
    tableMode: () => false,
    returnMode: () => false,
    leaveReturnMode: () => undefined,
    deactivated: () => false,
    hasOpenShift: () => true,
    marketerBlocked: () => false,
    // A cap the carts stay under: the discount is worked out on every sale, no approval is asked.
    operator: () => ({ id: 'k1', name: 'صندوقدار', saghfTakhfifDarsad: 100 }),
    promptOpen: () => false,
    promptBusy: () => false,
    ask: () => void asked++,
    printReceipt: async () => undefined,
    printExitSlip: async () => undefined,
    receiptOf: (sale, customerLabel) => ({
      receipt: saleReceiptView(sale, { ...context, customerLabel }),
      slip: sale.shomareGhabzDastgah ? exitSlipFromSale(sale, context) : null,
    }),
    validateCart: (snapshot, payments) => void builder.validateCart(snapshot, payments, 'ghatei'),
    finalizeSale: (snapshot, payments, options) => builder.finalizeSale(snapshot, payments, options),
    editSale: (sale, snapshot, payments, vaziat) => builder.editSale(sale, snapshot, payments, vaziat),
    requireApproval: async () => null,
    audit: async () => undefined,
    creditCheck: async () => ({ warning: null, exceeds: false }),
    chargeCardReaders: async (payments) => [...payments],
    markUsed: async () => undefined,
    dropCardOrderRef: async () => undefined,
    clearActiveTab: () => undefined,
    settleTable: async () => undefined,
    navigate: async () => true,
    registerBack: () => () => undefined,
    // The notice starts its timer right after it is shown: that is where a submission's time ends.
    setTimer: () => {
      noticed?.();
      return 0;
    },
    clearTimer: () => undefined,
  };
  const model = new SaleSubmissionModel(deps, signal(false), new SaleEditModel({} as EditDeps));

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
  };
  const finalizeOne = async (i: number) => {
    const snapshot = cartOf(count + i);
    const payments: SalePayment[] = [
      { noe: 'naghd', mablagh: builder.validateCart(snapshot, [], 'movaghat').totals.mablaghKol, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null },
    ];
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
  app.destroy();
  store.close();
  await new Promise<void>((resolve) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = request.onerror = request.onblocked = () => resolve();
  });
  return { submitTimes, floorTimes };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
