// Runs inside headless Chromium: a store of 20,000 sales, the sales route opened again and again
// until its first rows are laid out and until every sale is read, each beside a bare read of the
// newest rows and one of every sale (the floors), then keystrokes in the search box timed until the
// filtered list is laid out, each beside the filter alone over the same sales (its floor).
import '@angular/compiler';
import { ApplicationRef, provideZonelessChangeDetection } from '@angular/core';
import { createApplication } from '@angular/platform-browser';
import { Router, provideRouter } from '@angular/router';

import { filterSales, indexSales } from '../../web/history/sales-filter';
import { FIRST_ROWS } from '../../web/history/sales-list-model';
import { SalesListPage } from '../../web/history/sales-list-page';
import type { Sale } from '../../web/store/document-records';
import { POS_STORE, PosStore } from '../../web/store';
import { BenchRoot, EmptyPage, layOutPage, timeOpens, timeTyping } from '../page-steps';
import { benchSale, dropDatabase, payment, request } from '../seed-records';

const STATUSES = ['sent', 'sent', 'sent', 'sent', 'pending', 'error', 'dropped'] as const;
const DAY = 86_400_000;
const START = Date.parse('2026-01-01T08:00:00.000Z');

function makeSale(i: number, count: number): Sale {
  const time = new Date(START + Math.floor((i / count) * 60 * DAY)).toISOString();
  const line = (n: number) => ({
    clientUuid: `s${i}-l${n}`,
    kalaId: String(100 + n),
    teadad: '2.000',
    mablaghVahed: '125000',
    takhfif: '0',
    darsadeMaliat: '9',
    aslClientUuid: null,
  });
  return benchSale({
    clientUuid: `sale-${i}`,
    shomareDastgah: `P1-${String(i + 1).padStart(6, '0')}`,
    tarikh: time,
    noe: i % 25 === 0 ? 'bargasht' : 'forosh',
    vaziat: i % 40 === 0 ? 'movaghat' : i % 97 === 0 ? 'batel' : 'ghatei',
    customerId: i % 10 === 0 ? null : `c${i % 500}`,
    customerClientUuid: i % 10 === 0 ? null : `0190aa00-0000-7000-8000-${String(i % 500).padStart(12, '0')}`,
    kalaList: [line(1), line(2), line(3)],
    pardakhtList: [payment('naghd', '817500')],
    mablaghKolBedoneTakhfif: '750000',
    maliat: '67500',
    mablaghKol: '817500',
    syncStatus: STATUSES[i % STATUSES.length],
  });
}

async function seed(name: string, count: number): Promise<void> {
  const db = await request(indexedDB.open(name));
  const tx = db.transaction(['sale'], 'readwrite');
  for (let i = 0; i < count; i++) tx.objectStore('sale').put(makeSale(i, count));
  await new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error);
  });
  db.close();
}

/** The floor of the first rows: the newest sales by the `tarikh` index, in one native cursor walk. */
function bareNewest(db: IDBDatabase, limit: number): Promise<number> {
  return new Promise((resolve, reject) => {
    const cursor = db.transaction('sale', 'readonly').objectStore('sale').index('tarikh').openCursor(null, 'prev');
    let read = 0;
    cursor.onsuccess = () => {
      if (cursor.result && ++read < limit) cursor.result.continue();
      else resolve(read);
    };
    cursor.onerror = () => reject(cursor.error);
  });
}

export async function run(count: number, opens: number, keystrokes: string[], passes: number) {
  layOutPage(true);

  const name = `bench-history-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  await seed(name, count);
  if ((await store.allSales()).length !== count) throw new Error('the sales were not stored');

  const app = await createApplication({
    providers: [
      provideZonelessChangeDetection(),
      { provide: POS_STORE, useValue: store },
      provideRouter([
        { path: 'sales', component: SalesListPage },
        { path: '**', component: EmptyPage },
      ]),
    ],
  });
  app.bootstrap(BenchRoot);
  const router = app.injector.get(Router);
  const appRef = app.injector.get(ApplicationRef);
  const rows = () => document.querySelectorAll('app-sales-list-page button.row');

  const db = await request(indexedDB.open(name));
  const heading = () => document.querySelector('app-sales-list-page .heading-metric strong')?.textContent ?? '';
  // One warm-up of each, then they alternate so that neither always runs on a warmer engine.
  await store.allSales();
  await bareNewest(db, FIRST_ROWS);
  const floor: number[] = [];
  const floorAll: number[] = [];
  const { open, settled: all } = await timeOpens({
    router,
    route: '/sales',
    opens,
    rows,
    settled: () => heading() !== '…' && heading() !== '',
    floor: async (counted) => {
      let start = performance.now();
      await bareNewest(db, FIRST_ROWS);
      if (counted) floor.push(performance.now() - start);
      start = performance.now();
      await store.allSales();
      if (counted) floorAll.push(performance.now() - start);
    },
  });
  db.close();

  const indexed = indexSales(await store.allSales());
  const now = new Date();
  const typing = await timeTyping({
    field: document.querySelector<HTMLInputElement>('app-sales-list-page input[name=q]')!,
    keystrokes,
    passes,
    appRef,
    rows,
    floor: (text) => void filterSales(indexed, { query: text, todayOnly: false, movaghatOnly: false }, now),
  });
  const lastHeading = heading();

  app.destroy();
  store.close();
  await dropDatabase(name);
  return { count, firstRows: FIRST_ROWS, open, all, floor, floorAll, type: typing.type, floorType: typing.floor, shown: typing.most, heading: lastHeading };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
