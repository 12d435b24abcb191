// The day page against the stand-in server: sales seeded on the device and pushed by the real sync
// engine, the close reasons that follow the queue, and the day close with the server's verdict.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { putAll, readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { FIGURE_PAGE_SCREENS, figuresNotWhole, probeCall } from './sale-fit-probes';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const ONLINE_NEEDED = 'برای بستن روز باید آنلاین باشید.';
const ERRORS_FIRST = 'ابتدا خطاهای صف ارسال را برطرف کنید (صفحهٔ همگامسازی).';
const QUEUE_NOT_EMPTY = 'منتظر ارسال کامل صف همگامسازی باشید.';

/** A sale of one demo item of today, stored unsent with its pending row as the register writes them. */
async function seedSale(page: Page, fields: { vaziat?: 'ghatei' | 'movaghat'; amount?: string } = {}): Promise<string> {
  const clientUuid = randomUUID();
  const amount = fields.amount ?? '150000';
  const vaziat = fields.vaziat ?? 'ghatei';
  const tarikh = new Date().toISOString();
  const line = { clientUuid: randomUUID(), kalaId: '101', teadad: '1.000', mablaghVahed: amount, takhfif: '0', aslClientUuid: null };
  const pardakhtList = vaziat === 'movaghat' ? [] : [{ noe: 'naghd', mablagh: amount, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null }];
  const common = {
    clientUuid, shomareDastgah: 'P1-000001', tarikh, noe: 'forosh', vaziat, aslClientUuid: null, karbarId: '6',
    customerId: null, customerClientUuid: null, mizName: null, takhfif: '0', tozihat: '', shiftClientUuid: null,
  };
  await putAll(page, 'sale', [{
    ...common,
    kalaList: [{ ...line, darsadeMaliat: '0' }],
    pardakhtList,
    mablaghKolBedoneTakhfif: amount, maliat: '0', mablaghKol: amount, mojodiManfi: false,
    syncStatus: 'pending', serverMessage: null, serverId: null, createdAt: tarikh,
  }]);
  const payload = { ...common, kalaList: [line], pardakhtList, taeedKonandeKarbarId: null };
  await putAll(page, 'outbox', [{ kind: 'faktor', clientUuid, payload, status: 'pending', message: null, attempts: 0, createdAt: tarikh, updatedAt: tarikh }]);
  return clientUuid;
}

async function goOffline(page: Page): Promise<void> {
  await page.context().setOffline(true);
  await page.waitForFunction(() => !navigator.onLine);
}

/** The engine pushes when the network comes back, as it does after an outage. */
async function networkReturns(page: Page): Promise<void> {
  await goOffline(page);
  await page.context().setOffline(false);
}

/** Waits until the push has marked the stored sale as the server's. */
async function waitForSent(page: Page, clientUuid: string): Promise<void> {
  const status = async () =>
    (await readAll<{ clientUuid: string; syncStatus: string }>(page, 'sale')).find((s) => s.clientUuid === clientUuid)?.syncStatus;
  await waitForValue(status, 'sent');
}

function dayPage(page: Page) {
  const root = page.locator('app-ruz-page');
  const reason = root.locator('section.day-close .reason');
  const tile = (section: string, caption: string) =>
    root.locator(`section.${section} .grid > div`).filter({ has: page.locator('span', { hasText: new RegExp(`^${caption}$`) }) }).locator('strong');
  return {
    root,
    server: (caption: string) => tile('server-day', caption),
    local: (caption: string) => tile('local-day', caption),
    refresh: root.getByRole('button', { name: 'بهروزرسانی' }),
    close: root.locator('section.day-close button.close-action'),
    reason,
    closeError: root.locator('section.day-close .alert'),
    /** The shown reason, or the empty text when the close is possible. */
    reasonText: async () => ((await reason.count()) ? await reason.textContent() : ''),
  };
}

