// The operator sign-in against the stand-in's demo shop: right and wrong PINs, the shared lock-out,
// leaving the device, and the lock screen after a restart.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { putAll, readAll, readDeviceMeta } from './device-db';
import { type Harness, startHarness } from './harness';
import { enrolDevice, openEnrolled, signIn, typePin } from './sign-in';

interface StoredEvent {
  action: string;
  karbarId: string | null;
  before: unknown;
  after: unknown;
}

const auditEvents = (page: Page) => readAll<StoredEvent>(page, 'auditEvent');
const alertText = async (page: Page) => (await page.locator('app-operator-login-page .login [role=alert]').first().textContent())?.trim();

describe('operator sign-in', () => {
  let harness: Harness;

  before(async () => {
    harness = await startHarness({ standIn: true });
  });
  after(async () => {
    await harness.close();
  });

  it("right PIN lands on the operator's first section and records the sign-in", async () => {
    const page = await openEnrolled(harness);
    const login = page.locator('app-operator-login-page');
    assert.equal((await login.locator('h1').textContent())?.trim(), 'ورود به صندوق');
    const names = await login.getByRole('group', { name: 'انتخاب اپراتور' }).locator('.who strong').allTextContents();
    assert.ok(!names.includes('اپراتور غیرفعال'), 'inactive operators are not listed');
    assert.ok(names.includes('سارا صندوقدار'));

    await signIn(page, '1111');
    assert.match(page.url(), /\/sale$/);
    const events = await auditEvents(page);
    assert.deepEqual(events.map((e) => [e.action, e.karbarId, e.before, e.after]), [['login', '1', null, { karbarId: '1' }]]);

    // Opened in the app while she is signed in and unlocked, the sign-in switches operators. The
    // store keeper of this device (all sections enabled) opens on the exit slips.
    await page.evaluate(() => {
      history.pushState(null, '', '/login');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await signIn(page, 'حسن انباردار');
    assert.match(page.url(), /\/ghabz$/);
    const last = (await auditEvents(page)).at(-1);
    assert.deepEqual([last?.action, last?.karbarId, last?.before], ['switch_user', '4', { previousKarbarId: '1' }]);
    await page.context().close();
  });

  it('wrong PINs in the approval dialog and on the sign-in share one count and lock both for 30 seconds', async () => {
    const context = await harness.newContext();
    await context.clock.install();
    const page = await context.newPage();
    await page.goto(`${harness.baseUrl}/activation`, { waitUntil: 'load' });
    await enrolDevice(page, harness.standIn!.url);
    const login = page.locator('app-operator-login-page');

    // Leaving the device asks a manager; four wrong PINs there, then the request is cancelled.
    await login.getByRole('button', { name: 'خروج از حساب کاربری این دستگاه' }).click();
    await login.getByRole('alertdialog', { name: 'خروج از این دستگاه' }).getByRole('button', { name: 'بله، خارج شو' }).click();
    const dialog = page.locator('app-manager-approval-dialog [role=dialog]');
    await dialog.getByRole('button', { name: 'نگار مدیر' }).click();
    for (const left of ['۴', '۳', '۲', '۱']) {
      await dialog.locator('input').fill('1234');
      await dialog.locator('input').press('Enter');
      await dialog.getByText(`(${left} تلاش باقیمانده)`).waitFor();
    }
    await dialog.getByRole('button', { name: 'بازگشت' }).click();
    await dialog.getByRole('button', { name: 'انصراف (Esc)' }).click();
    await login.getByText('خروج بدون تأیید مدیر انجام نشد.').waitFor();

    // The fifth wrong PIN, on the sign-in, starts the lock-out.
    await login.getByRole('group', { name: 'انتخاب اپراتور' }).getByRole('button', { name: 'سارا صندوقدار' }).click();
    await typePin(page, '9999');
    await login.getByText('تعداد تلاشهای اشتباه زیاد بود. ۳۰ ثانیه صبر کنید.').waitFor();
    const notice = login.locator('.lock-notice');
    assert.match((await notice.textContent())?.trim() ?? '', /^تلاش دوباره تا (۳۰|۲۹) ثانیه دیگر مسدود است\.$/);
    assert.equal(await login.locator('input[name=pin]').isDisabled(), true);
    assert.equal(await login.getByRole('group', { name: 'صفحهکلید رمز' }).getByRole('button', { name: '۱' }).isDisabled(), true);
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('posPinLockout'))) ?? '{}');
    assert.equal(stored.wrong, 5);
    assert.ok(Math.abs(stored.until - (await page.evaluate(() => Date.now())) - 30_000) < 2_000);

    await page.clock.fastForward(15_000);
    await login.getByText(/تلاش دوباره تا (۱۵|۱۴) ثانیه دیگر/).waitFor();
    await page.clock.fastForward(16_000);
    await notice.waitFor({ state: 'detached' });
    assert.equal(await login.locator('.login [role=alert]').count(), 0);
    // The count starts again from zero.
    await typePin(page, '9999');
    await login.getByText('رمز نادرست است (۴ تلاش باقیمانده)').waitFor();
    await context.close();
  });

  it('on a 1366x768 screen the chosen operator\'s field takes the keys, a wrong PIN is told beside it in sight, and the leave question shows its buttons', async () => {
    const screen = { width: 1366, height: 768 };
    const page = await openEnrolled(harness, undefined, { viewport: screen });
    const login = page.locator('app-operator-login-page');
    const inSight = async (locator: Locator) => {
      const box = (await locator.boundingBox())!;
      return box.y >= 0 && box.y + box.height <= screen.height;
    };

    await login.getByRole('button', { name: 'خروج از حساب کاربری این دستگاه' }).click();
    const question = login.getByRole('alertdialog', { name: 'خروج از این دستگاه' });
    const answers = [question.getByRole('button', { name: 'بله، خارج شو' }), question.getByRole('button', { name: 'انصراف' })];
    assert.deepEqual([await inSight(answers[0]), await inSight(answers[1])], [true, true]);
    await answers[1].click();

    await login.getByRole('button', { name: 'سارا صندوقدار' }).click();
    await page.keyboard.type('9999');
    await page.keyboard.press('Enter');
    const alert = login.getByRole('alert');
    await alert.waitFor();
    assert.equal((await alert.textContent())?.trim(), 'رمز نادرست است (۴ تلاش باقیمانده)');
    const field = (await login.locator('input[name=pin]').boundingBox())!;
    const told = (await alert.boundingBox())!;
    assert.ok(told.y >= field.y + field.height && told.y - (field.y + field.height) <= 16, 'the alert sits right under the field');
    const buttons = [alert, login.getByRole('button', { name: 'ورود به صندوق' }), login.getByRole('button', { name: 'انتخاب اپراتور دیگر' })];
    assert.deepEqual(await Promise.all(buttons.map(inSight)), [true, true, true]);
    assert.equal(await page.evaluate(() => document.scrollingElement!.scrollHeight <= innerHeight), true, 'the view needs no scrolling');

    // The field has the keys back after the check.
    await page.keyboard.type('1111');
    await page.keyboard.press('Enter');
    await page.waitForURL(/\/sale$/);
    await page.context().close();
  });

  it('after a restart the last operator waits locked; the right PIN unlocks and records a return', async () => {
    const page = await openEnrolled(harness);
    await signIn(page, 'رضا سرشیفت');
    await page.reload({ waitUntil: 'load' });
    await page.waitForURL(/\/login$/);
    const login = page.locator('app-operator-login-page');
    await login.getByRole('heading', { name: 'صندوق قفل است' }).waitFor();
    assert.equal((await login.locator('.current strong').textContent())?.trim(), 'رضا سرشیفت');
    assert.equal((await login.locator('.current small').textContent())?.trim(), 'اپراتور فعلی');
    await typePin(page, '2222');
    await page.waitForURL(/\/sale$/);
    const last = (await auditEvents(page)).at(-1);
    assert.deepEqual([last?.action, last?.karbarId, last?.before], ['login', '2', { previousKarbarId: '2' }]);
    await page.context().close();
  });

  it('leaving the device is refused while a row is unsent, and with approval wipes the data but keeps the server address', async () => {
    const standIn = harness.standIn!;
    const page = await openEnrolled(harness);
    standIn.faults.add({ path: 'push', status: 500 });
    try {
      const row = {
        kind: 'audit', clientUuid: 'unsent-1', payload: {}, status: 'error', message: 'رد شد', attempts: 1,
        createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
      };
      await putAll(page, 'outbox', [row]);
      const login = page.locator('app-operator-login-page');
      const leave = login.getByRole('button', { name: 'خروج از حساب کاربری این دستگاه' });
      await leave.click();
      await login.getByText(/^۱ سند هنوز به سرور ارسال نشده است\./).waitFor();
      assert.equal(await login.getByRole('alertdialog').count(), 0);
      assert.equal(await page.locator('app-manager-approval-dialog [role=dialog]').count(), 0);

      const [stored] = await readAll<{ id: number }>(page, 'outbox');
      await putAll(page, 'outbox', [{ ...row, id: stored.id, status: 'sent' }]);
      await leave.click();
      const box = login.getByRole('alertdialog', { name: 'خروج از این دستگاه' });
      assert.match((await box.textContent()) ?? '', /اتصال این دستگاه به «فروشگاه نمونه سورملین» قطع میشود/);
      await box.getByRole('button', { name: 'بله، خارج شو' }).click();
      const dialog = page.locator('app-manager-approval-dialog [role=dialog]');
      assert.equal((await dialog.locator('.reason').textContent())?.trim(), 'خروج این دستگاه از حساب شرکت');
      await dialog.getByRole('button', { name: 'کامران مالک' }).click();
      await dialog.locator('input').fill('666666');
      await Promise.all([page.waitForEvent('load'), dialog.locator('input').press('Enter')]);
      await page.waitForURL(/\/activation$/);
      const meta = await readDeviceMeta(page);
      assert.equal(meta['deviceToken'] ?? null, null);
      assert.equal(meta['serverUrl'], standIn.url);
      assert.deepEqual([(await readAll(page, 'karbar')).length, (await readAll(page, 'outbox')).length], [0, 0]);
    } finally {
      standIn.faults.clear();
    }
    await page.context().close();
  });
});
