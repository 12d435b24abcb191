// Every figure the register accepts shows whole on the sale page, in Chromium, at every window size
// of the desktop host from its narrowest (1024x640) up and on a phone upright and on its side, in
// the table layout and the tile layout: weighed quantities from 0.75 to 123.5 kg, prices of 8 to 15
// digits with their line discounts, line amounts and totals, the payment rows and the cash
// received with the change, beside long item names. Each field's text is measured against the room
// inside it, each amount against its cell and the boxes that clip it, and nothing may lie over it.
// A product tile shows its price whatever its name. With the shell's two alerts, the no-shift
// banner and a party over its credit limit all showing, the newest line is in sight.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { putAll, readDeviceMeta } from './device-db';
import { SCREENSHOT_DIR, startHarness, type Harness } from './harness';
import {
  DESKTOP_SCREENS,
  FIGURE_CASES,
  FIGURE_ITEMS,
  PHONE_SCREENS,
  figuresNotWhole,
  inSight,
  showUpdateBanner,
  type FigureCase,
} from './sale-fit-probes';
import { CASHIER_PIN, openShift } from './sale-steps';
import { waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

type Layout = 'table' | 'tile';

/** The demo cashier on the sale page in the layout, with the cases' items in the catalogue. */
async function openFigureSale(layout: Layout, phone: boolean): Promise<Page> {
  const viewport = phone ? PHONE_SCREENS[0]! : DESKTOP_SCREENS[1]!;
  const page = await openEnrolled(harness, undefined, { viewport, context: phone ? { hasTouch: true, isMobile: true } : {} });
  await putAll(page, 'kala', FIGURE_ITEMS);
  if (layout === 'tile') {
    const meta = await readDeviceMeta(page);
    await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, saleLayout: 'tile' } }]);
  }
  await signIn(page, CASHIER_PIN);
  await page.locator('app-sale-page').waitFor();
  await openShift(page);
  return page;
}

/** The cart's lines of the page's layout on this screen. */
function lineItems(page: Page) {
  return page.locator('app-sale-page :is(tr.line-row, .panel-line, .line-card)');
}

/** Adds a line by its code (a quantity prefix included) through the layout's own search field. */
async function addLine(page: Page, code: string, layout: Layout): Promise<void> {
  const lines = lineItems(page);
  const before = await lines.count();
  const field = page.locator(
    layout === 'tile' ? 'app-sale-page app-product-grid input[type=search]' : 'app-sale-page app-product-typeahead input[type=search]',
  );
  await field.fill(code);
  await field.press('Enter');
  await waitForValue(() => lines.count(), before + 1);
}

/** Types a value into a field and leaves it, so its change is applied. */
async function typeInto(page: Page, selector: string, value: string): Promise<void> {
  const field = page.locator(selector).first();
  await field.fill(value);
  await field.press('Tab');
}

/**
 * Adds the card row and waits for the panel to focus its amount, which it does after the row's
 * first render: a figure typed before that lands in the card row instead of its own field.
 */
async function chooseCard(panel: Locator): Promise<void> {
  await panel.locator('.chip[data-method=pos]').click();
  await waitForValue(() => panel.locator('[data-payment-amount="pos"]').evaluate((field) => field === document.activeElement), true);
}

/** Builds the case's cart on the page: lines, the first line's discount, a card row and the cash received. */
async function fillCart(page: Page, c: FigureCase, layout: Layout): Promise<void> {
  for (const code of c.codes) await addLine(page, code, layout);
  const phone = await page.locator('app-sale-page .zimbrel.is-phone').count() > 0;
  if (c.discount && (layout === 'tile' || !phone)) {
    await typeInto(page, layout === 'tile' ? 'app-sale-page .panel-line__discount' : 'app-sale-page tr.line-row [data-cell=discount]', c.discount);
  }
  if (layout === 'table' && !phone) {
    const panel = page.locator('app-sale-page app-payment-panel');
    await chooseCard(panel);
    await typeInto(page, 'app-sale-page #pay-vajh-daryafti', c.cash);
    await waitForText(panel.locator('.pool span'), 'بقیهٔ پول:');
  }
}

/** Empties the cart for the next case. */
async function clearCart(page: Page, layout: Layout, phone: boolean): Promise<void> {
  const root = page.locator('app-sale-page');
  // The phone shows the footer with the pay screen only; its pay bar may come back a moment after
  // the viewport changed, so the click waits for it.
  if (layout === 'table' && phone) await root.locator('.phone-bar__pay').click();
  await root.locator(layout === 'tile' ? '.panel-cancel' : '.pos-foot .big-btn--warning').click();
  await page.getByRole('dialog', { name: 'انصراف از فروش جاری؟' }).getByRole('button', { name: 'بله، انصراف' }).click();
  await waitForValue(() => lineItems(page).count(), 0);
}

