// Runs inside headless Chromium: finalizes sales of ten lines one after another through the
// sale builder into the real IndexedDB and gives the save time of each. With the real sync engine
// each sale's recount of the outbox ends before the next sale starts, as it does at the counter
// while the next cart is scanned: a sale's time is its own save, not the last one's recount.
import '@angular/compiler';
import { provideHttpClient } from '@angular/common/http';
import { provideZonelessChangeDetection } from '@angular/core';
import { createApplication } from '@angular/platform-browser';

import { SaleBuilderService } from '../../web/sale-core/sale-builder.service';
import { saleBuilderFakes } from '../../web/sale-core/testing/sale-builder-fakes';
import { POS_STORE, PosStore, type SalePayment } from '../../web/store';
import { cartOf } from '../seed-records';
import { DeviceSessionService, SyncService } from '../../web/sync';

export async function run(count: number, fakeSync = false) {
  const name = `bench-sale-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  // A taxed device that rounds to 1,000 rials and makes an exit slip per sale: the most work per sale.
  await store.setMeta({ dastgah: { id: '1', code: 'D1', name: 'صندوق', baMaliat: true, gerdKardan: '1000', havaleMode: 'harForosh' } });
  const fakes = saleBuilderFakes('k1');
  const app = await createApplication({
    providers: [provideZonelessChangeDetection(), provideHttpClient(), { provide: POS_STORE, useValue: store }, ...(fakeSync ? fakes.providers : fakes.providers.slice(2))],
  });
  const injector = app.injector;
  await injector.get(DeviceSessionService).load();
  const builder = injector.get(SaleBuilderService);
  const sync = fakeSync ? null : injector.get(SyncService);

  const times: number[] = [];
  for (let i = 0; i < count; i++) {
    const cart = cartOf(i);
    const payable = builder.validateCart(cart, [], 'movaghat').totals.mablaghKol;
    const payments: SalePayment[] = [{ noe: 'naghd', mablagh: payable, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null }];
    const start = performance.now();
    await builder.finalizeSale(cart, payments);
    times.push(performance.now() - start);
    while (sync && sync.pendingCount() !== i + 1) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  const sales = await store.allSales();
  const rows = await store.listOutbox();
  if (sales.length !== count || rows.filter((r) => r.kind === 'faktor').length !== count) {
    throw new Error(`stored ${sales.length} sales and ${rows.length} rows`);
  }
  const last = sales[0];
  app.destroy();
  store.close();
  await new Promise<void>((resolve) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = request.onerror = request.onblocked = () => resolve();
  });
  return { times, lastNumber: last.shomareDastgah, lastSlip: last.shomareGhabzDastgah ?? '' };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