async function openDayPage(page: Page) {
  await navigateInApp(page, '/ruz');
  const day = dayPage(page);
  await day.root.waitFor();
  return day;
}

async function confirmClose(page: Page): Promise<void> {
  const dialog = page.locator('app-confirm-dialog [role=dialog]');
  await dialog.getByRole('button', { name: 'بله، روز را ببند' }).click();
  await dialog.waitFor({ state: 'detached' });
}

describe('day page', () => {
  it('offline shows the local sale only; once pushed, a refresh counts it on the server alone and the day closes', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    // The server takes no push until the network is back, so the seeded sale stays on the device
    // however soon the engine tries to send it.
    const refused = standIn.faults.add({ path: 'push', drop: true });
    const clientUuid = await seedSale(page);
    await goOffline(page);
    const day = await openDayPage(page);

    await waitForText(day.root.locator('section.server-day p'), 'برای دیدن وضعیت روز سرور، باید آنلاین باشید.');
    assert.equal(await day.refresh.isDisabled(), true);
    assert.equal(await day.close.isDisabled(), true);
    assert.equal(await day.reason.textContent(), ONLINE_NEEDED);
    // The local card fills once the store has been read, after the server card has its text.
    await waitForText(day.local('تعداد فروش'), '۱');
    assert.equal(await day.local('جمع فروش').textContent(), '۱۵۰,۰۰۰');
    assert.equal(await day.root.locator('.heading-metric strong').textContent(), '۱');

    standIn.faults.remove(refused.id);
    await page.context().setOffline(false);
    await waitForSent(page, clientUuid);
    await waitForValue(() => day.refresh.isEnabled(), true);
    await waitForValue(() => day.close.isEnabled(), true);
    await day.refresh.click();
    await waitForText(day.server('تعداد فروش'), '۱');
    assert.equal(await day.server('جمع فروش').textContent(), '۱۵۰,۰۰۰');
    // A pushed sale leaves the local card, read again after the server's answer.
    await waitForText(day.local('تعداد فروش'), '۰');
    assert.equal(await day.local('جمع فروش').textContent(), '۰');

    await day.close.click();
    await confirmClose(page);
    await waitForText(day.server('وضعیت'), 'بسته');
    assert.equal(await day.server('کارتبهکارت/انتقال').textContent(), '۰');
    assert.equal(await day.server('جمع فروش').textContent(), '۱۵۰,۰۰۰');
    assert.equal(await day.closeError.count(), 0);
    // The day is done: nothing to close a second time.
    assert.equal(await day.close.isDisabled(), true);
    assert.equal(await day.root.locator('section.day-close .close-done').textContent(), 'روز بسته شد؛ فاکتورها و اسناد نهایی این روز روی سرور ساخته شد.');
    assert.equal(await day.reason.count(), 0);
    await page.context().close();
  });

  it('the close waits for a row the server has not taken, then for a rejected one', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    const day = await openDayPage(page);
    await waitForValue(() => day.close.isEnabled(), true);

    // Answered without a result for the row: it stays pending.
    const unanswered = standIn.faults.add({ path: 'push', status: 200, body: { results: [] } });
    const clientUuid = await seedSale(page);
    await networkReturns(page);
    await waitForValue(day.reasonText, QUEUE_NOT_EMPTY);
    assert.equal(await day.close.isDisabled(), true);

    standIn.faults.remove(unanswered.id);
    standIn.faults.add({ path: 'push', rejectRows: [{ kind: 'faktor', clientUuid, message: 'کالا پیدا نشد' }] });
    await networkReturns(page);
    await waitForValue(day.reasonText, ERRORS_FIRST);
    assert.equal(await day.close.isDisabled(), true);
    await day.refresh.click();
    await waitForText(day.local('تعداد فروش'), '۱');
    assert.equal(await day.server('تعداد فروش').textContent(), '۰', 'a rejected sale counts on the device only');
    await page.context().close();
  });

  it('a failed day request shows its error; a close refused for a provisional sale shows the server message', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    standIn.faults.add({ path: 'ruz', method: 'GET', status: 500, times: 1 });
    const day = await openDayPage(page);
    await waitForText(day.root.locator('section.server-day p'), 'دریافت گزارش سرور ناموفق بود؛ اتصال را بررسی و دوباره تلاش کنید.');

    const clientUuid = await seedSale(page, { vaziat: 'movaghat', amount: '80000' });
    await networkReturns(page);
    await waitForSent(page, clientUuid);
    await waitForValue(() => day.close.isEnabled(), true);
    await day.refresh.click();
    await waitForText(day.server('وضعیت'), 'باز');
    await waitForText(
      day.root.locator('section.server-day .alert'),
      '۱ فاکتور موقتِ تسویهنشده هست؛ تا تسویه یا حذف نشوند روز بسته نمیشود («فروشها» ← فقط موقت).',
    );

    await day.close.click();
    await confirmClose(page);
    await day.closeError.waitFor();
    assert.equal(await day.closeError.textContent(), 'فاکتور موقتِ تسویه‌نشده هست؛ روز بسته نشد.');
    assert.equal(await day.server('وضعیت').textContent(), 'باز');
    await page.context().close();
  });
});

