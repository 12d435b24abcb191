// What the cashier sees of the sale page on the screens it is sold for: on a 1366x768 screen the items
// table shows eight lines of a long cart, five under the shell's two alerts, and the newest or just
// changed line is scrolled into sight; at 1024x768, the narrowest window of the desktop host, a name
// keeps 160 px of the table; a name without a break point is cut at its end, a Latin one too;
// nothing in the payment column lies over another of its controls, and with the no-shift banner and
// the shell's deactivation alert both shown, the payable amount, the cash received, the change and
// the footer's submit button are in sight after F7; in the tile layout the cart panel shows six lines
// at 1366x768 and 1024x768, four under the shell's two alerts, and a name without a break point
// leaves every control of every line inside the panel, on an upright tablet too; on a 390x844
// phone each button of a line card and of the line sheet shows its glyph, and the sheet shows its
// quantity.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { putAll, readDeviceMeta } from './device-db';
import { startHarness, type Harness } from './harness';
import {
  JOINED_PERSIAN_NAME,
  LATIN_CODE_NAME,
  LONG_NAMED_ITEMS,
  inSight as inSightInPage,
  nameColumnWidth,
  nameShown,
  panelLinesInView,
  panelPartsOutside,
  showUpdateBanner,
} from './sale-fit-probes';
import { CASHIER_PIN, openSale, openShift, salePage } from './sale-steps';
import { waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const inSight = (locator: Locator): Promise<boolean> => locator.evaluate(inSightInPage);

async function assertInSight(page: Page, parts: Record<string, Locator>): Promise<void> {
  const hidden: string[] = [];
  for (const [name, part] of Object.entries(parts)) if (!(await inSight(part))) hidden.push(name);
  assert.deepEqual(hidden, [], `out of sight at ${JSON.stringify(page.viewportSize())}`);
}

/** Codes of twelve items of the demo shop sold by the piece. */
const TWELVE_CODES = ['101', '102', '103', '104', '201', '202', '203', '301', '302', '10003', '501', '502'];

/** The server refuses the device from now on: the shell shows its deactivation alert above the page. */
async function showDeactivation(page: Page): Promise<void> {
  harness.standIn!.faults.add({ path: '*', status: 403 });
  await page.evaluate(() => dispatchEvent(new Event('online')));
  await page.locator('app-shell .shell__deactivated').waitFor();
}

/**
 * A register whose catalogue also holds the two items named without a break point (codes 7001 and
 * 7002), the demo cashier on its sale page in the given layout, with a shift open.
 */
async function openStockedSale(viewport: { width: number; height: number }, layout: 'table' | 'tile'): Promise<Page> {
  const page = await openEnrolled(harness, undefined, { viewport });
  await putAll(page, 'kala', LONG_NAMED_ITEMS);
  if (layout === 'tile') {
    const meta = await readDeviceMeta(page);
    await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, saleLayout: 'tile' } }]);
  }
  await signIn(page, CASHIER_PIN);
  await page.locator('app-sale-page').waitFor();
  // The sale page reads the catalogue and the layout each time it opens, as it does once more here.
  await openShift(page);
  return page;
}

/** Types a code into the tile layout's grid field and presses Enter; waits for its new line. */
async function tileScan(page: Page, code: string): Promise<void> {
  const lines = page.locator('app-sale-page .panel-line');
  const before = await lines.count();
  const field = page.locator('app-sale-page app-product-grid input[type=search]');
  await field.fill(code);
  await field.press('Enter');
  await waitForValue(() => lines.count(), before + 1);
}

/** The controls of a row of the items table that reach beyond their cell. */
function rowPartsOutside(page: Page): Promise<string[]> {
  return salePage(page).rows.evaluateAll((rows) =>
    rows.flatMap((row, i) =>
      [...row.querySelectorAll('td')].flatMap((cell) => {
        const box = cell.getBoundingClientRect();
        return [...cell.querySelectorAll('button, input, .qty-stepper')]
          .filter((part) => {
            const at = part.getBoundingClientRect();
            return at.left < box.left - 0.5 || at.right > box.right + 0.5;
          })
          .map((part) => `row ${i + 1}: ${part.getAttribute('aria-label') ?? part.className}`);
      }),
    ),
  );
}

