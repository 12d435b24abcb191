// The tables page against the stand-in's demo shop (six tables in two halls): the way from a cart of
// no table into a table, through the question to park that cart first.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { navigateInApp, openSignedIn, waitForValue } from './shell-steps';
import { DEMO_DEVICE_CODE } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

async function saleWithTwoLines(): Promise<Page> {
  const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
  const sale = page.locator('app-sale-page');
  await sale.waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
  const search = sale.locator('app-product-typeahead input[type=search]');
  for (const [code, lines] of [['101', 1], ['102', 2]] as const) {
    await search.fill(code);
    await search.press('Enter');
    await waitForValue(() => sale.locator('tr.line-row').count(), lines);
  }
  return page;
}

const heldCarts = (page: Page) =>
  readAll<{ label: string; cart: { lines: unknown[]; mizName: string | null } }>(page, 'heldOrder').then((rows) =>
    rows.map((h) => [h.label, h.cart.lines.length, h.cart.mizName]),
  );

describe('tables page', () => {
  it('lists the active tables by hall; parking a cart of two lines opens the table, cancelling changes nothing', async () => {
    const page = await saleWithTwoLines();
    await navigateInApp(page, '/miz');
    const tables = page.locator('app-miz-page');
    const tiles = tables.locator('.tile');
    await waitForValue(() => tiles.locator('.miz-name').allTextContents(), ['میز ۱', 'تراس ۱', 'میز ۲', 'تراس ۲', 'میز ۳']);
    assert.deepEqual(await tables.locator('.chip').allTextContents().then((t) => t.map((s) => s.trim())), ['همه', 'تراس']);

    const dialog = page.locator('app-confirm-dialog [role=dialog]');
    await tiles.filter({ hasText: 'تراس ۲' }).click();
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.match(new URL(page.url()).pathname, /\/miz$/);
    assert.deepEqual(await heldCarts(page), []);

    await tiles.filter({ hasText: 'تراس ۲' }).click();
    await dialog.getByRole('button', { name: 'نگهداشتن و ادامه' }).click();
    await page.waitForURL((url) => url.pathname.endsWith('/sale'));
    assert.equal(new URL(page.url()).searchParams.get('miz'), 'تراس ۲');
    assert.deepEqual(await heldCarts(page), [['مشتری عمومی — 2 قلم (خودکار)', 2, null]]);
    await page.locator('app-sale-page').waitFor();
    await waitForValue(() => page.locator('app-sale-page tr.line-row').count(), 0);
  });
});