/** The figures not shown whole at each screen, with the tile layout's payment dialog open once at each. */
async function problemsAtScreens(page: Page, screens: readonly { width: number; height: number }[], c: FigureCase, layout: Layout): Promise<string[]> {
  const problems: string[] = [];
  for (const screen of screens) {
    await page.setViewportSize(screen);
    const where = `${screen.width}x${screen.height} ${layout}, ${c.name}`;
    const note = (found: string[]) => problems.push(...found.map((p) => `${where}: ${p}`));
    note(await page.evaluate(figuresNotWhole, null));
    await page.screenshot({ path: join(SCREENSHOT_DIR, `figures-${layout}-${screen.width}x${screen.height}-${c.name.replace(/ /g, '-')}.png`) });
    const phoneCards = page.locator('app-sale-page .line-card');
    if (layout === 'table' && (await phoneCards.count()) > 0) {
      // The phone's line sheet on the first line, then its pay screen with a card row and the cash.
      await phoneCards.first().locator('.line-card__main').click();
      const sheet = page.locator('app-line-sheet');
      await sheet.locator('.sheet__price').waitFor();
      note(await page.evaluate(figuresNotWhole, 'app-line-sheet'));
      await page.keyboard.press('Escape');
      await sheet.waitFor({ state: 'detached' });
      await page.locator('app-sale-page .phone-bar__pay').click();
      const panel = page.locator('app-sale-page .settlement app-payment-panel');
      await chooseCard(panel);
      await typeInto(page, 'app-sale-page #pay-vajh-daryafti', c.cash);
      await waitForText(panel.locator('.pool span'), 'بقیهٔ پول:');
      note(await page.evaluate(figuresNotWhole, 'app-sale-page .settlement'));
      await page.locator('app-sale-page .pay-back').click();
      await panel.waitFor({ state: 'hidden' });
    }
    if (layout === 'tile') {
      await page.locator('app-sale-page .panel-pay').click();
      const dialog = page.locator('app-payment-dialog');
      await dialog.locator('.cash').fill(c.cash);
      await dialog.locator('.change').waitFor();
      note(await page.evaluate(figuresNotWhole, 'app-payment-dialog'));
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    }
  }
  return problems;
}

describe('every figure the register accepts shows whole on the sale page', () => {
  for (const layout of ['table', 'tile'] as const) {
    for (const phone of [false, true]) {
      const screens = phone ? PHONE_SCREENS : DESKTOP_SCREENS;
      it(`${layout} layout at ${screens.map((s) => `${s.width}x${s.height}`).join(', ')}`, async () => {
        const page = await openFigureSale(layout, phone);
        const problems: string[] = [];
        for (const c of FIGURE_CASES) {
          await fillCart(page, c, layout);
          problems.push(...(await problemsAtScreens(page, screens, c, layout)));
          await page.setViewportSize(screens[0]!);
          await clearCart(page, layout, phone);
        }
        assert.deepEqual(problems, []);
        await page.context().close();
      });
    }
  }
});

/** The server refuses the device from now on: the shell shows its deactivation alert above the page. */
async function showDeactivation(page: Page): Promise<void> {
  harness.standIn!.faults.add({ path: '*', status: 403 });
  await page.evaluate(() => dispatchEvent(new Event('online')));
  await page.locator('app-shell .shell__deactivated').waitFor();
}

/** Codes of twelve items of the demo shop sold by the piece. */
const TWELVE_CODES = ['101', '102', '103', '104', '201', '202', '203', '301', '302', '10003', '501', '502'];

describe('the newest line under every banner', () => {
  for (const layout of ['table', 'tile'] as const) {
    it(`${layout} layout at 1024x768 and 1024x640: with the deactivation alert, the update banner, the no-shift banner and a party over its credit limit, the newest line is in sight`, async () => {
      const page = await openEnrolled(harness, undefined, { viewport: DESKTOP_SCREENS[1]! });
      if (layout === 'tile') {
        const meta = await readDeviceMeta(page);
        await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, saleLayout: 'tile' } }]);
      }
      // A balance above the party's limit of 2,000,000 rials, as the last pull left it.
      const at = new Date().toISOString();
      await putAll(page, 'customerMande', [{ customerId: '103', mande: '2500000', updatedAt: at, pulledAt: at }]);
      await signIn(page, CASHIER_PIN);
      const root = page.locator('app-sale-page');
      await root.locator('.sale-banner--shift').waitFor();
      await showDeactivation(page);
      await page.evaluate(showUpdateBanner);
      await page.keyboard.press('F4');
      const picker = page.locator('app-customer-picker-dialog');
      await picker.locator('[data-customer]').filter({ hasText: 'زهرا احمدی' }).getByRole('button', { name: 'انتخاب' }).click();
      await picker.waitFor({ state: 'detached' });
      if (layout === 'table') await root.locator('.balance-line__warn').waitFor();
      for (const code of TWELVE_CODES) await addLine(page, code, layout);
      const newest = lineItems(page).last();
      for (const viewport of [DESKTOP_SCREENS[1]!, DESKTOP_SCREENS[0]!]) {
        await page.setViewportSize(viewport);
        await newest.evaluate((line) => line.scrollIntoView({ block: 'nearest', behavior: 'instant' }));
        await page.screenshot({ path: join(SCREENSHOT_DIR, `newest-line-${layout}-${viewport.width}x${viewport.height}.png`) });
        await waitForValue(() => newest.evaluate(inSight), true);
      }
      await page.context().close();
    });
  }
});