/** The rows of the items table that lie wholly inside its box, below its heading. */
function rowsInView(page: Page): Promise<number> {
  return salePage(page).rows.evaluateAll((rows) => {
    const box = document.querySelector('app-sale-page .invoice-scroll')!.getBoundingClientRect();
    const head = document.querySelector('app-sale-page .invoice-scroll thead')!.getBoundingClientRect();
    return rows.filter((row) => {
      const { top, bottom } = row.getBoundingClientRect();
      return top >= head.bottom - 0.5 && bottom <= Math.min(box.bottom, innerHeight) + 0.5;
    }).length;
  });
}

/**
 * The controls of the payment column (and its balance, payable and change lines) of which some
 * visible point shows another part of the page: each is sampled at five points within the part of
 * it that the boxes around it leave visible. A control scrolled out of its box is
 * not covered, only out of sight.
 */
function coveredInColumn(page: Page): Promise<string[]> {
  return page.locator('app-sale-page .settlement').evaluate((column) => {
    const covered: string[] = [];
    const parts = column.querySelectorAll<HTMLElement>('button, input, select, summary, .balance, .payable, .pool');
    for (const part of parts) {
      const box = part.getBoundingClientRect();
      let [top, bottom, left, right] = [Math.max(box.top, 0), Math.min(box.bottom, innerHeight), Math.max(box.left, 0), Math.min(box.right, innerWidth)];
      for (let holder = part.parentElement; holder; holder = holder.parentElement) {
        if (getComputedStyle(holder).overflow === 'visible') continue;
        const clip = holder.getBoundingClientRect();
        [top, bottom, left, right] = [Math.max(top, clip.top), Math.min(bottom, clip.bottom), Math.max(left, clip.left), Math.min(right, clip.right)];
      }
      if (!part.checkVisibility() || bottom - top < 4 || right - left < 4) continue;
      // The centre and a quarter in from each side (a corner may be cut off by a rounded border).
      const [x, y, dx, dy] = [(left + right) / 2, (top + bottom) / 2, (right - left) / 4, (bottom - top) / 4];
      const points = [[x, y], [x - dx, y], [x + dx, y], [x, y - dy], [x, y + dy]];
      const hidden = points.some(([px, py]) => {
        const shown = document.elementFromPoint(px, py);
        return shown === null || !(shown === part || part.contains(shown));
      });
      if (hidden) covered.push(`${part.tagName.toLowerCase()}.${part.className} «${(part.textContent || part.getAttribute('aria-label') || '').trim().slice(0, 30)}»`);
    }
    return covered;
  });
}

/** Checks the column at its top, halfway and at its end, in the methods' own box and in the column. */
async function assertNothingCovered(page: Page, state: string): Promise<void> {
  const boxes = page.locator('app-sale-page :is(.settlement, app-payment-panel .pay-scroll)');
  for (const share of [0, 0.5, 1]) {
    await boxes.evaluateAll((all, share) => {
      for (const box of all) box.scrollTop = share * (box.scrollHeight - box.clientHeight);
    }, share);
    assert.deepEqual(await coveredInColumn(page), [], `${state}, scrolled to ${share}`);
  }
  await boxes.evaluateAll((all) => all.forEach((box) => (box.scrollTop = 0)));
}

