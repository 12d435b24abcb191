// Browser-test steps shared by every test that needs an enrolled register and a signed-in operator:
// enrolment with a demo device code against the stand-in server, and sign-in on the operator page.
import type { Page } from 'playwright-core';

import { DEMO_OPERATORS, type DemoOperator } from '../../tools/stand-in/demo-shop';
import type { Harness, OpenOptions } from './harness';

export const DEMO_DEVICE_CODE = 'SORM-2025-DEV1';

/** A demo operator of the first company by name or PIN ("سارا صندوقدار" or "1111"). */
export function demoOperator(nameOrPin: string): DemoOperator {
  const found = DEMO_OPERATORS.find((op) => op.name === nameOrPin || op.pin === nameOrPin);
  if (!found) throw new Error(`no demo operator named or with the PIN ${nameOrPin}`);
  return found;
}

/**
 * Enrols the register open in `page` (any page of the app's origin) with a device code against the
 * stand-in at `standInUrl`, and waits until the first pull has ended on the operator sign-in.
 */
export async function enrolDevice(page: Page, standInUrl: string, code = DEMO_DEVICE_CODE): Promise<void> {
  if (!/^https?:/.test(page.url())) throw new Error('enrolDevice: open a page of the app first');
  await page.goto(new URL('/activation', page.url()).href, { waitUntil: 'load' });
  await page.locator('input[name=serverUrl]').fill(standInUrl);
  await page.locator('input[name=code]').fill(code);
  await page.locator('button[type=submit]').click();
  await page.waitForURL(/\/login$/, { timeout: 30_000 });
  await page.locator('app-operator-login-page').waitFor();
}

/** A new context of the harness with an enrolled register, showing the operator sign-in. */
export async function openEnrolled(harness: Harness, code = DEMO_DEVICE_CODE, options: OpenOptions = {}): Promise<Page> {
  if (!harness.standIn) throw new Error('openEnrolled needs startHarness({ standIn: true })');
  const page = await harness.open('/activation', options);
  await enrolDevice(page, harness.standIn.url, code);
  return page;
}

/** Types a PIN into the sign-in's PIN field and presses Enter. */
export async function typePin(page: Page, pin: string): Promise<void> {
  const field = page.locator('app-operator-login-page input[name=pin]');
  await field.fill(pin);
  await field.press('Enter');
}

/**
 * Signs a demo operator in on the sign-in page (by name or PIN) and waits until the page has opened
 * the signed-in area. A different operator held on the lock screen is signed out first.
 */
export async function signIn(page: Page, nameOrPin: string): Promise<DemoOperator> {
  const operator = demoOperator(nameOrPin);
  const login = page.locator('app-operator-login-page');
  await login.waitFor();
  const current = login.locator('.current strong');
  const list = login.getByRole('group', { name: 'انتخاب اپراتور' });
  await current.or(list).first().waitFor();
  const shown = (await current.isVisible()) ? (await current.textContent())?.trim() : null;
  if (shown != null && shown !== operator.name) {
    const other = login.getByRole('button', { name: /^(خروج این اپراتور و ورود با اپراتور دیگر|انتخاب اپراتور دیگر)$/ });
    await other.click();
  }
  if (shown !== operator.name) {
    await list.getByRole('button', { name: operator.name }).click();
  }
  await typePin(page, operator.pin);
  await page.waitForURL((url) => !url.pathname.endsWith('/login'), { timeout: 30_000 });
  return operator;
}
