// Runs inside headless Chromium: a catalogue of 10,000 products in the real IndexedDB, the catalogue
// page rendered over it, and keystrokes in its search box timed until the list is laid out, each
// beside the search alone on the page's ready index (the floor).
import '@angular/compiler';
import { ApplicationRef, provideZonelessChangeDetection } from '@angular/core';
import { createApplication } from '@angular/platform-browser';

import { KalaPage } from '../../web/reference/kala-page';
import type { KalaCatalogue } from '../../web/reference/kala-catalogue';
import { searchProducts } from '../../web/sale/search';
import { POS_STORE, PosStore } from '../../web/store';
import { layOutPage, timeTyping, until } from '../page-steps';
import { dropDatabase } from '../seed-records';
import { makeBenchKala } from '../store/items';

export async function run(count: number, keystrokes: string[], passes: number) {
  layOutPage(false);

  const name = `bench-catalogue-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  await store.putKala(makeBenchKala(count, (i) => String(1 + (i % 5))));

  const app = await createApplication({ providers: [provideZonelessChangeDetection(), { provide: POS_STORE, useValue: store }] });
  const host = document.createElement('app-kala-page');
  document.body.append(host);
  const ref = app.bootstrap(KalaPage, host);
  const appRef = app.injector.get(ApplicationRef);
  const rows = () => host.querySelectorAll('.row');
  await until(() => rows().length > 0);
  const catalogue = (ref.instance as unknown as { catalogue: KalaCatalogue }).catalogue;
  const index = catalogue.index();
  const buildsBefore = catalogue.indexBuilds;

  const typing = await timeTyping({
    field: host.querySelector<HTMLInputElement>('input[name=kalaSearch]')!,
    keystrokes,
    passes,
    appRef,
    rows,
    floor: (text) => searchProducts(index, text, Infinity),
  });
  const rebuilds = catalogue.indexBuilds - buildsBefore;
  const heading = host.querySelector('.heading-metric strong')?.textContent;

  app.destroy();
  store.close();
  await dropDatabase(name);
  return { count: index.length, type: typing.type, floor: typing.floor, rebuilds, shown: typing.most, heading };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