describe('the sale page on its screens', () => {
  it('at 1366x768 the items table shows eight one-line rows, five under the deactivation alert and the update banner', async () => {
    const page = await openSale(harness, { viewport: { width: 1366, height: 768 } });
    await openShift(page);
    const sale = salePage(page);
    for (const code of TWELVE_CODES) await sale.scan(code);
    await sale.root.locator('.invoice-scroll').evaluate((box) => (box.scrollTop = 0));
    assert.ok((await rowsInView(page)) >= 8, `${await rowsInView(page)} rows in view without a banner`);
    // A long name ends in an ellipsis on its one line and keeps the whole name as its title.
    const name = sale.rows.first().locator('.line-name > span').first();
    assert.equal(await name.getAttribute('title'), 'آب معدنی ۱٫۵ لیتری');
    assert.equal(await name.evaluate((el) => getComputedStyle(el).textOverflow), 'ellipsis');

    await showDeactivation(page);
    await page.evaluate(showUpdateBanner);
    await sale.root.locator('.invoice-scroll').evaluate((box) => (box.scrollTop = 0));
    assert.ok((await rowsInView(page)) >= 5, `${await rowsInView(page)} rows in view under both alerts`);
    await page.context().close();
  });

  it('at 1366x768 a scan brings its line into sight: the new highlighted row, and an earlier line whose quantity it raised', async () => {
    const page = await openSale(harness, { viewport: { width: 1366, height: 768 } });
    await openShift(page);
    const sale = salePage(page);
    for (const code of TWELVE_CODES) await sale.scan(code);
    await sale.scan('503');
    const newest = sale.rows.last();
    assert.match((await newest.getAttribute('class')) ?? '', /selected/);
    await waitForValue(() => inSight(newest), true);

    // The first line lies above the box once it has scrolled down; scanning its item again raises its
    // quantity and brings it back.
    const first = sale.rows.first();
    assert.equal(await inSight(first), false);
    await sale.search.fill('101');
    await sale.search.press('Enter');
    await waitForValue(() => first.getByLabel('تعداد', { exact: true }).inputValue(), '۲');
    await waitForValue(() => inSight(first), true);
    await page.context().close();
  });

  it('at 1024x768 a name keeps 160 px of the items table, every control stays in its cell, and a Latin code name is cut at its end', async () => {
    const page = await openStockedSale({ width: 1366, height: 768 }, 'table');
    const sale = salePage(page);
    for (const code of ['7001', '7002', '101']) await sale.scan(code);
    const latin = 'app-sale-page tr.line-row:nth-child(1) .line-name > span';
    for (const viewport of [{ width: 1366, height: 768 }, { width: 1024, height: 768 }]) {
      await page.setViewportSize(viewport);
      const where = `${viewport.width}x${viewport.height}`;
      assert.deepEqual(
        await page.evaluate(nameShown, latin),
        { title: LATIN_CODE_NAME, ellipsis: true, cut: true, firstShown: true, lastShown: false },
        where,
      );
      assert.deepEqual(await rowPartsOutside(page), [], where);
    }
    const width = await page.evaluate(nameColumnWidth);
    assert.ok(width >= 160, `the name column is ${width} px wide at 1024x768`);
    await page.context().close();
  });

  it('at 1366x768 under both alerts nothing in the payment column lies over another of its controls; a chosen card row is in sight, its terminal choice across the row', async () => {
    const page = await openSale(harness, { viewport: { width: 1366, height: 768 } });
    await openShift(page);
    const sale = salePage(page);
    for (const code of TWELVE_CODES.slice(0, 4)) await sale.scan(code);
    await showDeactivation(page);
    await page.evaluate(showUpdateBanner);
    const panel = sale.root.locator('app-payment-panel');
    await assertNothingCovered(page, 'no method chosen');

    await panel.locator('.chip[data-method=pos]').click();
    const card = panel.locator('.pay-row[data-row=pos]');
    await card.waitFor();
    for (const part of [card.locator('[data-payment-amount=pos]'), card.locator('select')]) assert.equal(await inSight(part), true);
    // The terminal's choice takes the row's width under its method and amount, so a name shows whole.
    const [selectWidth, rowWidth] = await card.evaluate((row) => {
      const style = getComputedStyle(row);
      return [row.querySelector('select')!.getBoundingClientRect().width, row.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)];
    });
    assert.ok(selectWidth >= rowWidth - 1, `the terminal's choice is ${selectWidth} px wide in a row of ${rowWidth}`);
    await assertNothingCovered(page, 'card chosen');

    await panel.locator('.chip.mixed').click();
    await panel.locator('.pay-row[data-row=naghd]').waitFor();
    await assertNothingCovered(page, 'mixed');

    await page.keyboard.press('F7');
    await page.keyboard.type('20000000');
    await waitForText(panel.locator('.pool span'), 'بقیهٔ پول:');
    await assertNothingCovered(page, 'cash received');
    await page.context().close();
  });

  it('at 1366x768 with two banners, F7 and the cash typed: payable, received, change and the submit button in sight; the next sale starts scrolled up', async () => {
    const page = await openSale(harness, { viewport: { width: 1366, height: 768 } });
    const sale = salePage(page);
    await sale.root.locator('.sale-banner--shift').waitFor();
    await showDeactivation(page);

    for (const code of ['101', '102', '103', '104', '201', '202']) await sale.scan(code);
    await page.keyboard.press('F7');
    const received = sale.root.locator('#pay-vajh-daryafti');
    await waitForValue(() => received.evaluate((el) => el === document.activeElement), true);
    await page.keyboard.type('20000000');
    const panel = sale.root.locator('app-payment-panel');
    await waitForText(panel.locator('.pool span'), 'بقیهٔ پول:');

    const parts = {
      payable: panel.locator('.payable strong'),
      received,
      change: panel.locator('.pool strong'),
      submit: sale.root.locator('.pos-foot .big-btn--success'),
      cancel: sale.root.locator('.pos-foot .big-btn--warning'),
    };
    await assertInSight(page, parts);
    // Scrolled down to the methods, the three figures still show.
    const boxes = sale.root.locator(':is(.settlement, app-payment-panel .pay-scroll)');
    await boxes.evaluateAll((all) => all.forEach((el) => (el.scrollTop = el.scrollHeight)));
    await assertInSight(page, parts);

    // The cart emptied, the column is back at its top for the next customer.
    await sale.root.locator('.pos-foot .big-btn--warning').click();
    await page.getByRole('dialog', { name: 'انصراف از فروش جاری؟' }).getByRole('button', { name: 'بله، انصراف' }).click();
    await sale.root.locator('tr.empty-row').waitFor();
    await waitForValue(() => boxes.evaluateAll((all) => all.map((el) => el.scrollTop)), [0, 0]);
    await page.context().close();
  });

  for (const viewport of [{ width: 1366, height: 768 }, { width: 1024, height: 768 }]) {
    it(`at ${viewport.width}x${viewport.height} the tile layout's cart panel shows six lines, four under the deactivation alert and the update banner, the newest in sight`, async () => {
      const page = await openStockedSale(viewport, 'tile');
      for (const code of TWELVE_CODES) await tileScan(page, code);
      const lines = page.locator('app-sale-page .panel-lines');
      const newest = lines.locator('.panel-line').last();
      await waitForValue(() => inSight(newest), true);
      await lines.evaluate((box) => (box.scrollTop = 0));
      assert.ok((await page.evaluate(panelLinesInView)) >= 6, `${await page.evaluate(panelLinesInView)} lines in view without a banner`);

      await showDeactivation(page);
      await page.evaluate(showUpdateBanner);
      await lines.evaluate((box) => (box.scrollTop = 0));
      assert.ok((await page.evaluate(panelLinesInView)) >= 4, `${await page.evaluate(panelLinesInView)} lines in view under both alerts`);
      await page.context().close();
    });
  }

  it('in the tile layout a name without a break point leaves every control of every line inside the panel at 1366x768, 1024x768 and on an upright 800x1280 tablet; the name is cut at its end and whole in its title', async () => {
    const page = await openStockedSale({ width: 1366, height: 768 }, 'tile');
    for (const code of ['101', '7001', '7002', '202']) await tileScan(page, code);
    const name = (n: number) => `app-sale-page .panel-line:nth-child(${n}) .panel-line__name`;
    for (const viewport of [{ width: 1366, height: 768 }, { width: 1024, height: 768 }, { width: 800, height: 1280 }]) {
      await page.setViewportSize(viewport);
      const where = `${viewport.width}x${viewport.height}`;
      assert.deepEqual(await page.evaluate(panelPartsOutside), [], where);
      assert.deepEqual(
        await page.evaluate(nameShown, name(2)),
        { title: LATIN_CODE_NAME, ellipsis: true, cut: true, firstShown: true, lastShown: false },
        where,
      );
      // The joined Persian name fits a wide panel whole; cut or not, it starts in sight.
      const persian = await page.evaluate(nameShown, name(3));
      assert.deepEqual([persian.title, persian.ellipsis, persian.firstShown], [JOINED_PERSIAN_NAME, true, true], where);
    }
    await page.context().close();
  });

  it('at 390x844 every button of a line card and of the line sheet shows its glyph, and the sheet its quantity', async () => {
    const page = await openSale(harness, { viewport: { width: 390, height: 844 } });
    const sale = salePage(page);
    const cards = sale.root.locator('app-line-cards');
    for (const [code, count] of [['101', '۱'], ['102', '۲']] as const) {
      await sale.search.fill(code);
      await sale.search.press('Enter');
      await waitForText(sale.root.locator('.phone-bar__sum span'), `${count} قلم، ${count} عدد`);
    }
    const buttons = cards.locator('.qty-stepper button');
    assert.deepEqual(await buttons.allTextContents(), ['+', '−', '+', '−']);
    for (const button of await buttons.all()) assert.equal(await inSight(button), true, await button.getAttribute('aria-label') ?? '');

    await sale.search.click();
    await sale.search.fill('ماست');
    await sale.root.getByRole('option').first().click();
    const sheet = page.getByRole('dialog', { name: 'ماست ۹۰۰ گرمی' });
    await sheet.waitFor();
    const qty = sheet.getByLabel('تعداد');
    assert.equal(await qty.inputValue(), '۱');
    for (const part of [qty, ...(await sheet.locator('.qty-stepper button').all())]) assert.equal(await inSight(part), true);
    await page.context().close();
  });
});
