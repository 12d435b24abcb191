// Runs inside headless Chromium: a store holding 20,000 sales of two payments each and 2,000
// money documents over 500 parties, then the balance of 200 parties, each timed beside one bare
// index read of that party's sales and money documents (the floor).
import { PosStore } from '../../web/store/pos-store';
import type { Hazine, Sale } from '../../web/store/document-records';
import type { Customer, CustomerMande } from '../../web/store/reference-records';
import { computeMande } from '../../web/sale/customer/mande';
import { benchSale, payment, request } from '../seed-records';

const STATUSES = ['sent', 'sent', 'sent', 'sent', 'pending', 'error', 'dropped'] as const;
const DAY = 86_400_000;
const START = Date.parse('2026-01-01T08:00:00.000Z');
const CUT = new Date(START + 40 * DAY).toISOString();

const party = (i: number) => `c${i % 500}`;
const at = (i: number, count: number) => new Date(START + Math.floor((i / count) * 60 * DAY)).toISOString();

function makeSale(i: number, count: number): Sale {
  const line = (n: number) => ({
    clientUuid: `s${i}-l${n}`,
    kalaId: String(100 + n),
    kalaName: `کالای شماره ${n}`,
    vahedName: 'عدد',
    teadad: '2',
    mablaghVahed: '125000',
    takhfif: '0',
    darsadeMaliat: '9',
    aslClientUuid: null,
  });
  return benchSale({
    clientUuid: `sale-${i}`,
    shomareDastgah: `P1-${String(i).padStart(6, '0')}`,
    tarikh: at(i, count),
    noe: i % 25 === 0 ? 'bargasht' : 'forosh',
    vaziat: i % 40 === 0 ? 'movaghat' : 'ghatei',
    customerId: i % 10 === 0 ? null : party(i),
    kalaList: [line(1), line(2), line(3)],
    pardakhtList: [payment('naghd', '500000'), payment('nasie', String(45_000 + (i % 7) * 1000))],
    mablaghKolBedoneTakhfif: '750000',
    maliat: '67500',
    mablaghKol: '817500',
    syncStatus: STATUSES[i % STATUSES.length],
    shiftClientUuid: `shift-${Math.floor(i / 200)}`,
  });
}

function makeHazine(i: number, count: number): Hazine {
  const time = at(i, count);
  return {
    clientUuid: `hazine-${i}`,
    type: i % 3 === 0 ? 'pardakht' : 'daryaft',
    customerId: party(i * 7),
    customerClientUuid: null,
    karbarId: '1',
    noe: 'naghd',
    posDeviceId: null,
    mablagh: String(100_000 + (i % 11) * 5000),
    tarikh: time,
    tozihat: '',
    syncStatus: STATUSES[i % STATUSES.length],
    serverMessage: null,
    serverId: null,
    createdAt: time,
    shiftClientUuid: null,
  };
}

async function seed(name: string, sales: number, docs: number): Promise<void> {
  const db = await request(indexedDB.open(name));
  const tx = db.transaction(['sale', 'hazine', 'customer', 'customerMande'], 'readwrite');
  for (let i = 0; i < sales; i++) tx.objectStore('sale').put(makeSale(i, sales));
  for (let i = 0; i < docs; i++) tx.objectStore('hazine').put(makeHazine(i, docs));
  for (let i = 0; i < 500; i++) {
    const id = `c${i}`;
    const customer: Customer = {
      id, clientUuid: id, code: String(i), name: `طرف حساب ${i}`, mobile: `0912${String(i).padStart(7, '0')}`,
      saghfEtebar: i % 2 ? '50000000' : null, updatedAt: CUT, isLocalOnly: false,
    };
    const mande: CustomerMande = { customerId: id, mande: String(i * 1000), updatedAt: CUT, pulledAt: CUT };
    tx.objectStore('customer').put(customer);
    tx.objectStore('customerMande').put(mande);
  }
  await new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error);
  });
  db.close();
}

/** The floor: the party's sales and money documents by its id, in one native transaction. */
async function bareRead(db: IDBDatabase, id: string): Promise<number> {
  const tx = db.transaction(['sale', 'hazine'], 'readonly');
  const [sales, docs] = await Promise.all([
    request(tx.objectStore('sale').index('customerId').getAll(id)),
    request(tx.objectStore('hazine').index('customerId').getAll(id)),
  ]);
  return sales.length + docs.length;
}

export async function run(sales: number, docs: number, parties: number) {
  const name = `bench-mande-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  await seed(name, sales, docs);
  if ((await store.allSales()).length !== sales) throw new Error('the sales were not stored');
  const db = await request(indexedDB.open(name));

  // One warm-up of each, then the two alternate so that neither always runs on a warmer engine.
  await computeMande(store, 'c1', null);
  await bareRead(db, 'c1');
  const compute: number[] = [];
  const floor: number[] = [];
  let check = 0;
  let read = 0;
  for (let p = 0; p < parties; p++) {
    const id = `c${(p * 37) % 500}`;
    const timeFloor = async () => {
      const start = performance.now();
      read += await bareRead(db, id);
      floor.push(performance.now() - start);
    };
    if (p % 2 === 0) await timeFloor();
    const start = performance.now();
    const balance = await computeMande(store, id, null);
    compute.push(performance.now() - start);
    check += balance!.mande;
    if (p % 2 === 1) await timeFloor();
  }
  db.close();
  store.close();
  await request(indexedDB.deleteDatabase(name) as IDBRequest<unknown>).catch(() => undefined);
  return { sales, docs, parties, compute, floor, check, perParty: read / parties };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
