// Steps the tests of the signed-in area share: reaching the shell, moving inside the app, and the
// drawer event with its manager approval.
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';

import type { Locator, Page } from 'playwright-core';

import type { Harness, OpenOptions } from './harness';
import { demoOperator, openEnrolled, signIn } from './sign-in';

/** A new register enrolled with the device code, the operator (by PIN) signed in and the shell shown. */
export async function openSignedIn(harness: Harness, code: string, pin: string, options: OpenOptions = {}): Promise<Page> {
  const page = await openEnrolled(harness, code, options);
  await signIn(page, pin);
  await page.locator('app-shell').waitFor();
  return page;
}

/**
 * Goes to a path as the browser's back and forward buttons do, without loading the page again
 * (a reload starts the register locked).
 */
export async function navigateInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((target) => {
    history.pushState(null, '', target);
    dispatchEvent(new PopStateEvent('popstate', { state: null }));
  }, path);
}

/** The drawer button of the shell's menu. */
export async function openDrawer(page: Page): Promise<void> {
  const shell = page.locator('app-shell');
  await shell.getByLabel('سایر بخشها').click();
  await shell.getByRole('button', { name: 'باز کردن کشو' }).click();
}

/** Approves the pending request in the manager's PIN dialog as the demo manager of that PIN. */
export async function approveAsManager(page: Page, pin: string): Promise<void> {
  const dialog = page.locator('app-manager-approval-dialog [role=dialog]');
  await dialog.waitFor();
  await dialog.getByRole('button', { name: demoOperator(pin).name }).click();
  await dialog.locator('input[type=password]').fill(pin);
  await dialog.getByRole('button', { name: 'تأیید' }).click();
  await dialog.waitFor({ state: 'detached' });
}

/** The shell's sync counts as shown: the pending count and the error count (null when not shown). */
async function shownCounts(page: Page): Promise<{ pending: string; errors: string | null }> {
  // Read both parts in one go: the error part can vanish between two separate reads.
  return page.locator('app-shell .shell__pending').evaluate((link) => ({
    pending: link.querySelector('span')?.textContent?.trim() ?? '',
    errors: link.querySelector('.err')?.textContent?.trim() ?? null,
  }));
}

/**
 * How long the waits below give a state to come before they fail: a bound for a state that never
 * comes, generous enough for a machine busy with other builds and suites.
 */
export const PATIENCE_MS = 30_000;

/** Waits until the shell shows these counts ("🔄 ۰", "⚠ ۱" or null for no error part). */
export async function waitForCounts(page: Page, pending: string, errors: string | null, timeout = PATIENCE_MS): Promise<void> {
  await waitForValue(() => shownCounts(page), { pending, errors }, timeout);
}

/** Waits until a locator's text, with white space collapsed, is the given one. */
export async function waitForText(locator: Locator, text: string, timeout = PATIENCE_MS): Promise<void> {
  await waitForValue(async () => (await locator.textContent())?.replace(/\s+/g, ' ').trim() ?? null, text, timeout);
}

/** Reads until the value equals the expected one; fails with the last value read after the timeout. */
export async function waitForValue<T>(read: () => T | Promise<T>, expected: T, timeout = PATIENCE_MS): Promise<void> {
  const deadline = Date.now() + timeout;
  let last = await read();
  while (!isDeepStrictEqual(last, expected) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    last = await read();
  }
  assert.deepEqual(last, expected);
}
