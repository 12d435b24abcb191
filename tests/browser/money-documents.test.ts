// The exit-slip and the receipts-and-payments pages against the stand-in server: slips numbered on
// the device against the demo drafts, their quantities held until the server's figure carries them,
// a refused slip taken out of the queue with a manager's approval; a cheque receipt that moves the
// party's balance on the server, made just after midnight in Tehran and listed under that day.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { approveAsManager, navigateInApp, openSignedIn, waitForCounts, waitForText, waitForValue } from './shell-steps';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const DEVICE = 'SORM2025DEV2';
const YOGURT = 'ماست ۹۰۰ گرمی';

interface StoredSlip {
  clientUuid: string;
  shomareDastgah: string;
  syncStatus: string;
  createdAt: string;
  kalaList: { anbarHavaleKalaId: string; teadad: string }[];
}
interface StoredDraft {
  id: string;
  pulledAt: string;
}

/** Leaves the page and comes back, so it reads its lists again. */
async function reopen(page: Page, path: string): Promise<void> {
  await navigateInApp(page, '/sync');
  await page.locator('app-sync-page').waitFor();
  await navigateInApp(page, path);
}

function slipPage(page: Page) {
  const root = page.locator('app-ghabz-page');
  const numbers = () => root.locator('.slip .number').allTextContents();
  const row = (number: string) => root.locator('.slip').filter({ has: page.locator('.number', { hasText: number }) });
  const openDraft = async (shomare: string) => {
    await root.locator('button.draft', { hasText: shomare }).click();
    await root.locator('.slip-form').waitFor();
  };
  const yogurtRemaining = () => root.locator('.line', { hasText: YOGURT }).locator('.remaining');
  const typeYogurt = async (typed: string) => {
    const field = root.getByLabel(`تعداد ${YOGURT}`);
    await field.fill('');
    await field.pressSequentially(typed);
    return field;
  };
  const save = () => root.getByRole('button', { name: 'ثبت قبض' }).click();
  return { root, numbers, row, openDraft, yogurtRemaining, typeYogurt, save };
}

describe('exit slips', () => {
  it('numbers slips on the device, holds their quantities until the server carries them, and frees a refused one', async () => {
    const page = await openSignedIn(harness, DEVICE, '4444');
    await page.waitForURL((url) => url.pathname === '/ghabz');
    const slips = slipPage(page);

    await slips.openDraft('H-۷۰۰۱');
    await waitForText(slips.yogurtRemaining(), 'مانده ۴.۵');
    const field = await slips.typeYogurt('2٫5');
    assert.equal(await field.inputValue(), '2.5');
    await slips.root.locator('input[name=tahvilGirandeName]').fill('رضا');
    await slips.save();
    await waitForValue(slips.numbers, ['P2-1']);

    // Held locally: 4.5 − 2.5 leaves 2, and 2.5 more is refused with that figure.
    await slips.openDraft('H-۷۰۰۱');
    await waitForText(slips.yogurtRemaining(), 'مانده ۲');
    await slips.typeYogurt('2.5');
    await slips.save();
    await waitForText(slips.root.locator('.slip-form .error'), `تعداد «${YOGURT}» بیشتر از مانده (۲) است.`);

    // Accepted and pulled again: the server's 2 carries the slip, which no longer counts twice.
    const stored = async () => (await readAll<StoredSlip>(page, 'ghabz'))[0];
    await waitForValue(async () => (await stored())?.syncStatus, 'sent');
    const [first] = await readAll<StoredSlip>(page, 'ghabz');
    await waitForValue(async () => {
      const draft = (await readAll<StoredDraft>(page, 'havaleBaz')).find((d) => d.id === '7001');
      return !!draft && draft.pulledAt > first.createdAt;
    }, true);
    assert.deepEqual(first.kalaList, [{ anbarHavaleKalaId: '70012', teadad: '2.5' }]);
    await reopen(page, '/ghabz');
    await slips.openDraft('H-۷۰۰۱');
    await waitForText(slips.yogurtRemaining(), 'مانده ۲');

    await waitForCounts(page, '🔄 ۰', null);
    harness.standIn!.faults.add({ path: 'push', times: 1, rejectRows: [{ kind: 'ghabz', message: 'انبار این حواله قفل است.' }] });
    await slips.typeYogurt('1');
    await slips.save();
    await waitForValue(slips.numbers, ['P2-2', 'P2-1']);
    await waitForValue(async () => (await readAll<StoredSlip>(page, 'ghabz')).map((s) => s.syncStatus), ['sent', 'error']);

    await reopen(page, '/ghabz');
    const refused = slips.row('P2-2');
    await waitForText(refused.locator('.pos-badge'), 'خطا');
    await waitForText(refused.locator('.server-message'), 'انبار این حواله قفل است.');
    await slips.openDraft('H-۷۰۰۱');
    await waitForText(slips.yogurtRemaining(), 'مانده ۱');
    await slips.root.getByRole('button', { name: 'بازگشت' }).click();

    await refused.getByRole('button', { name: 'حذف از صف ارسال' }).click();
    await approveAsManager(page, '5555');
    await waitForText(refused.locator('.pos-badge'), 'حذفشده از صف ارسال');
    assert.equal(await refused.getByRole('button', { name: 'حذف از صف ارسال' }).count(), 0);
    await slips.openDraft('H-۷۰۰۱');
    await waitForText(slips.yogurtRemaining(), 'مانده ۲');
    await harness.screenshot(page, 'exit-slip-page');
  });
});

