// Pieces the benchmarks share when they seed a store straight through IndexedDB: a request as a
// promise, a database dropped at the end, and a sale record whose fields each benchmark overrides where its figures need them;
// and the cart of ten lines that the sale benchmarks save.
import type { CartSnapshot, Sale, SalePayment } from '../web/store/document-records';

export function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/** Deletes a benchmark's database once its connections are closed; blocked or failed, it goes on. */
export function dropDatabase(name: string): Promise<void> {
  return new Promise((resolve) => {
    const req = indexedDB.deleteDatabase(name);
    req.onsuccess = req.onerror = req.onblocked = () => resolve();
  });
}

export const payment = (noe: SalePayment['noe'], mablagh: string): SalePayment => ({
  noe,
  mablagh,
  posDeviceId: null,
  codeRahgiri: null,
  raveshPardakhtId: null,
});

/** A settled cash sale of the first operator, no party, no lines; `fields` fills in the rest. */
export function benchSale(fields: Pick<Sale, 'clientUuid' | 'shomareDastgah' | 'tarikh' | 'syncStatus'> & Partial<Sale>): Sale {
  return {
    noe: 'forosh',
    vaziat: 'ghatei',
    aslClientUuid: null,
    karbarId: '1',
    customerId: null,
    customerClientUuid: null,
    mizName: null,
    kalaList: [],
    pardakhtList: [],
    takhfif: '0',
    tozihat: '',
    mablaghKolBedoneTakhfif: '0',
    maliat: '0',
    mablaghKol: '0',
    mojodiManfi: false,
    serverMessage: null,
    serverId: null,
    createdAt: fields.tarikh,
    shiftClientUuid: null,
    ...fields,
  };
}

/** Ten lines of mixed quantities, taxes and discounts with a header discount: sale number `sale`'s cart. */
export function cartOf(sale: number): CartSnapshot {
  const lines = Array.from({ length: 10 }, (_, i) => ({
    clientUuid: `s${sale}-l${i}`,
    kalaId: String(100 + i),
    kalaName: `کالای ${i}`,
    vahedName: 'عدد',
    teadad: i % 3 === 0 ? '1.250' : String(1 + (i % 4)),
    mablaghVahed: String(12_345 + i * 1_000),
    takhfif: i % 5 === 0 ? '500' : '0',
    darsadeMaliat: i % 2 === 0 ? '9' : '0',
    aslClientUuid: null,
  }));
  return { lines, customerId: null, customerClientUuid: null, customerLabel: '', mizName: null, takhfif: '1000', tozihat: '' };
}
