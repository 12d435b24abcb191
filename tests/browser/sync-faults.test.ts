// The sync engine against a server that misbehaves: a shift closed while its opening travels still
// reaches the server closed, a pull whose server repeats its page cursor stops with an error, and a
// server that is killed shows as offline until it answers again.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startStandIn } from '../../tools/stand-in/server';
import { startHarness, type Harness } from './harness';
import { putAll, readAll } from './device-db';
import { approveAsManager, navigateInApp, openDrawer, openSignedIn, waitForCounts, waitForText, waitForValue } from './shell-steps';
import { enrolDevice, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

interface Row {
  id: number;
  kind: string;
  clientUuid: string;
  status: string;
  payload: Record<string, unknown>;
  createdAt: string;
  updatedAt: string;
}

describe('sync against a misbehaving server', () => {
  it('a shift closed while the server is still taking its opening reaches the server closed', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    await waitForCounts(page, '🔄 ۰', null);

    const uuid = '01900000-0000-7000-8000-00000000aa01';
    const at = new Date().toISOString();
    const opening = { clientUuid: uuid, karbarId: '6', openedAt: at, mojodiAvalie: '0', closedAt: null, mablaghShomaresh: null, shomaresh: {}, shomareshKor: false };
    await putAll(page, 'outbox', [{ kind: 'shift', clientUuid: uuid, payload: opening, status: 'pending', message: null, attempts: 0, createdAt: at, updatedAt: at }]);

    // The server takes its time over the batch that carries the opening.
    standIn.faults.add({ path: 'push', delayMs: 1_500, times: 1 });
    await openDrawer(page);
    await approveAsManager(page, '666666');
    const carriesShift = () => standIn.requests.list('push').some((r) => JSON.stringify(r.body).includes(uuid));
    await waitForValue(carriesShift, true);

    // The close is queued meanwhile, as the shift's own close does it: the row takes the new state.
    const closedAt = new Date().toISOString();
    const row = (await readAll<Row>(page, 'outbox')).find((r) => r.clientUuid === uuid)!;
    await putAll(page, 'outbox', [{ ...row, payload: { ...opening, closedAt, mablaghShomaresh: '0' }, updatedAt: closedAt }]);

    const serverShift = () => standIn.shop.devices().flatMap((d) => [...d.docsOf('shift').values()]).find((d) => d.clientUuid === uuid);
    await waitForValue(() => serverShift()?.payload['closedAt'] ?? null, closedAt);
    await waitForCounts(page, '🔄 ۰', null);
    const stored = (await readAll<Row>(page, 'outbox')).find((r) => r.clientUuid === uuid)!;
    assert.deepEqual([stored.status, stored.payload['closedAt']], ['sent', closedAt]);
    await page.context().close();
  });

  it('a pull whose server repeats its page cursor stops with an error and asks no further', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    await navigateInApp(page, '/sync');
    const sync = page.locator('app-sync-page');
    const fullPull = sync.getByRole('button', { name: 'دریافت کامل مجدد' });
    await fullPull.waitFor();

    standIn.faults.add({ path: 'pull', entity: 'kala', repeatCursor: true });
    standIn.requests.clear();
    await fullPull.click();
    await waitForText(sync.locator('.alert').first(), 'دریافت اطلاعات: سرور صفحههای «کالاها» را بیپایان میفرستد؛ دریافت متوقف شد.');
    await waitForValue(() => fullPull.isEnabled(), true);
    const kalaPulls = () => standIn.requests.list('pull').filter((r) => r.query['entity'] === 'kala').length;
    // The first page and the one its cursor led to; the run is over, so nothing asks again.
    assert.equal(kalaPulls(), 2);

    standIn.faults.clear();
    await fullPull.click();
    await waitForValue(() => sync.locator('.alert').count(), 0);
    await page.context().close();
  });
  it('a killed server shows as offline on the status line, and as online again once it answers', async () => {
    // A server of its own, kept in a file so that it comes back with the same shop and tokens.
    const dir = mkdtempSync(join(tmpdir(), 'stand-in-'));
    const stateFile = join(dir, 'shop.json');
    let server = await startStandIn({ stateFile });
    const port = server.port;
    try {
      const page = await harness.open('/activation');
      await enrolDevice(page, server.url, 'SORM2025DEV1');
      await signIn(page, '666666');
      await page.locator('app-shell').waitFor();
      await waitForCounts(page, '🔄 ۰', null);
      const status = page.locator('app-shell .shell__status');
      await waitForText(status.locator('span').nth(1), 'آنلاین');

      await server.stop();
      // The drawer's audit event is queued and its push meets no server.
      await openDrawer(page);
      await approveAsManager(page, '666666');
      await waitForText(status.locator('span').nth(1), 'آفلاین');
      await waitForCounts(page, '🔄 ۱', null);
      assert.equal(await status.evaluate((el) => el.classList.contains('is-offline')), true);

      server = await startStandIn({ stateFile, port });
      // The retry timer's next push goes through; the line says the server answered.
      await waitForCounts(page, '🔄 ۰', null);
      await waitForText(status.locator('span').nth(1), 'آنلاین');
      await page.context().close();
    } finally {
      await server.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
