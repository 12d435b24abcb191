// Pages outside the sale screen on the touch screen of a phone on its side in Chromium: the activation page's
// question opens at a finger's height, the shift close's blind-count box is ticked by a row a
// finger's height, and the lock screen names no key to press.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Locator } from 'playwright-core';

import { startHarness, type Harness } from './harness';
import { CASHIER_PIN, openShift } from './sale-steps';
import { navigateInApp } from './shell-steps';
import { enrolDevice, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

/** A phone on its side: wider than the phone layout, so the sign-in shows its guidance. */
const PHONE = { viewport: { width: 844, height: 390 }, context: { hasTouch: true, isMobile: true } };

/** The drawn box of a control, rounded to whole pixels. */
async function size(control: Locator): Promise<{ width: number; height: number }> {
  const box = await control.boundingBox();
  assert.ok(box, `${control} is not drawn`);
  return { width: Math.round(box.width), height: Math.round(box.height) };
}

describe('pages outside the sale screen on a touch screen', () => {
  it("the activation question, the blind count and the lock screen's guidance suit a finger", async () => {
    const page = await harness.open('/activation', PHONE);
    const where = page.locator('details.where summary');
    const question = await size(where);
    assert.ok(question.height >= 40, `the activation question is ${question.height} px high`);

    await enrolDevice(page, harness.standIn!.url);
    await signIn(page, CASHIER_PIN);
    await openShift(page);
    await navigateInApp(page, '/shift');
    await page.getByRole('button', { name: 'شروع شمارش و بستن شیفت' }).tap();
    const blind = page.locator('app-shift-page label.blind');
    const row = await size(blind);
    assert.ok(row.height >= 40 && row.width >= 40, `the blind count's row is ${row.width}x${row.height}`);
    const box = blind.locator('input[type=checkbox]');
    const ticked = await box.isChecked();
    // The row's middle, on its words rather than on the box.
    await blind.tap();
    assert.equal(await box.isChecked(), !ticked);

    // The lock screen: the phone's keyboard has its own key to confirm the PIN.
    await page.locator('app-shell').getByTitle('قفل کردن (ورود دوباره با رمز همین اپراتور)').tap();
    const guidance = page.locator('app-operator-login-page .guidance');
    await guidance.waitFor();
    assert.equal((await guidance.innerText()).trim(), 'رمز را وارد کنید.');
    await page.context().close();
  });
});