/** Opens a shift with no float, then the receipts and payments page with the demo party علی رضایی picked. */
async function receiptsForAli(page: Page) {
  await navigateInApp(page, '/shift');
  const shift = page.locator('app-shift-page');
  await shift.locator('input[name=mojodiAvalie]').fill('0');
  await shift.getByRole('button', { name: 'باز کردن شیفت' }).click();
  await shift.locator('section.shift-open').waitFor();

  await navigateInApp(page, '/hazine');
  const root = page.locator('app-hazine-page');
  await root.locator('.no-shift').waitFor({ state: 'detached' });
  await root.getByRole('button', { name: '👤 انتخاب طرف حساب…' }).click();
  const picker = page.locator('app-customer-picker-dialog');
  await picker.locator('[data-customer]', { hasText: 'علی رضایی' }).getByRole('button', { name: 'انتخاب' }).click();
  return root;
}

describe('receipts and payments', () => {
  it("records a cheque receipt at 00:30 in Tehran under that day and moves the party's balance on the server", async () => {
    const page = await openSignedIn(harness, DEVICE, '1111', { context: { timezoneId: 'Asia/Tehran' } });
    // 00:30 in Tehran on 2026-03-02, still 1 March in UTC.
    await page.clock.setFixedTime(new Date('2026-03-01T21:00:00.000Z'));
    const balance = () => harness.standIn!.shop.companies[0]!.tables.customerMande.get('101')?.['mande'];
    assert.equal(balance(), '1250000');

    const root = await receiptsForAli(page);
    await root.getByRole('button', { name: 'چک', exact: true }).click();
    await root.locator('select[name=bankId]').selectOption({ label: 'بانک ملت' });
    await root.locator('input[name=shomareCheck]').fill('۸۸۱۲');
    await root.locator('input[name=shomareSayadi]').fill('۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶');
    await root.locator('input[name=sarresidText]').fill('۱۴۰۵/۰۸/۱۵');
    const amount = root.locator('input[name=mablagh]');
    await amount.click();
    await amount.pressSequentially('500000');
    await root.getByRole('button', { name: 'ثبت', exact: true }).click();

    const rows = root.locator('.doc');
    await waitForValue(() => rows.locator('.detail').allTextContents(), ['چک، ۰۰:۳۰']);
    assert.equal((await rows.locator('.amount').textContent())?.trim(), '۵۰۰,۰۰۰');
    await waitForText(root.locator('.today-count'), '۱');
    await waitForText(root.getByRole('button', { name: /^👤/ }), '👤 انتخاب طرف حساب…');
    // Cleared, but still a cheque: the type and the method stay for the next document.
    assert.deepEqual(
      await Promise.all(['shomareCheck', 'shomareSayadi', 'sarresidText'].map((name) => root.locator(`input[name=${name}]`).inputValue())),
      ['', '', ''],
    );

    const [doc] = await readAll<Record<string, unknown>>(page, 'hazine');
    assert.deepEqual(
      [doc['tarikh'], doc['noe'], doc['customerId'], doc['mablagh'], doc['shomareSayadi'], doc['sarresidDate'], doc['shomareCheck']],
      ['2026-03-01T21:00:00.000Z', 'chek', '101', '500000', '1234567890123456', '2026-11-06T12:00:00.000Z', '8812'],
    );
    await waitForValue(balance, '750000');
    await harness.screenshot(page, 'hazine-page');
  });
  it('an amount of 16 digits or with a pasted decimal point is refused by name and nothing is stored or sent', async () => {
    const page = await openSignedIn(harness, DEVICE, '1111');
    const root = await receiptsForAli(page);
    const amount = root.locator('input[name=mablagh]');
    const save = root.getByRole('button', { name: 'ثبت', exact: true });
    // The field keeps what was typed (a whole number grouped), never the digits of another amount.
    for (const [typed, refusal, shown] of [
      ['1234567890123456', '«مبلغ» بیش از ۱۵ رقم است؛ عدد را دوباره وارد کنید.', '۱,۲۳۴,۵۶۷,۸۹۰,۱۲۳,۴۵۶'],
      ['12.5', '«مبلغ» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.', '12.5'],
    ]) {
      await amount.fill(typed);
      await waitForText(root.locator('.amount-error'), refusal);
      assert.equal(await amount.inputValue(), shown);
      await save.click();
      await waitForText(root.locator('.alert.error'), refusal);
    }
    assert.deepEqual(await readAll(page, 'hazine'), []);

    await amount.fill('125000');
    await save.click();
    await waitForValue(async () => (await readAll<Record<string, unknown>>(page, 'hazine')).map((doc) => doc['mablagh']), ['125000']);
    assert.equal(await root.locator('.amount-error').count(), 0);
    await page.context().close();
  });
});
