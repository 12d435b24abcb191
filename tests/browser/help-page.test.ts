// The help page in the signed-in shell on the stand-in: deep links, the contents chips scrolling the
// shell's main area, and the shortcut table following the device's bindings.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { putAll, readDeviceMeta } from './device-db';
import { startHarness, type Harness } from './harness';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';
import { signIn } from './sign-in';

let harness: Harness;
let page: Page;
const consoleErrors: string[] = [];

before(async () => {
  harness = await startHarness({ standIn: true });
  page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
  page.on('console', (msg) => {
    if (msg.type() === 'error') consoleErrors.push(msg.text());
  });
  page.on('pageerror', (err) => consoleErrors.push(String(err)));
});
after(() => harness?.close());

/** Opens the help page afresh (through another page, so a query change builds a new page). */
async function openHelp(path: string): Promise<void> {
  await navigateInApp(page, '/sync');
  await page.locator('app-sync-page').waitFor();
  await navigateInApp(page, path);
  await page.locator('app-help-page [data-page=help]').waitFor();
}

function openSections(): Promise<string[]> {
  return page.$$eval('app-help-page details[open]', (all) => all.map((d) => d.id));
}

/** The section's top less the top of the shell's scrolling main area, in pixels. */
function offsetFromViewTop(id: string): Promise<number> {
  return page.evaluate((id) => {
    const main = document.querySelector('.shell__main')!;
    return Math.round(document.getElementById(id)!.getBoundingClientRect().top - main.getBoundingClientRect().top);
  }, id);
}

async function waitAtViewTop(id: string): Promise<void> {
  await waitForValue(async () => Math.abs(await offsetFromViewTop(id)) <= 2, true);
  assert.equal(await page.evaluate(() => scrollY), 0, 'the window itself does not scroll');
}

describe('help page', () => {
  it('a deep link opens only its topic at the top of the view; none or an unknown id opens nothing', async () => {
    await openHelp('/help?s=card-reader-trouble');
    await waitForValue(openSections, ['help-card-reader-trouble']);
    await waitAtViewTop('help-card-reader-trouble');

    await openHelp('/help');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.deepEqual(await openSections(), []);

    consoleErrors.length = 0;
    await openHelp('/help?s=nope');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.deepEqual(await openSections(), []);
    assert.deepEqual(consoleErrors, []);
  });

  it('a chip opens its topic in place and scrolls to it, and keeps an open topic open', async () => {
    await openHelp('/help');
    const help = page.locator('app-help-page');
    const chip = help.getByRole('navigation', { name: 'فهرست راهنما' }).getByRole('link', { name: 'ثبت موقت (فروش بدون پرداخت)' });
    await chip.click();
    await waitAtViewTop('help-movaghat');
    assert.match(page.url(), /\/help$/, 'the link is not followed');
    assert.deepEqual(await openSections(), ['help-movaghat']);

    await page.locator('.shell__main').evaluate((main) => main.scrollTo({ top: 0 }));
    await chip.click();
    await waitAtViewTop('help-movaghat');
    assert.deepEqual(await openSections(), ['help-movaghat']);

    const hold = help.locator('#help-hold');
    await help.getByRole('link', { name: 'نگهداشتن فاکتور' }).click();
    assert.deepEqual(
      await hold.locator('.help-body > *').evaluateAll((parts) => parts.map((p) => p.className)),
      ['help-intro'],
    );
  });

  it('the shortcut table shows a key rebound on the device', async () => {
    const meta = await readDeviceMeta(page);
    await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, shortcutBindings: { search: 'F6' } } }]);
    // The bindings are read when the register starts.
    await page.reload({ waitUntil: 'load' });
    await signIn(page, '666666');
    await openHelp('/help?s=keys');
    const second = page.locator('app-help-page #help-keys tbody tr').nth(1);
    await waitForText(second.locator('td').first(), 'F6 / F3 یا /');
    assert.equal(await second.locator('td').nth(1).textContent(), 'جستجوی کالا با نام یا کد');
    assert.equal(await page.locator('app-help-page #help-keys tbody tr').count(), 12);
  });
});
