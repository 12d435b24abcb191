// The day's accounts, compared at its end: what the register recorded against what the stand-in
// holds, the card bridge's log against the paid card rows, and the web view's console.
import assert from 'node:assert/strict';

import { bridgeRequests } from '../harness';
import type { Day } from './day';

/** The local stores of the documents the register sends, each row with its clientUuid. */
const DOCUMENT_STORES = ['sale', 'hazine', 'ghabz', 'shift', 'jabejaeiVajh'] as const;

/**
 * Every outbox row is sent and its document is on the stand-in exactly once, as the register sent
 * it; every document of the register's stores went through the outbox; the stand-in holds nothing
 * else from this register. Gives the number of documents of each kind.
 */
export async function documentsOnServer(day: Day): Promise<Record<string, number>> {
  const outbox = await day.register.rows('outbox');
  const unsent = outbox.filter((row) => row['status'] !== 'sent');
  assert.deepEqual(unsent.map((row) => `${row['kind']} ${row['status']} ${row['message'] ?? ''}`), [], 'outbox rows left unsent');

  const device = day.standIn.shop.devices().find((d) => d.dastgah['id'] === '11')!;
  // A document queued again (a shift's close after its opening) counts once, as last sent.
  const latest = new Map<string, Record<string, any>>();
  for (const row of [...outbox].sort((a, b) => a['id'] - b['id'])) latest.set(`${row['kind']} ${row['clientUuid']}`, row);
  const counts: Record<string, number> = {};
  for (const row of latest.values()) {
    const kind = row['kind'] as string;
    counts[kind] = (counts[kind] ?? 0) + 1;
    const onServer = device.docsOf(kind).get(row['clientUuid']);
    assert.ok(onServer, `${kind} ${row['clientUuid']} is missing on the server`);
    assert.deepEqual(onServer.payload, row['payload'], `${kind} ${row['clientUuid']} differs on the server`);
  }
  for (const [kind, count] of Object.entries(counts)) {
    assert.equal(device.docsOf(kind).size, count, `the server holds ${device.docsOf(kind).size} ${kind} documents, the register sent ${count}`);
  }
  const queued = new Set(outbox.map((row) => row['clientUuid']));
  for (const store of DOCUMENT_STORES) {
    for (const doc of await day.register.rows(store)) {
      assert.ok(queued.has(doc['clientUuid']), `${store} ${doc['clientUuid']} was never queued for the server`);
    }
  }
  return counts;
}

/** The sale requests the fake bridge received: one per paid card row, none for anything else. */
export async function cardChargesMatch(day: Day): Promise<number> {
  const charges = bridgeRequests(day.host.profile)
    .map((line) => JSON.parse(line) as { command: string; request?: { amount: number; orderId: string } })
    .filter((r) => r.command === 'sale');
  const sales = await day.register.rows('sale');
  const cardRows = sales
    .filter((sale) => sale['noe'] === 'forosh')
    .flatMap((sale) => (sale['pardakhtList'] as { noe: string; mablagh: string; posDeviceId: string | null }[]).filter((p) => p.noe === 'pos' && p.posDeviceId));
  const txns = await day.register.rows('cardTxn');
  const declined = txns.filter((t) => t['status'] === 'declined').length;
  assert.equal(charges.length, cardRows.length + declined, `${charges.length} charge requests for ${cardRows.length} paid card rows and ${declined} declined`);
  const orders = charges.map((c) => c.request!.orderId);
  assert.equal(new Set(orders).size, orders.length, 'one order was sent to the bridge twice');
  return charges.length;
}

/** Uncaught errors of the web view: the engine's own report, or the one the app's zone logs. */
export function uncaughtErrors(day: Day): string[] {
  return day.host
    .log()
    .split('\n')
    .filter((line) => /CONSOLE (JS ERROR|ERROR ERROR)\b/.test(line));
}

/** The web view's console as the host wrote it. */
export function consoleLines(day: Day): string {
  return day.host
    .log()
    .split('\n')
    .filter((line) => line.includes(' CONSOLE '))
    .join('\n');
}
