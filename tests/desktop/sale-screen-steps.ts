// What the desktop tests of the sale screen share: a page function run in the host, the register's
// database written as a pull or the settings page would leave it, and the sale page opened anew so
// that it reads them.
import type { DesktopHost } from './harness';
import type { Register } from './shop-day/register';

export const SALE_READY = `return location.pathname === '/sale' && !document.querySelector('app-loading-overlay')`;

/** Runs one of the shared page functions (tests/browser/sale-fit-probes.ts) in the host with `args`. */
export function probeIn<T>(host: DesktopHost, fn: (...a: never[]) => T, ...args: unknown[]): Promise<T> {
  return host.run<T>(`return (${fn})(...args);`, ...args);
}

export function countIn(host: DesktopHost, selector: string): Promise<number> {
  return host.run<number>(`return document.querySelectorAll(args[0]).length;`, selector);
}

/** Puts records into one store of the register's database. */
export async function putRecords(host: DesktopHost, store: string, records: readonly object[]): Promise<void> {
  await host.run(
    `const db = await new Promise((ok, fail) => { const open = indexedDB.open('rilan-pos-db'); open.onsuccess = () => ok(open.result); open.onerror = () => fail(open.error); });
     const tx = db.transaction(args[0], 'readwrite');
     for (const record of args[1]) tx.objectStore(args[0]).put(record);
     await new Promise((ok) => (tx.oncomplete = ok));
     db.close();`,
    store,
    records,
  );
}

/** Writes the device record's layout, which the sale page reads when it opens. */
export async function writeLayout(host: DesktopHost, layout: 'table' | 'tile'): Promise<void> {
  await host.run(
    `const db = await new Promise((ok, fail) => { const open = indexedDB.open('rilan-pos-db'); open.onsuccess = () => ok(open.result); open.onerror = () => fail(open.error); });
     const store = db.transaction('meta', 'readwrite').objectStore('meta');
     const read = store.get('device-meta');
     await new Promise((ok) => (read.onsuccess = ok));
     const put = store.put({ key: 'device-meta', value: { ...read.result.value, saleLayout: args[0] } });
     await new Promise((ok) => (put.onsuccess = ok));
     db.close();`,
    layout,
  );
}

/** Goes to a page of the app as its own links do. */
export async function navigateIn(host: DesktopHost, path: string): Promise<void> {
  await host.run(`history.pushState(null, '', args[0]); dispatchEvent(new PopStateEvent('popstate', { state: null }));`, path);
}

/** Opens the sale page anew, so it reads the catalogue and the layout again; `ready` shows once it has. */
export async function reopenSale(host: DesktopHost, register: Register, ready: string): Promise<void> {
  await navigateIn(host, '/shift');
  await register.waitFor('the shift page', `return !!document.querySelector('app-shift-page')`);
  await navigateIn(host, '/sale');
  await register.waitFor('the sale page', `${SALE_READY} && !!document.querySelector(args[0])`, ready);
}
