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

/**
 * Keeps a held cart (empty, under the order reference "ref-held") with a card payment of `amount`
 * rials that the terminal approved and no sale took, as a cart held after its card was charged and
 * its sale was not saved. The app reads the held carts when it starts.
 */
export async function putHeldCartPaidByCard(page: Page, amount: string): Promise<void> {
  const cart = { lines: [], customerId: null, customerClientUuid: null, customerLabel: 'مشتری عمومی', mizName: null, takhfif: '0', tozihat: '' };
  const at = new Date().toISOString();
  await putAll(page, 'heldOrder', [{ clientUuid: 'held-paid', label: 'رضا — 1 قلم', cart, createdAt: at, cardOrderRef: 'ref-held' }]);
  await putAll(page, 'cardTxn', [{
    clientUuid: 'txn-held', orderRef: 'ref-held', posDeviceId: '1', amount, status: 'approved', message: null,
    providerCode: null, terminalId: 'T1', referenceNumber: 'REF2', traceNumber: null, paidAmount: null, karbarId: null,
    saleClientUuid: null, createdAt: at, updatedAt: at,
  }]);
}

/** The device record's value. */
export async function readDeviceMeta(page: Page): Promise<Record<string, unknown>> {
  const rows = await readAll<{ key: string; value: Record<string, unknown> }>(page, 'meta');
  return rows.find((row) => row.key === 'device-meta')?.value ?? {};
}
