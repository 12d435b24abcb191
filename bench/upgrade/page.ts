// Runs inside headless Chromium: a store left at version 6 by an earlier release, with a large
// catalogue, opened at the latest version (the upgrade rewrites every item with the texts of its
// barcodes), against the floor: the same records, already under the latest indexes, read and
// written back with those texts in one bare IndexedDB transaction.
import { POS_DB_VERSIONS, PosDb, kalaBarcodeKeys } from '../../web/store/pos-db';
import { PosStore } from '../../web/store/pos-store';
import type { Kala } from '../../web/store/reference-records';
import { dropDatabase, request } from '../seed-records';
import { makeBenchKala } from '../store/items';

const UPGRADED_FROM = 6;

/** A database as version 6 left it: the items without their barcode texts. */
async function storeAtVersion6(items: Kala[]): Promise<string> {
  const name = `bench-upgrade-${Math.random()}`;
  const old = new PosDb(name, UPGRADED_FROM);
  await old.open();
  await old.kala.bulkPut(items);
  old.close();
  return name;
}

async function upgrade(items: Kala[]): Promise<number> {
  const name = await storeAtVersion6(items);
  const store = new PosStore(name);
  const start = performance.now();
  await store.init();
  const ms = performance.now() - start;
  const sample = await store.findKalaByBarcode(`626${String(1).padStart(10, '0')}`);
  if (sample?.id !== '100001') throw new Error('the upgraded items are not found by their barcodes');
  store.close();
  await dropDatabase(name);
  return ms;
}

/** The floor: one native transaction that reads every item and puts it back with its barcode texts. */
async function bareRewrite(items: Kala[]): Promise<number> {
  const name = `bench-upgrade-floor-${Math.random()}`;
  const open = indexedDB.open(name, 1);
  open.onupgradeneeded = () => {
    const store = open.result.createObjectStore('kala', { keyPath: 'id' });
    const latest = POS_DB_VERSIONS.findLast((version) => version['kala'])!['kala']!;
    for (const index of latest.split(',').slice(1).map((s) => s.trim())) {
      const multiEntry = index.startsWith('*');
      const path = multiEntry ? index.slice(1) : index;
      store.createIndex(path, path, { multiEntry });
    }
    for (const item of items) store.put(item);
  };
  const db = await request(open);
  const start = performance.now();
  const tx = db.transaction('kala', 'readwrite');
  const store = tx.objectStore('kala');
  const all = store.getAll();
  all.onsuccess = () => {
    for (const item of all.result as Kala[]) store.put({ ...item, barcode: kalaBarcodeKeys(item) });
  };
  await new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error);
  });
  const ms = performance.now() - start;
  db.close();
  await dropDatabase(name);
  return ms;
}

export async function run(rounds: number, count: number) {
  const items = makeBenchKala(count);
  const upgrades: number[] = [];
  const floors: number[] = [];
  for (let r = 0; r < rounds; r++) {
    // Alternate the order so that neither side always runs on a warmer engine.
    if (r % 2 === 0) floors.push(await bareRewrite(items));
    upgrades.push(await upgrade(items));
    if (r % 2 === 1) floors.push(await bareRewrite(items));
  }
  return { count, rounds, upgrades, floors };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
