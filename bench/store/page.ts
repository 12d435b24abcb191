// Runs inside headless Chromium: writes 50,000 catalogue items through the store's bulk writer
// and through a bare IndexedDB put of the same records (the floor), then reads items back.
import { kalaBarcodeKeys } from '../../web/store/pos-db';
import { PosStore } from '../../web/store/pos-store';
import type { Kala } from '../../web/store/reference-records';
import { makeBenchKala } from './items';
import { request } from '../seed-records';

let COUNT = 50_000;
const PAGE = 500;

function makeItems(): Kala[] {
  return makeBenchKala(COUNT);
}

async function deleteDb(name: string): Promise<void> {
  await request(indexedDB.deleteDatabase(name) as IDBRequest<unknown>).catch(() => undefined);
}

/**
 * The floor: the records as the store keeps them (with the texts of their barcodes), put under the
 * same indexes in one native transaction per page, nothing else.
 */
async function bareWrite(items: Kala[], pageSize: number): Promise<number> {
  const name = `bench-floor-${Math.random()}`;
  const open = indexedDB.open(name, 1);
  open.onupgradeneeded = () => {
    const store = open.result.createObjectStore('kala', { keyPath: 'id' });
    store.createIndex('code', 'code');
    store.createIndex('groupId', 'groupId');
    store.createIndex('barcode', 'barcode', { multiEntry: true });
  };
  items = items.map((item) => ({ ...item, barcode: kalaBarcodeKeys(item) }));
  const db = await request(open);
  const start = performance.now();
  for (let from = 0; from < items.length; from += pageSize) {
    const tx = db.transaction('kala', 'readwrite');
    const store = tx.objectStore('kala');
    for (const item of items.slice(from, from + pageSize)) store.put(item);
    await new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = tx.onabort = () => reject(tx.error);
    });
  }
  const ms = performance.now() - start;
  db.close();
  await deleteDb(name);
  return ms;
}

async function storeWrite(items: Kala[], pageSize: number): Promise<{ ms: number; store: PosStore; name: string }> {
  const name = `bench-store-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  const start = performance.now();
  for (let from = 0; from < items.length; from += pageSize) await store.putKala(items.slice(from, from + pageSize));
  return { ms: performance.now() - start, store, name };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export async function run(rounds: number, count = COUNT) {
  COUNT = count;
  const items = makeItems();
  const result: Record<string, number> = { count: COUNT, rounds };
  for (const [label, pageSize] of [
    ['oneWrite', COUNT],
    ['pages500', PAGE],
  ] as const) {
    const bare: number[] = [];
    const mine: number[] = [];
    for (let r = 0; r < rounds; r++) {
      // Alternate the order so that neither side always runs on a warmer engine.
      if (r % 2 === 0) bare.push(await bareWrite(items, pageSize));
      const written = await storeWrite(items, pageSize);
      mine.push(written.ms);
      written.store.close();
      await deleteDb(written.name);
      if (r % 2 === 1) bare.push(await bareWrite(items, pageSize));
    }
    result[`${label}.floorMs`] = median(bare);
    result[`${label}.storeMs`] = median(mine);
  }

  // Read back through the store: by code and by barcode, each through its index.
  const { store, name } = await storeWrite(items, PAGE);
  const codeLookups = 5000;
  let start = performance.now();
  for (let i = 0; i < codeLookups; i++) {
    const n = (i * 7919) % COUNT;
    const hit = await store.findKalaByCode(`K${n}`);
    if (hit?.id !== String(100000 + n)) throw new Error(`code lookup K${n} failed`);
  }
  result['byCode.perSecond'] = codeLookups / ((performance.now() - start) / 1000);

  const barcodeLookups = 5000;
  start = performance.now();
  for (let i = 0; i < barcodeLookups; i++) {
    const n = ((i * 2503) % (COUNT / 5)) * 5 + 1 + (i % 4);
    const hit = await store.findKalaByBarcode(`626${String(n).padStart(10, '0')}`);
    if (hit?.id !== String(100000 + n)) throw new Error(`barcode lookup ${n} failed`);
  }
  const barcodeMs = (performance.now() - start) / barcodeLookups;
  result['byBarcode.msEach'] = barcodeMs;
  start = performance.now();
  const missing = await store.findKalaByBarcode('no-such-barcode');
  if (missing) throw new Error('a missing barcode was found');
  result['byBarcode.missMs'] = performance.now() - start;
  start = performance.now();
  const all = await store.allKala();
  if (all.length !== COUNT) throw new Error(`allKala gave ${all.length}`);
  result['allKala.ms'] = performance.now() - start;
  store.close();
  await deleteDb(name);
  return result;
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
