// Runs inside headless Chromium: a store of 20,000 sales of ten lines, 2,000 money documents and
// 500 cash movements over many shifts, with a current shift of 200 sales; then the shift's local
// figures, each timed beside one index read of that shift's sales (the floor).
import { PosStore } from '../../web/store/pos-store';
import type { Hazine, JabejaeiVajh, Sale, Shift } from '../../web/store/document-records';
import { readShiftReport } from '../../web/shift/shift-report';
import { benchSale, payment, request } from '../seed-records';

const START = Date.parse('2026-01-01T08:00:00.000Z');
const CURRENT = 'shift-current';
const STATUSES = ['sent', 'sent', 'sent', 'pending', 'error', 'dropped'] as const;

const time = (i: number) => new Date(START + i * 60_000).toISOString();

/** The last `current` sales belong to the current shift; the others to earlier shifts of 200. */
function shiftOf(i: number, count: number, current: number): string {
  return i >= count - current ? CURRENT : `shift-${Math.floor(i / 200)}`;
}

function makeSale(i: number, shiftClientUuid: string): Sale {
  const kalaList = Array.from({ length: 10 }, (_, n) => ({
    clientUuid: `s${i}-l${n}`,
    kalaId: String(100 + n),
    teadad: '1',
    mablaghVahed: '50000',
    takhfif: '0',
    darsadeMaliat: '0',
    aslClientUuid: null,
  }));
  return benchSale({
    clientUuid: `sale-${i}`,
    shomareDastgah: `P1-${String(i).padStart(6, '0')}`,
    tarikh: time(i),
    noe: i % 25 === 0 ? 'bargasht' : 'forosh',
    vaziat: i % 40 === 0 ? 'movaghat' : i % 57 === 0 ? 'batel' : 'ghatei',
    kalaList,
    pardakhtList: [payment('naghd', '300000'), payment('pos', '200000')],
    mablaghKolBedoneTakhfif: '500000',
    mablaghKol: '500000',
    syncStatus: STATUSES[i % STATUSES.length],
    shiftClientUuid,
  });
}

function makeHazine(i: number, shiftClientUuid: string): Hazine {
  return {
    clientUuid: `hazine-${i}`,
    type: i % 3 === 0 ? 'pardakht' : 'daryaft',
    customerId: `c${i % 500}`,
    customerClientUuid: null,
    karbarId: '1',
    noe: (['naghd', 'pos', 'havale', 'chek'] as const)[i % 4],
    posDeviceId: null,
    mablagh: String(100_000 + (i % 11) * 5000),
    tarikh: time(i),
    tozihat: '',
    syncStatus: STATUSES[i % STATUSES.length],
    serverMessage: null,
    serverId: null,
    createdAt: time(i),
    shiftClientUuid,
  };
}

function makeMovement(i: number, shiftClientUuid: string): JabejaeiVajh {
  return {
    clientUuid: `move-${i}`,
    shiftClientUuid,
    karbarId: '1',
    noe: i % 2 ? 'khorooj' : 'vorood',
    mablagh: String(50_000 + (i % 5) * 10_000),
    elat: 'تنخواه',
    tarikh: time(i),
    syncStatus: STATUSES[i % STATUSES.length],
    serverMessage: null,
    createdAt: time(i),
  };
}

async function seed(name: string, sales: number, docs: number, moves: number, current: number): Promise<void> {
  const db = await request(indexedDB.open(name));
  const tx = db.transaction(['sale', 'hazine', 'jabejaeiVajh'], 'readwrite');
  for (let i = 0; i < sales; i++) tx.objectStore('sale').put(makeSale(i, shiftOf(i, sales, current)));
  // A tenth of the documents and movements fall in the current shift, the rest in earlier ones.
  for (let i = 0; i < docs; i++) tx.objectStore('hazine').put(makeHazine(i, i % 10 === 0 ? CURRENT : `shift-${i % 100}`));
  for (let i = 0; i < moves; i++) tx.objectStore('jabejaeiVajh').put(makeMovement(i, i % 10 === 0 ? CURRENT : `shift-${i % 100}`));
  await new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error);
  });
  db.close();
}

export async function run(sales: number, docs: number, moves: number, current: number, runs: number) {
  const name = `bench-shift-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  await seed(name, sales, docs, moves, current);
  const shift: Shift = {
    clientUuid: CURRENT, karbarId: '1', openedAt: time(sales - current), mojodiAvalie: '1000000', closedAt: null,
    mablaghShomaresh: null, shomaresh: null, shomareshKor: false, syncStatus: 'pending', serverMessage: null,
    serverId: null, createdAt: time(sales - current), updatedAt: time(sales - current),
  };

  // One warm-up of each, then the two alternate so that neither always runs on a warmer engine.
  const first = await readShiftReport(store, shift);
  if ((await store.salesOfShift(CURRENT)).length !== current) throw new Error('the current shift was not stored');
  const compute: number[] = [];
  const floor: number[] = [];
  for (let r = 0; r < runs; r++) {
    const timeFloor = async () => {
      const start = performance.now();
      await store.salesOfShift(CURRENT);
      floor.push(performance.now() - start);
    };
    if (r % 2 === 0) await timeFloor();
    const start = performance.now();
    await readShiftReport(store, shift);
    compute.push(performance.now() - start);
    if (r % 2 === 1) await timeFloor();
  }
  store.close();
  await request(indexedDB.deleteDatabase(name) as IDBRequest<unknown>).catch(() => undefined);
  return { sales, docs, moves, current, compute, floor, tedadForosh: first.tedadForosh, mablaghSystem: first.mablaghSystem };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
