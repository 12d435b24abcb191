// The day's troubles: the network goes away for a while, and the host is killed in the middle of a
// card payment.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { bridgeDir, bridgeRequests, setBridgeScenario, waitUntil } from '../harness';
import type { Day } from './day';
import { saleReady } from './opening';
import { KEY } from './register';
import { choose, faDigits, lines, scan, submitAndPrint } from './sales';

const PENDING = 'app-shell .shell__pending span';
const digits = (text: string) => Number(text.replace(/[۰-۹]/g, (d) => String('۰۱۲۳۴۵۶۷۸۹'.indexOf(d))).replace(/[^\d]/g, ''));

/** The shell's count of documents waiting for the server. */
async function pendingShown(day: Day): Promise<number> {
  return digits((await day.register.text(PENDING)) ?? '');
}

export async function salesWhileOffline(day: Day): Promise<void> {
  await day.register.waitText(PENDING, '🔄 ۰');
  // Every connection to the server is closed unanswered from now on.
  day.standIn.faults.add({ drop: true });
  try {
    for (const code of ['6260100000011', '6260300000016']) {
      await scan(day, code, (seen) => seen.length === 1, `a line of ${code}`);
      await choose(day, 'naghd');
      await submitAndPrint(day);
    }
    await day.register.waitFor(
      'the shell to count the two sales as waiting',
      `const text = document.querySelector(args[0])?.textContent ?? '';
       return Number(text.replace(/[۰-۹]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'.indexOf(d)).replace(/\\D/g, '')) >= 2;`,
      PENDING,
    );
    const waiting = (await day.register.rows('sale')).filter((s) => s['syncStatus'] !== 'sent');
    assert.equal(waiting.length, 2, 'the sales made offline are not the ones waiting');
    assert.ok((await pendingShown(day)) >= 2);
  } finally {
    day.standIn.faults.clear();
  }
  // The network is back: the register's own retry empties the outbox, nobody presses anything.
  await day.register.waitText(PENDING, '🔄 ۰', 90_000);
}

const bridgePid = (day: Day): number | null => {
  const file = join(bridgeDir(day.host.profile), 'bridge.pid');
  return existsSync(file) ? Number(readFileSync(file, 'utf8')) : null;
};

/** Whether the process runs the fake bridge. */
function isBridge(pid: number | null): boolean {
  try {
    return !!pid && readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('SormelinPosBridge');
  } catch {
    return false;
  }
}

/** Ends the bridge the killed host left waiting, by the id it recorded. */
function endOrphan(pid: number | null): void {
  if (isBridge(pid)) process.kill(pid!, 'SIGKILL');
}

export async function hostKilledWhileCharging(day: Day): Promise<void> {
  const { register: r } = day;
  setBridgeScenario(day.host.profile, { sale: 'sleepThenApproved', sleepMs: 120_000, probe: 'approved' });
  await scan(day, '6260100000042', (seen) => seen.length === 1, 'a line of doogh');
  await choose(day, 'pos');
  const before = bridgePid(day);
  const charges = bridgeRequests(day.host.profile).length;
  await r.keys(KEY.f12);
  await r.waitText('app-card-overlay [role=dialog] h2', 'کارت را روی کارتخوان بکشید');
  // The bridge that took the charge is running and waits on its scenario: the killed host leaves
  // it behind, and the test ends it by this id.
  await waitUntil('the bridge to take the charge', 60_000, () => bridgePid(day) !== before && isBridge(bridgePid(day)));
  const orphan = bridgePid(day);
  assert.equal(bridgeRequests(day.host.profile).length, charges + 1);

  for (const pid of day.host.hostPids()) process.kill(pid, 'SIGKILL');
  try {
    await day.host.restart();
  } finally {
    endOrphan(orphan);
  }
  await r.waitFor('the sign-in of the locked register', `return location.pathname === '/login' && !!document.querySelector('input[name=pin]')`);
  await r.fill('app-operator-login-page input[name=pin]', `1111${KEY.enter}`);
  await saleReady(day);
  // The cart came back with the register; paying it again finds the attempt the kill left open.
  assert.deepEqual((await lines(day)).map((l) => l.name), ['دوغ محلی']);
  await choose(day, 'pos');
  await r.keys(KEY.f12);
  await r.waitText('app-card-overlay [role=dialog] h2', 'نتیجهٔ پرداخت نامشخص است');
  assert.match((await r.text('app-card-overlay .message')) ?? '', /برنامه هنگام پرداخت بسته شد/);
  await r.fill('app-card-overlay .card-overlay__ref', '445566');
  await r.press('app-card-overlay button', 'پرداخت انجام شده — ثبت فروش');
  await r.gone('app-card-overlay [role=dialog]');
  await r.waitFor('an empty cart', `return !!document.querySelector('app-sale-page tr.empty-row')`);
  const sale = (await r.rows('sale')).at(-1)!;
  assert.deepEqual(
    (sale['pardakhtList'] as { noe: string; codeRahgiri: string }[]).map((p) => [p.noe, p.codeRahgiri]),
    [['pos', '445566']],
  );
  await day.receiptOut(`sale ${faDigits(sale['shomareDastgah'])}`);
  assert.equal(bridgeRequests(day.host.profile).length, charges + 1, 'the cart was charged again');
}
