// Steps the sale page's browser tests share: the demo cashier's sale page and its parts.
import type { Page } from 'playwright-core';

import type { Harness, OpenOptions } from './harness';
import { navigateInApp, openSignedIn, waitForValue } from './shell-steps';
import { DEMO_DEVICE_CODE } from './sign-in';

export const CASHIER_PIN = '1111';

export function salePage(page: Page) {
  const root = page.locator('app-sale-page');
  const search = root.locator('app-product-typeahead input[type=search]');
  const rows = root.locator('tr.line-row');
  /** Types a code into the search box and presses Enter, as a scanner does. */
  const scan = async (code: string) => {
    const before = await rows.count();
    await search.fill(code);
    await search.press('Enter');
    await waitForValue(() => rows.count(), before + 1);
  };
  return { root, search, rows, scan };
}

/** A new register enrolled as the demo device, the demo cashier signed in on the loaded sale page. */
export async function openSale(harness: Harness, options: OpenOptions = {}): Promise<Page> {
  const page = await openSignedIn(harness, DEMO_DEVICE_CODE, CASHIER_PIN, options);
  await page.locator('app-sale-page').waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
  return page;
}

/** Opens a shift with a small float on the shift page, then goes back to the loaded sale page. */
export async function openShift(page: Page): Promise<void> {
  await navigateInApp(page, '/shift');
  const opening = page.locator('app-shift-page section.pos-card').filter({ has: page.locator('h2', { hasText: /^باز کردن شیفت$/ }) });
  await opening.locator('input[name=mojodiAvalie]').fill('100000');
  await opening.getByRole('button', { name: 'باز کردن شیفت' }).click();
  await page.locator('app-shift-page h2', { hasText: /^شیفت باز$/ }).waitFor();
  await navigateInApp(page, '/sale');
  await page.locator('app-sale-page').waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
}
