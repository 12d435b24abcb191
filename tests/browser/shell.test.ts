// The signed-in shell against the stand-in server: each role sees only its own sections, a route of
// another section is turned away by its guard, and the sync status follows the outbox.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startHarness, type Harness } from './harness';
import { approveAsManager, navigateInApp, openDrawer, openSignedIn, waitForCounts, waitForValue } from './shell-steps';
import { demoOperator } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

describe('navigation of the shell by role', () => {
  const cases = [
    {
      who: 'a cashier',
      device: 'SORM2025DEV1',
      pin: '1111',
      role: 'صندوقدار',
      home: '/sale',
      top: ['فروش', 'کالاها', 'مشتریان', 'گزارشها'],
      menu: ['فروش', 'فروشها', 'میزها', 'دریافت/پرداخت', 'شیفت', 'کالاها', 'طرفحسابها', 'روز', 'همگامسازی', 'تنظیمات', 'راهنما'],
      refused: '/ghabz',
    },
    {
      who: 'a storekeeper',
      device: 'SORM2025DEV1',
      pin: '4444',
      role: 'انباردار',
      home: '/ghabz',
      top: ['قبض خروج', 'کالاها', 'مشتریان', 'گزارشها'],
      menu: ['قبض خروج', 'کالاها', 'طرفحسابها', 'روز', 'همگامسازی', 'تنظیمات', 'راهنما'],
      refused: '/shift',
    },
    {
      who: 'a marketer',
      device: 'SORM2025DEV1',
      pin: '3333',
      role: 'بازاریاب',
      home: '/sale',
      top: ['فروش', 'سفارش', 'کالاها', 'مشتریان', 'گزارشها'],
      menu: ['فروش', 'فروشها', 'میزها', 'سفارش', 'دریافت/پرداخت', 'شیفت', 'کالاها', 'طرفحسابها', 'روز', 'همگامسازی', 'تنظیمات', 'راهنما'],
      refused: '/ghabz',
    },
    {
      who: 'a manager on a device without marketer orders',
      device: 'SORM2025DEV2',
      pin: '5555',
      role: 'مدیر',
      home: '/sale',
      top: ['فروش', 'قبض خروج', 'کالاها', 'مشتریان', 'گزارشها'],
      menu: ['فروش', 'فروشها', 'میزها', 'دریافت/پرداخت', 'قبض خروج', 'شیفت', 'کالاها', 'طرفحسابها', 'روز', 'همگامسازی', 'تنظیمات', 'راهنما'],
      refused: '/sefaresh',
    },
  ];

  for (const c of cases) {
    it(`${c.who} sees only the sections of the role and is turned away from ${c.refused}`, async () => {
      const page = await openSignedIn(harness, c.device, c.pin);
      await page.waitForURL((url) => url.pathname === c.home, { timeout: 10_000 });
      const shell = page.locator('app-shell');
      assert.equal(await shell.locator('.shell__operator > span').textContent(), demoOperator(c.pin).name);
      assert.equal(await shell.locator('.shell__role').textContent(), c.role);

      assert.deepEqual((await shell.locator('.top-links a').allTextContents()).map((t) => t.trim()), c.top);
      await shell.getByLabel('سایر بخشها').click();
      const menu = shell.locator('.shell__menu');
      await menu.waitFor();
      assert.deepEqual((await menu.locator('a').allTextContents()).map((t) => t.trim()), c.menu);
      // The bottom bar of narrow windows carries the same entries.
      assert.deepEqual(await shell.locator('.shell__nav-item .label').allTextContents(), c.menu);

      // An entry of the menu opens its page and closes the menu.
      await menu.getByRole('link', { name: 'همگامسازی' }).click();
      await page.waitForURL('**/sync');
      assert.equal(await menu.isVisible(), false);

      await navigateInApp(page, c.refused);
      await page.waitForURL((url) => url.pathname === c.home, { timeout: 10_000 });
      await page.context().close();
    });
  }
});

describe('sync status of the shell', () => {
  it('the pending and error counts follow the outbox while the server refuses, and fall back to 0 after a retry', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '5555');
    // Whatever the sign-in queued is sent before the server starts refusing.
    await waitForCounts(page, '🔄 ۰', null);

    const down = standIn.faults.add({ path: 'push', status: 500, body: { message: 'سرور موقتاً در دسترس نیست' } });
    await openDrawer(page);
    await approveAsManager(page, '5555');
    await waitForValue(() => standIn.requests.list('push').some((r) => r.status === 500), true);
    await waitForCounts(page, '🔄 ۱', null);

    // The server answers again but rejects the event: the retry after the back-off makes it an error row.
    standIn.faults.remove(down.id);
    standIn.faults.add({ path: 'push', rejectRows: [{ kind: 'audit', message: 'رویداد پذیرفته نشد' }] });
    await waitForCounts(page, '🔄 ۰', '⚠ ۱', 20_000);

    standIn.faults.clear();
    const before = standIn.requests.list('push').length;
    await page.locator('app-shell .shell__pending').click();
    await page.waitForURL('**/sync');
    await page.getByRole('button', { name: 'تلاش دوباره برای همهٔ خطاها' }).click();
    await waitForCounts(page, '🔄 ۰', null);

    const resent = standIn.requests.list('push').slice(before);
    const events = resent.flatMap((r) => (r.status === 200 ? ((r.body as { auditha?: Record<string, unknown>[] }).auditha ?? []) : []));
    assert.deepEqual(
      events.map((e) => [e['action'], e['taeedKonandeKarbarId']]),
      [['open_drawer', '5']],
      'the approved drawer event reaches the server with its approver',
    );
    await page.context().close();
  });
});
