// The device settings page in Chromium, signed in on the stand-in: the plain browser's sections, the
// shortcut capture, the font scale across a restart, and a sign-out whose audit write fails.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { readDeviceMeta } from './device-db';
import { startHarness, type Harness } from './harness';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';
import { signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

async function openSettings(page: Page) {
  await navigateInApp(page, '/settings');
  const root = page.locator('app-settings-page [data-page=settings]');
  await root.waitFor();
  return root;
}

const row = (page: Page, action: string) => page.locator(`app-settings-page .shortcut-row[data-action="${action}"]`);

describe('settings page', () => {
  it('in a plain browser shows the downloads and none of the desktop controls', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', '1111');
    const root = await openSettings(page);
    await root.locator('app-desktop-downloads .desktop-downloads').waitFor();
    for (const selector of ['.app-version', 'select.printer-name', '.driver-line', 'select.print-mode', 'input.print-cut', 'app-card-reader-settings', '.android-note']) {
      assert.equal(await root.locator(selector).count(), 0, selector);
    }
    assert.equal(await root.locator('.width-in-force').textContent(), '۷۲ میلیمتر');
    await page.context().close();
  });

  it('captures the next key before the page sees it, waits past Shift for "+", and refuses a key of another action', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', '1111');
    await openSettings(page);
    await page.evaluate(() => {
      const w = window as unknown as { seenKeys: string[] };
      w.seenKeys = [];
      document.addEventListener('keydown', (event) => w.seenKeys.push(event.key));
    });

    await row(page, 'qtyInc').getByRole('button', { name: 'تغییر' }).click();
    await page.keyboard.press('F10');
    await waitForText(row(page, 'qtyInc').locator('kbd'), 'F10');
    await row(page, 'qtyInc').getByRole('button', { name: 'تغییر' }).click();
    await waitForText(row(page, 'qtyInc').locator('.capturing'), 'منتظر کلید…');
    await page.keyboard.press('Shift++');
    await waitForText(row(page, 'qtyInc').locator('kbd'), '+');
    await waitForValue(async () => ((await readDeviceMeta(page)).shortcutBindings as Record<string, string>)?.['qtyInc'], '+');
    assert.deepEqual(await page.evaluate(() => (window as unknown as { seenKeys: string[] }).seenKeys), []);

    await row(page, 'hold').getByRole('button', { name: 'تغییر' }).click();
    await page.keyboard.press('F2');
    await waitForText(page.locator('app-settings-page .shortcut-error'), 'کلید «F2» قبلاً برای «جستجوی کالا / بارکد» تنظیم شده است.');
    assert.equal(await row(page, 'hold').locator('kbd').textContent(), 'F8');
    await page.context().close();
  });

  it('a font scale of 130 survives a restart and scales the sale screen only', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', '1111');
    const root = await openSettings(page);
    const pageFont = () => root.evaluate((el) => getComputedStyle(el).fontSize);
    const before = await pageFont();
    await root.locator('select.font-scale').selectOption('130');
    await waitForValue(async () => (await readDeviceMeta(page)).fontScale, 130);

    await page.reload({ waitUntil: 'load' });
    await signIn(page, '1111');
    await navigateInApp(page, '/sale');
    await page.locator('app-sale-page .zimbrel').waitFor({ state: 'attached' });
    await waitForValue(() => page.locator('app-sale-page .zimbrel').evaluate((el) => getComputedStyle(el).zoom), '1.3');
    const again = await openSettings(page);
    assert.equal(await again.locator('select.font-scale').inputValue(), '130');
    assert.equal(await again.evaluate((el) => getComputedStyle(el).fontSize), before);
    assert.equal(await again.evaluate((el) => getComputedStyle(el).zoom), '1');
    await page.context().close();
  });

  it('signs out and reaches the sign-in even when the audit store refuses the event', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', '1111');
    const root = await openSettings(page);
    const errors: string[] = [];
    page.on('console', (msg) => {
      if (msg.type() === 'error') errors.push(msg.text());
    });
    await page.evaluate(() => {
      for (const method of ['add', 'put'] as const) {
        const original = IDBObjectStore.prototype[method];
        IDBObjectStore.prototype[method] = function (this: IDBObjectStore, ...args: Parameters<typeof original>) {
          if (this.name === 'auditEvent') throw new DOMException('audit store refused', 'QuotaExceededError');
          return original.apply(this, args);
        } as typeof original;
      }
    });
    await root.getByRole('button', { name: 'خروج از اپراتور فعلی' }).click();
    await page.waitForURL(/\/login$/);
    await page.locator('app-operator-login-page').waitFor();
    assert.ok(errors.some((text) => text.startsWith('[settings] logout audit failed')), errors.join('\n'));
    assert.equal((await readDeviceMeta(page)).operatorKarbarId, null);
    await page.context().close();
  });
});
