// The parties page against the stand-in's demo shop, offline so a new party stays on the device: the
// mobile typed in Persian digits, a mobile one digit short, and a mobile a listed party has already;
// and the virtual list over ten thousand parties.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { putAll, readAll } from './device-db';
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

  it('builds only the rows in view of ten thousand parties, scrolls to the last, and comes back from a search that finds none', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    const seeded = Array.from({ length: 10_000 }, (_, i) => ({
      // Keys after the demo parties' keys, so the seeded parties come last in the store's order.
      id: `t${i}`, clientUuid: `t${String(i).padStart(5, '0')}`, code: String(50_000 + i), name: `طرف آزمون ${i + 1}`,
      mobile: `0990${String(i).padStart(7, '0')}`, saghfEtebar: null, updatedAt: '2026-01-01T08:00:00.000Z', isLocalOnly: false,
    }));
    await putAll(page, 'customer', seeded);
    await navigateInApp(page, '/customer');
    const root = page.locator('app-customer-page');
    const rows = root.locator('.row');
    const names = () => root.locator('.row .name').allTextContents();
    await waitForText(root.locator('.heading-metric strong'), '۱۰۰۰۵');

    const viewport = root.locator('cdk-virtual-scroll-viewport');
    const counts: number[] = [];
    for (const at of [0, 0.5, 1]) {
      await viewport.evaluate((el, share) => (el.scrollTop = Math.round(share * (el.scrollHeight - el.clientHeight))), at);
      if (at === 1) await waitForValue(async () => (await names()).includes('طرف آزمون 10000'), true);
      counts.push(await rows.count());
    }
    assert.ok(counts.every((n) => n <= 20), `row elements at the scroll positions: ${counts}`);
    assert.equal(await root.getByText('طرف آزمون 10000', { exact: true }).isVisible(), true);

    const search = root.locator('input[name=customerSearch]');
    await search.fill('۰۹۹۰۰۰۰۹۹۹۹');
    await waitForValue(() => names(), ['طرف آزمون 10000']);
    await search.fill('هیچ‌کس');
    await waitForText(root.locator('.empty'), 'طرف حسابی یافت نشد');
    await search.fill('');
    await waitForValue(async () => (await rows.count()) > 0, true);
    assert.equal(await root.locator('.empty').count(), 0);
    await waitForText(root.locator('.heading-metric strong'), '۱۰۰۰۵');
  });
});