describe('long figures on the day page', () => {
  /** A day of figures of 13 to 16 digits, as the server may add a day's sales up. */
  const SERVER_DAY = {
    ruz: { id: 'd1', tarikh: new Date().toISOString() }, vaziat: 'baz', tedadForosh: 123456,
    jameForosh: '1999999999999998', jameBargasht: '1234567890123', jameNaghd: '999999999999999',
    jamePos: '88888888888888', jameNasie: '7777777777777', jameEnteghal: '1000000000000001',
    tedadMovaghat: 0, tedadBatel: 0, tedadShiftBaz: 0,
  };
  /** Two unsent sales of 15 digits each: the local sums reach 16. */
  const payment = (noe: string, mablagh: string) => ({ noe, mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null });
  const localSale = (id: number, pardakhtList: unknown[]) => ({
    id, clientUuid: randomUUID(), shomareDastgah: `P1-00000${id}`, tarikh: new Date().toISOString(), noe: 'forosh', vaziat: 'ghatei',
    aslClientUuid: null, karbarId: '6', customerId: null, customerClientUuid: null, mizName: null, takhfif: '0', tozihat: '',
    shiftClientUuid: null, kalaList: [], pardakhtList, mablaghKolBedoneTakhfif: '999999999999999', maliat: '0',
    mablaghKol: '999999999999999', mojodiManfi: false, syncStatus: 'error', serverMessage: null, serverId: null,
    createdAt: new Date().toISOString(),
  });

  for (const screen of FIGURE_PAGE_SCREENS) {
    it(`at ${screen.width}x${screen.height} every tile shows its figure of 13 to 16 digits whole, none under the next tile`, async () => {
      harness.standIn!.faults.add({ path: 'ruz', method: 'GET', status: 200, body: SERVER_DAY });
      const page = await openSignedIn(harness, 'SORM2025DEV1', '666666', {
        viewport: { width: screen.width, height: screen.height },
        context: screen.phone ? { hasTouch: true, isMobile: true } : {},
      });
      await putAll(page, 'sale', [
        localSale(801, [payment('naghd', '999999999999999')]),
        localSale(802, [payment('pos', '9999999999999'), payment('nasie', '99999999999999'), payment('enteghal', '890000000000001')]),
      ]);
      const day = await openDayPage(page);
      await waitForText(day.server('جمع فروش'), '۱,۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۸');
      await waitForText(day.local('جمع فروش'), '۱,۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۸');

      const problems = await page.evaluate<string[]>(probeCall(figuresNotWhole, null, ['app-ruz-page .grid strong'], '.grid > *'));
      assert.deepEqual(problems, []);
      await page.context().close();
    });
  }
});
