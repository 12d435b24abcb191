// The parties page against the stand-in's demo shop, offline so a new party stays on the device: the
// mobile typed in Persian digits, a mobile one digit short, and a mobile a listed party has already.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';
import { DEMO_DEVICE_CODE } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

describe('parties page', () => {
  it('stores a Persian-digit mobile in ASCII, refuses 10 digits and adds no second row for a known mobile', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    await page.context().setOffline(true);
    await page.waitForFunction(() => !navigator.onLine);
    await navigateInApp(page, '/customer');
    const root = page.locator('app-customer-page');
    const rows = root.locator('.row');
    await waitForValue(() => rows.count(), 5);
    await waitForText(root.locator('.heading-metric strong'), '۵');

    const add = async (name: string, mobile: string) => {
      if (!(await root.locator('.customer-form').isVisible())) await root.getByRole('button', { name: '+ طرف حساب جدید' }).click();
      await root.locator('input[name=newName]').fill(name);
      await root.locator('input[name=newMobile]').fill(mobile);
      await root.getByRole('button', { name: 'ثبت' }).click();
    };

    await add('نرگس', '۰۹۳۵۱۲۳۴۵۶');
    await waitForText(root.locator('.customer-form [role=alert]'), 'موبایل باید دقیقاً ۱۱ رقم باشد.');
    assert.equal(await root.locator('input[name=newMobile]').inputValue(), '0935123456');

    await add('نرگس', '۰۹۳۵۱۲۳۴۵۶۷');
    await root.locator('.customer-form').waitFor({ state: 'detached' });
    await waitForValue(() => rows.count(), 6);
    const narges = rows.filter({ hasText: 'نرگس' });
    await waitForText(narges.locator('.code'), 'کد مشتری —');
    await waitForText(narges.locator('.pos-badge'), 'در انتظار ارسال');
    const stored = await readAll<{ name: string; mobile: string; isLocalOnly: boolean }>(page, 'customer');
    assert.deepEqual(stored.filter((c) => c.name === 'نرگس').map((c) => [c.mobile, c.isLocalOnly]), [['09351234567', true]]);

    // The demo party علی رضایی has this mobile.
    await add('علی', '09121234567');
    await root.locator('.customer-form').waitFor({ state: 'detached' });
    await waitForText(root.locator('.heading-metric strong'), '۶');
    assert.equal(await rows.count(), 6);
  });
});
