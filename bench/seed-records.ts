// Pieces the benchmarks share when they seed a store straight through IndexedDB: a request as a
// promise, and a sale record whose fields each benchmark overrides where its figures need them.
import type { Sale, SalePayment } from '../web/store/document-records';

export function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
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
