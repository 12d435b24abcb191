// The party row of the sale page against the demo shop: a party picked with the customer key shows
// the server's balance, a credit share above what is left of the limit is warned of on the credit
// row, and a party made at the register is kept locally and queued for the server.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { openSignedIn, waitForText } from './shell-steps';
import { DEMO_DEVICE_CODE } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

describe('sale page, party row', () => {
  it('a picked party shows its balance, and a credit share above its remaining limit is warned of', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    const root = page.locator('app-sale-page');
    await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
    const search = root.locator('app-product-typeahead input[type=search]');
    await search.fill('101');
    await search.press('Enter');
    await root.locator('tr.line-row').waitFor();

    await page.keyboard.press('F4');
    const picker = page.locator('app-customer-picker-dialog');
    await picker.locator('[data-customer]').filter({ hasText: 'زهرا احمدی' }).getByRole('button', { name: 'انتخاب' }).click();
    await picker.waitFor({ state: 'detached' });
    await waitForText(root.locator('.customer-strip__party'), '◉ زهرا احمدی');
    const balance = root.locator('.balance-line').first();
    await balance.waitFor();
    assert.match((await balance.textContent()) ?? '', /^مانده: ۱,۹۰۰,۰۰۰ ریال \(تا .+\)$/);

    const panel = root.locator('app-payment-panel');
    await panel.locator('summary', { hasText: 'پرداخت نسیه' }).click();
    await panel.getByRole('button', { name: 'افزودن سهم نسیه' }).click();
    const credit = panel.locator('[data-payment-amount=nasie]');
    await credit.fill('150000');
    await waitForText(panel.locator('.credit-warning'), 'این نسیه از سقف اعتبار مشتری بیشتر است (باقیماندهٔ اعتبار: ۱۰۰,۰۰۰ ریال).');
    await page.close();
  });

  it('a party made at the register is picked, marked local and queued for the server', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    const root = page.locator('app-sale-page');
    await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
    await root.locator('.customer-strip').click();
    const picker = page.locator('app-customer-picker-dialog');
    await picker.getByRole('button', { name: /مشتری جدید/ }).click();
    await picker.locator('input[name=name]').fill('مریم کاظمی');
    await picker.locator('input[name=mobile]').fill('09125556677');
    await picker.getByRole('button', { name: 'ثبت و انتخاب مشتری' }).click();
    await picker.waitFor({ state: 'detached' });
    await waitForText(root.locator('.customer-strip__party'), '◉ مریم کاظمی');

    await root.locator('.customer-strip').click();
    const row = picker.locator('[data-customer]').filter({ hasText: 'مریم کاظمی' });
    await waitForText(row.locator('.pos-badge'), 'محلی');
    assert.equal((await row.getByRole('button').textContent())?.trim(), 'انتخابشده');
    const queued = (await readAll<{ kind: string }>(page, 'outbox')).filter((r) => r.kind === 'customer');
    assert.equal(queued.length, 1);
    await page.close();
  });
});
