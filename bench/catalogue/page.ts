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
import { timeKeystroke } from '../keystroke';
import { makeBenchKala } from '../store/items';

/** Resolves once `check` holds, looking after every microtask turn and animation frame. */
function until(check: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    const look = () => (check() ? resolve() : requestAnimationFrame(look));
    if (check()) resolve();
    else queueMicrotask(look);
  });
}

export async function run(count: number, keystrokes: string[], passes: number) {
  // The shell gives the list the rest of the window; here a fixed height stands in for it.
  const style = document.createElement('style');
  style.textContent = 'html, body { margin: 0; height: 100%; } .list-viewport { height: 640px; }';
  document.head.append(style);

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

  const search = host.querySelector<HTMLInputElement>('input[name=kalaSearch]')!;
  const type: number[] = [];
  const floor: number[] = [];
  let shown = 0;
  // The first pass warms the engine up; keystrokes come a typist's pause apart.
  for (let pass = 0; pass <= passes; pass++) {
    for (const [i, text] of keystrokes.entries()) {
      await new Promise((resolve) => setTimeout(resolve, 60));
      const timeFloor = () => {
        const start = performance.now();
        searchProducts(index, text, Infinity);
        if (pass > 0) floor.push(performance.now() - start);
      };
      if (i % 2 === 0) timeFloor();
      const took = await timeKeystroke(search, text, appRef);
      if (pass > 0) type.push(took);
      if (i % 2 === 1) timeFloor();
      shown = Math.max(shown, rows().length);
    }
  }
  const rebuilds = catalogue.indexBuilds - buildsBefore;
  const heading = host.querySelector('.heading-metric strong')?.textContent;

  app.destroy();
  store.close();
  await new Promise<void>((resolve) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = request.onerror = request.onblocked = () => resolve();
  });
  return { count: index.length, type, floor, rebuilds, shown, heading };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
