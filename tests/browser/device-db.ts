// Direct reads and writes of the register's IndexedDB database from a browser test, for setting up
// a state (an unsent row) or checking what a page stored (audit events, the device record).
import type { Page } from 'playwright-core';

export const DEVICE_DB = 'rilan-pos-db';

/** Every record of one store, in key order. */
export function readAll<T = Record<string, unknown>>(page: Page, store: string): Promise<T[]> {
  return page.evaluate(
    ({ name, store }) =>
      new Promise<T[]>((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const all = db.transaction(store, 'readonly').objectStore(store).getAll();
          all.onsuccess = () => (db.close(), resolve(all.result as T[]));
          all.onerror = () => (db.close(), reject(all.error));
        };
      }),
    { name: DEVICE_DB, store },
  );
}

/** Writes (adds or replaces) records in one store in one transaction. */
export function putAll(page: Page, store: string, records: readonly object[]): Promise<void> {
  return page.evaluate(
    ({ name, store, records }) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction(store, 'readwrite');
          for (const record of records) tx.objectStore(store).put(record);
          tx.oncomplete = () => (db.close(), resolve());
          tx.onerror = () => (db.close(), reject(tx.error));
        };
      }),
    { name: DEVICE_DB, store, records },
  );
}

/** The device record's value. */
export async function readDeviceMeta(page: Page): Promise<Record<string, unknown>> {
  const rows = await readAll<{ key: string; value: Record<string, unknown> }>(page, 'meta');
  return rows.find((row) => row.key === 'device-meta')?.value ?? {};
}
