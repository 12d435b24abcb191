// The sync page against the stand-in server: a row the server rejects shows as an error with the
// server's message, and goes through once the server accepts it again.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startHarness, type Harness } from './harness';
import { approveAsManager, openDrawer, openSignedIn, waitForCounts, waitForText, waitForValue } from './shell-steps';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

describe('sync page', () => {
  it('retries an error row after the server accepts again; the server message is shown as text', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    await waitForCounts(page, '🔄 ۰', null);

    // Markup in a server message stays text.
    const message = 'رویداد <b>کشو</b> پذیرفته نشد';
    standIn.faults.add({ path: 'push', rejectRows: [{ kind: 'audit', message }] });
    await openDrawer(page);
    await approveAsManager(page, '666666');
    await waitForCounts(page, '🔄 ۰', '⚠ ۱');

    await page.locator('app-shell .shell__pending').click();
    await page.waitForURL('**/sync');
    const sync = page.locator('app-sync-page');
    await sync.locator('.row .badge--error').waitFor();
    const index = await sync.locator('.row').evaluateAll((rows) => rows.findIndex((r) => r.querySelector('.badge--error')));
    const row = sync.locator('.row').nth(index);
    assert.equal(await row.locator('.kind').textContent(), 'رویدادنگاری');
    assert.equal((await row.locator('.badge').textContent())?.trim(), 'خطا');
    assert.equal(await row.locator('.message').textContent(), message);
    const summary = () =>
      sync.locator('.summary > div').evaluateAll((items) =>
        items.map((item) => [item.querySelector('.caption')?.textContent, item.querySelector('strong')?.textContent?.trim()]),
      );
    const [online, pending, errors, lastSync] = await summary();
    assert.deepEqual([online, pending, errors], [['اتصال شبکه', 'آنلاین'], ['در صف ارسال', '۰'], ['خطا', '۱']]);
    assert.notEqual(lastSync![1], '—');
    const retryAll = sync.getByRole('button', { name: 'تلاش دوباره برای همهٔ خطاها' });
    assert.equal(await retryAll.isEnabled(), true);

    standIn.faults.clear();
    await row.getByRole('button', { name: 'تلاش دوباره', exact: true }).click();
    await waitForText(row.locator('.badge'), 'ارسالشده');
    assert.equal(await row.getByRole('button').count(), 0, 'a sent row offers no actions');
    assert.equal(await sync.locator('.badge--error').count(), 0);
    await waitForCounts(page, '🔄 ۰', null);
    assert.equal(await retryAll.isEnabled(), false);
    assert.deepEqual((await summary()).slice(1, 3), [['در صف ارسال', '۰'], ['خطا', '۰']]);
    await page.context().close();
  });

  it('a full re-pull past a keyless item and an oversized logo says why on the page, fetches that logo once and takes everything after the items', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    await page.locator('app-shell .shell__pending').click();
    await page.waitForURL('**/sync');
    const sync = page.locator('app-sync-page');
    standIn.faults.add({ path: 'pull', entity: 'kala', addItems: [{ code: 'X1', name: 'بی‌کلید', barcodes: [] }] });
    const patch = await fetch(`${standIn.url}/admin/companies/1`, { method: 'PATCH', body: JSON.stringify({ logoId: 'logo-big', logoBytes: 600_000 }) });
    assert.equal(patch.status, 200);
    standIn.requests.clear();

    const repull = sync.locator('.actions button').first();
    const lastEntityPulls = () => standIn.requests.list('pull').filter((r) => r.query['entity'] === 'customerMande').length;
    for (let round = 1; round <= 2; round++) {
      await waitForValue(() => repull.isEnabled(), true);
      await repull.click();
      await waitForValue(lastEntityPulls, round);
    }
    await waitForValue(() => repull.isEnabled(), true);
    await waitForText(sync.locator('.pull-notice').first(), '۱ رکورد «کالاها» بدون شناسه از سرور رسید و کنار گذاشته شد.');
    assert.match((await sync.locator('.pull-notice').nth(1).textContent()) ?? '', /^لوگوی شرکت پذیرفته نشد: حجم آن ۵۸۶ کیلوبایت است/);
    assert.equal(await sync.locator('[role=alert]').count(), 0, 'the pull did not fail');
    assert.equal(standIn.requests.list('company-logo').length, 1);
    standIn.faults.clear();
    await page.context().close();
  });
});
