// Runs inside headless Chromium: full pulls through the sync engine from the stand-in server into
// real IndexedDB, and the floor: the same records put into a database of the same shape in one
// native transaction per page of 500, nothing else.
import '@angular/compiler';
import { provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { provideZonelessChangeDetection } from '@angular/core';
import { createApplication } from '@angular/platform-browser';

import { POS_STORE, PosStore } from '../../web/store';
import { DeviceApiService, DeviceSessionService, SyncService, deviceApiInterceptor } from '../../web/sync';
import { request } from '../seed-records';

const PAGE = 500;

interface StoreShape {
  name: string;
  keyPath: string | string[] | null;
  autoIncrement: boolean;
  indexes: { name: string; keyPath: string | string[]; unique: boolean; multiEntry: boolean }[];
  records: unknown[];
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error);
  });
}

async function deleteDb(name: string): Promise<void> {
  await request(indexedDB.deleteDatabase(name) as IDBRequest<unknown>).catch(() => undefined);
}

/** Every non-empty store of a database with its schema and records. */
async function readShapes(name: string): Promise<StoreShape[]> {
  const db = await request(indexedDB.open(name));
  const shapes: StoreShape[] = [];
  for (const storeName of Array.from(db.objectStoreNames)) {
    const store = db.transaction(storeName).objectStore(storeName);
    const records = await request(store.getAll());
    if (records.length === 0 || storeName === 'meta') continue;
    shapes.push({
      name: storeName,
      keyPath: store.keyPath,
      autoIncrement: store.autoIncrement,
      indexes: Array.from(store.indexNames).map((i) => {
        const index = store.index(i);
        return { name: i, keyPath: index.keyPath, unique: index.unique, multiEntry: index.multiEntry };
      }),
      records,
    });
  }
  db.close();
  return shapes;
}

/** Milliseconds of the floor per store. */
async function floorWrite(shapes: StoreShape[]): Promise<Record<string, number>> {
  const name = `bench-floor-${Math.random()}`;
  const open = indexedDB.open(name, 1);
  open.onupgradeneeded = () => {
    for (const shape of shapes) {
      const store = open.result.createObjectStore(shape.name, { keyPath: shape.keyPath, autoIncrement: shape.autoIncrement });
      for (const i of shape.indexes) store.createIndex(i.name, i.keyPath, { unique: i.unique, multiEntry: i.multiEntry });
    }
  };
  const db = await request(open);
  const ms: Record<string, number> = {};
  for (const shape of shapes) {
    const start = performance.now();
    for (let from = 0; from < shape.records.length; from += PAGE) {
      const tx = db.transaction(shape.name, 'readwrite');
      const store = tx.objectStore(shape.name);
      for (const record of shape.records.slice(from, from + PAGE)) store.put(record);
      await done(tx);
    }
    ms[shape.name] = performance.now() - start;
  }
  db.close();
  await deleteDb(name);
  return ms;
}

/** Milliseconds of the whole run and of each entity (from its progress report to the next). */
async function pullOnce(serverUrl: string, code: string): Promise<{ ms: Record<string, number>; name: string }> {
  const name = `bench-pull-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  const app = await createApplication({
    providers: [
      provideZonelessChangeDetection(),
      { provide: POS_STORE, useValue: store },
      provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
    ],
  });
  try {
    const session = app.injector.get(DeviceSessionService);
    const api = app.injector.get(DeviceApiService);
    const sync = app.injector.get(SyncService);
    await session.load();
    await session.setServerUrl(serverUrl);
    await session.activate(await api.activate(code, 'bench'));
    const ms: Record<string, number> = {};
    let entity = 'me';
    let at = performance.now();
    const start = at;
    const lap = () => {
      const now = performance.now();
      ms[entity] = now - at;
      at = now;
    };
    await sync.pullAll((p) => {
      lap();
      entity = p.entity;
    });
    lap();
    ms['total'] = performance.now() - start;
    if (sync.lastError() !== null || !sync.lastSyncAt()) throw new Error(`the pull failed: ${sync.lastError() ?? 'offline'}`);
    return { ms, name };
  } finally {
    app.destroy();
    store.close();
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export async function run(serverUrl: string, code: string, rounds: number) {
  const pulls: Record<string, number>[] = [];
  const floors: Record<string, number>[] = [];
  let counts: Record<string, number> = {};
  for (let r = 0; r < rounds; r++) {
    const pulled = await pullOnce(serverUrl, code);
    pulls.push(pulled.ms);
    const shapes = await readShapes(pulled.name);
    await deleteDb(pulled.name);
    counts = Object.fromEntries(shapes.map((s) => [s.name, s.records.length]));
    const floor = await floorWrite(shapes);
    floor['total'] = Object.values(floor).reduce((a, b) => a + b, 0);
    floors.push(floor);
  }
  const medianOf = (runs: Record<string, number>[], key: string) => median(runs.map((m) => m[key] ?? 0));
  return {
    rounds,
    counts,
    pullMs: medianOf(pulls, 'total'),
    floorMs: medianOf(floors, 'total'),
    pulls: pulls.map((m) => m['total']),
    byStore: Object.fromEntries(
      ['kala', 'customer', 'customerMande'].map((k) => [k, [medianOf(pulls, k), medianOf(floors, k)]]),
    ),
  };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
