// Runs inside headless Chromium: 50,000 parties in the real IndexedDB, the parties route opened
// again and again until its first rows are laid out and until every party is read and counted,
// each beside a bare read of the first parties and one of every party (the floors), then
// keystrokes in its search box timed until the list is laid out, each beside the search alone on
// the page's ready index (its floor).
import '@angular/compiler';
import { ApplicationRef, provideZonelessChangeDetection } from '@angular/core';
import { createApplication } from '@angular/platform-browser';
import { Router, provideRouter } from '@angular/router';

import { FIRST_PARTIES, type CustomerBook } from '../../web/reference/customer-book';
import { CustomerPage } from '../../web/reference/customer-page';
import { searchParties } from '../../web/sale/customer/picker/customer-choice';
import { POS_STORE, PosStore, type Customer } from '../../web/store';
import { SyncService } from '../../web/sync';
import { BenchRoot, EmptyPage, layOutPage, timeOpens, timeTyping } from '../page-steps';
import { dropDatabase, request } from '../seed-records';

/** A big shop's parties: names, 11-digit mobiles, a code on two of every three. */
function makeParties(count: number): Customer[] {
  return Array.from({ length: count }, (_, i) => ({
    id: String(200000 + i),
    clientUuid: String(200000 + i),
    code: i % 3 === 2 ? null : `P${i}`,
    name: `طرف حساب آزمایشی ${i}`,
    mobile: `0912${String(i).padStart(7, '0')}`,
    saghfEtebar: i % 4 === 0 ? '50000000' : null,
    updatedAt: '2026-01-01T08:00:00.000Z',
    isLocalOnly: i % 500 === 0,
  }));
}

/** The floor of the first rows: the first parties in the store's key order, in one native read. */
function bareFirst(db: IDBDatabase, limit: number): Promise<number> {
  return request(db.transaction('customer', 'readonly').objectStore('customer').getAll(null, limit)).then((rows) => rows.length);
}

export async function run(count: number, opens: number, keystrokes: string[], passes: number) {
  layOutPage(true);

  const name = `bench-parties-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  const parties = makeParties(count);
  for (let from = 0; from < parties.length; from += 500) await store.putCustomer(parties.slice(from, from + 500));

  const app = await createApplication({
    providers: [
      provideZonelessChangeDetection(),
      { provide: POS_STORE, useValue: store },
      // The page's one use of the sync engine is making a party, which the benchmark does not do.
      { provide: SyncService, useValue: { createLocalCustomer: () => Promise.reject(new Error('not here')) } },
      provideRouter([
        { path: 'customer', component: CustomerPage },
        { path: '**', component: EmptyPage },
      ]),
    ],
  });
  const root = app.bootstrap(BenchRoot);
  const router = app.injector.get(Router);
  const appRef = app.injector.get(ApplicationRef);
  const rows = () => document.querySelectorAll('app-customer-page .row');
  const heading = () => document.querySelector('app-customer-page .heading-metric strong')?.textContent ?? '';

  const db = await request(indexedDB.open(name));
  // One warm-up of each, then they alternate so that neither always runs on a warmer engine.
  await store.allCustomer();
  await bareFirst(db, FIRST_PARTIES);
  const floorOpen: number[] = [];
  const floorAll: number[] = [];
  const { open, settled: all } = await timeOpens({
    router,
    route: '/customer',
    opens,
    rows,
    settled: () => heading() !== '…' && heading() !== '',
    floor: async (counted) => {
      let start = performance.now();
      await bareFirst(db, FIRST_PARTIES);
      if (counted) floorOpen.push(performance.now() - start);
      start = performance.now();
      await store.allCustomer();
      if (counted) floorAll.push(performance.now() - start);
    },
  });
  db.close();

  const page = document.querySelector('app-customer-page')!;
  // The page keeps its book in a protected field; the benchmark reads it from the live page.
  const book = (root.instance.shown as { book: CustomerBook }).book;
  const index = book.index();
  const buildsBefore = book.indexBuilds;

  const typing = await timeTyping({
    field: page.querySelector<HTMLInputElement>('input[name=customerSearch]')!,
    keystrokes,
    passes,
    appRef,
    rows,
    floor: (text) => searchParties(index, text),
  });
  const rebuilds = book.indexBuilds - buildsBefore;
  const lastHeading = heading();

  app.destroy();
  store.close();
  await dropDatabase(name);
  return {
    count: index.list.length,
    firstRows: FIRST_PARTIES,
    open,
    floorOpen,
    all,
    floorAll,
    type: typing.type,
    floor: typing.floor,
    rebuilds,
    shown: typing.most,
    heading: lastHeading,
  };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
