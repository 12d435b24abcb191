// Runs inside headless Chromium: one push of 50 pending money documents with their rows, and the
// recount after it, on a device that has sent nothing yet (the floor) and on one whose outbox and
// money documents hold 100,000 sent ones. The server answers "ok" at once, so only the device's
// own reads and writes are measured.
import type { Hazine, OutboxRow } from '../../web/store/document-records';
import type { PosDb } from '../../web/store/pos-db';
import { PosStore } from '../../web/store/pos-store';
import { pushBatch } from '../../web/sync/outbox-push';
import { newOutboxRow, toHazinePayload } from '../../web/sync/outbox-payloads';
import type { PushBody } from '../../web/sync/device-api.service';

const T0 = Date.parse('2026-01-01T08:00:00.000Z');

function hazine(n: number, syncStatus: Hazine['syncStatus']): Hazine {
  return {
    clientUuid: `h-${syncStatus}-${n}`,
    type: 'daryaft',
    customerId: null,
    customerClientUuid: null,
    karbarId: '1',
    noe: 'naghd',
    posDeviceId: null,
    mablagh: String(1000 + n),
    tarikh: new Date(T0 + n * 1000).toISOString(),
    tozihat: '',
    syncStatus,
    serverMessage: null,
    serverId: syncStatus === 'sent' ? `H${n}` : null,
    createdAt: new Date(T0 + n * 1000).toISOString(),
    shiftClientUuid: null,
  };
}

/** A store with `sent` sent money documents and rows, written in bulk as a long history would be. */
async function storeWithHistory(sent: number): Promise<{ store: PosStore; name: string }> {
  const name = `bench-outbox-${Math.random()}`;
  const store = new PosStore(name);
  await store.init();
  const db = (store as unknown as { db: PosDb }).db;
  for (let from = 0; from < sent; from += 10_000) {
    const docs = Array.from({ length: Math.min(10_000, sent - from) }, (_, i) => hazine(from + i, 'sent'));
    const rows: OutboxRow[] = docs.map((doc) => ({ ...newOutboxRow('hazine', doc.clientUuid, toHazinePayload(doc), doc.createdAt), status: 'sent' }));
    await db.transaction('rw', db.hazine, db.outbox, async () => {
      await db.hazine.bulkAdd(docs);
      await db.outbox.bulkAdd(rows);
    });
  }
  return { store, name };
}

async function queuePending(store: PosStore, round: number): Promise<void> {
  for (let i = 0; i < 50; i++) {
    const doc = hazine(1_000_000 + round * 100 + i, 'pending');
    await store.saveHazineWithOutbox(doc, newOutboxRow('hazine', doc.clientUuid, toHazinePayload(doc)));
  }
}

const okAll = async (body: PushBody) => ({
  results: (body.hazineha as { clientUuid: string }[]).map((p) => ({ clientUuid: p.clientUuid, kind: 'hazine', status: 'ok', serverId: 'S' })),
});

/** One push and its recount; checks that all 50 went out and were marked. */
async function pushOnce(store: PosStore): Promise<number> {
  const start = performance.now();
  const outcome = await pushBatch({ store, api: { push: okAll as never }, deviceToken: () => 'tok', nowMs: () => Date.now() });
  const counts = await store.outboxCounts();
  const ms = performance.now() - start;
  if (outcome.kind !== 'answered' || counts.pending !== 0) throw new Error(`push left ${counts.pending} rows pending`);
  return ms;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export async function run(rounds: number, sent: number) {
  const empty = await storeWithHistory(0);
  const full = await storeWithHistory(sent);
  const floor: number[] = [];
  const mine: number[] = [];
  for (let r = 0; r < rounds; r++) {
    await queuePending(empty.store, r);
    await queuePending(full.store, r);
    // Alternate the order so that neither side always runs on a warmer engine.
    if (r % 2 === 0) floor.push(await pushOnce(empty.store));
    mine.push(await pushOnce(full.store));
    if (r % 2 === 1) floor.push(await pushOnce(empty.store));
  }
  for (const { store, name } of [empty, full]) {
    store.close();
    await new Promise((resolve) => {
      const req = indexedDB.deleteDatabase(name);
      req.onsuccess = req.onerror = req.onblocked = resolve;
    });
  }
  return { rounds, sent, floorMs: median(floor), historyMs: median(mine) };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
