// Runs inside headless Chromium: 50,000 catalogue items in the real IndexedDB, of which the page's
// catalogue lacks 500 (pulled since it was read), then 400 codes (200 barcodes and 50 item codes
// the catalogue has, 50 barcodes and 50 item codes only the store has, 50 unknown) sent one after
// another through the sale page's product entry, through the store's barcode-then-code lookup, and
// through one bare index read each.
import '@angular/compiler';
import { provideHttpClient } from '@angular/common/http';
import { provideZonelessChangeDetection, runInInjectionContext, signal } from '@angular/core';
import { createApplication } from '@angular/platform-browser';

import { injectProductEntry } from '../../web/sale/entry/product-entry';
import type { SalePageContext } from '../../web/sale/page/context';
import { CartService } from '../../web/sale-core';
import { POS_STORE, PosStore } from '../../web/store';
import { makeBenchKala } from '../store/items';

type Kind = 'barcode' | 'code' | 'storeBarcode' | 'storeCode' | 'unknown';

/** The items pulled after the page read its catalogue: every hundredth, from the 51st on. */
const isLate = (n: number) => n % 100 === 51;

/** Spread over the whole catalogue, so no side gains from hits near the start of the key order. */
function codesOf(count: number): Array<[Kind, string]> {
  const codes: Array<[Kind, string]> = [];
  const barcode = (n: number) => `626${String(n).padStart(10, '0')}`;
  for (let i = 0; i < 200; i++) {
    // Every fifth item has no barcode.
    let n = Math.floor((i * (count - 1)) / 199) | 1;
    while (n % 5 === 0 || isLate(n)) n++;
    codes.push(['barcode', barcode(n)]);
  }
  for (let i = 0; i < 50; i++) {
    let n = Math.floor((i * (count - 1)) / 49);
    while (isLate(n)) n++;
    codes.push(['code', `K${n}`]);
  }
  const late = Array.from({ length: Math.ceil(count / 100) }, (_, i) => i * 100 + 51).filter((n) => n < count);
  for (let i = 0; i < 50; i++) {
    // A late item's number is not a multiple of five, so it has a barcode.
    codes.push(['storeBarcode', barcode(late[Math.floor((i * late.length) / 50)])]);
    codes.push(['storeCode', `K${late[Math.floor(((i + 0.5) * late.length) / 50)]}`]);
  }
  for (let i = 0; i < 50; i++) codes.push(['unknown', `999${String(i).padStart(10, '0')}`]);
  // Interleaved, as a cashier's scans come.
  return codes.map((c, i) => [(i * 7919) % codes.length, c] as const).sort((a, b) => a[0] - b[0]).map(([, c]) => c);
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function byKind(): Record<Kind, number[]> {
  return { barcode: [], code: [], storeBarcode: [], storeCode: [], unknown: [] };
}

export async function run(count: number) {
  const name = `bench-scan-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  const items = makeBenchKala(count);
  const late = items.filter((_, n) => isLate(n));
  for (let from = 0; from < items.length; from += 5000) {
    await store.putKala(items.slice(from, from + 5000).filter((_, i) => !isLate(from + i)));
  }
  const kalaList = await store.allKala();
  await store.putKala(late);

  const app = await createApplication({
    providers: [provideZonelessChangeDetection(), provideHttpClient(), { provide: POS_STORE, useValue: store }],
  });
  const cart = new CartService();
  const pageError = signal('');
  const page = { cart, pageError, kalaList: signal(kalaList), submitting: () => false, focusBarcode: () => {} };
  const entry = runInInjectionContext(app.injector, () => injectProductEntry(page as unknown as SalePageContext));
  const codes = codesOf(count);

  const result = { count, late: late.length, entry: byKind(), store: byKind(), floor: byKind() };
  // A few codes no item has warm the engine up on the store's path, untimed.
  for (let i = 0; i < 20; i++) await entry.onBarcode(`998${String(i).padStart(10, '0')}`);
  for (const [kind, code] of codes) {
    const before = cart.lines();
    const start = performance.now();
    await entry.onBarcode(code);
    // A weighed item waits for the keypad instead of changing the cart.
    const waiting = entry.pendingVazniKala() !== null;
    const changed = cart.lines() !== before || pageError() !== '' || waiting;
    result.entry[kind].push(performance.now() - start);
    if (waiting) entry.cancelPendingVazni();
    if (!changed || (kind === 'unknown') !== (pageError() !== '')) throw new Error(`code ${code} (${kind}) gave "${pageError()}"`);
    // Keep the cart small: a line per code would make every later add slower than the first.
    cart.clear();
  }

  for (const [kind, code] of codes) {
    const start = performance.now();
    const found = (await store.findKalaByBarcode(code)) ?? (await store.findKalaByCode(code));
    result.store[kind].push(performance.now() - start);
    if (!found !== (kind === 'unknown')) throw new Error(`the store answered ${code} (${kind}) wrongly`);
  }

  store.close();
  const db = await request(indexedDB.open(name));
  for (const [kind, code] of codes) {
    const start = performance.now();
    await request(db.transaction('kala', 'readonly').objectStore('kala').index('code').get(code));
    result.floor[kind].push(performance.now() - start);
  }
  db.close();
  app.destroy();
  await request(indexedDB.deleteDatabase(name) as IDBRequest<unknown>).catch(() => undefined);
  return result;
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
