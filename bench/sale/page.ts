// Runs inside headless Chromium: finalizes sales of ten lines one after another through the
// sale builder into the real IndexedDB and gives the save time of each. With the real sync engine
// each sale's recount of the outbox ends before the next sale starts, as it does at the counter
// while the next cart is scanned: a sale's time is its own save, not the last one's recount.
// Beside each sale, by turns before and after it, the floor: the records the builder stored for a
// sale written by bare IndexedDB calls into a second database of the same schema, in one
// transaction that takes the sale's and the exit slip's numbers from their counters as the
// builder's does.
import '@angular/compiler';
import { provideHttpClient } from '@angular/common/http';
import { provideZonelessChangeDetection } from '@angular/core';
import { createApplication } from '@angular/platform-browser';

import { SaleBuilderService } from '../../web/sale-core/sale-builder.service';
import { saleBuilderFakes } from '../../web/sale-core/testing/sale-builder-fakes';
import { POS_STORE, PosStore, type OutboxRow, type Sale, type SalePayment } from '../../web/store';
import { cartOf, dropDatabase, request } from '../seed-records';
import { DeviceSessionService, SyncService, newOutboxRow, toFaktorPayload } from '../../web/sync';

/** What the builder stores for a sale, in one bare transaction: both numbers taken, the sale and its row added. */
async function bareSave(db: IDBDatabase, sale: Sale, row: OutboxRow): Promise<void> {
  const tx = db.transaction(['sale', 'outbox', 'counters'], 'readwrite');
  const done = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error);
  });
  const counters = tx.objectStore('counters');
  for (const name of ['faktor', 'ghabz']) {
    const value = ((await request(counters.get(name)))?.value ?? 0) + 1;
    counters.put({ name, value });
  }
  tx.objectStore('sale').add(sale);
  tx.objectStore('outbox').add(row);
  await done;
}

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

  const floorName = `${name}-floor`;
  const floorStore = new PosStore(floorName);
  await floorStore.init();
  floorStore.close();
  const floorDb = await request(indexedDB.open(floorName));

  const times: number[] = [];
  const floor: number[] = [];
  let last: { sale: Sale; row: OutboxRow } | null = null;
  const saveOne = async (i: number) => {
    const cart = cartOf(i);
    const payable = builder.validateCart(cart, [], 'movaghat').totals.mablaghKol;
    const payments: SalePayment[] = [{ noe: 'naghd', mablagh: payable, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null }];
    const start = performance.now();
    const saved = await builder.finalizeSale(cart, payments);
    times.push(performance.now() - start);
    while (sync && sync.pendingCount() !== i + 1) await new Promise((resolve) => setTimeout(resolve, 0));
    const { id: _id, ...sale } = saved;
    last = { sale, row: newOutboxRow('faktor', sale.clientUuid, toFaktorPayload(sale), sale.createdAt) };
  };
  const saveFloor = async () => {
    const { sale, row } = structuredClone(last!);
    const start = performance.now();
    await bareSave(floorDb, sale, row);
    floor.push(performance.now() - start);
  };
  // Taken in turns, so that a store growing or a busy machine weighs on both alike.
  for (let i = 0; i < count; i++) {
    if (i % 2 === 0) {
      await saveOne(i);
      await saveFloor();
    } else {
      await saveFloor();
      await saveOne(i);
    }
  }
  floorDb.close();
  await dropDatabase(floorName);
  const sales = await store.allSales();
  const rows = await store.listOutbox();
  if (sales.length !== count || rows.filter((r) => r.kind === 'faktor').length !== count) {
    throw new Error(`stored ${sales.length} sales and ${rows.length} rows`);
  }
  const newest = sales[0];
  app.destroy();
  store.close();
  await dropDatabase(name);
  return { times, floor, lastNumber: newest.shomareDastgah, lastSlip: newest.shomareGhabzDastgah ?? '' };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
