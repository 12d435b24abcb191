// What the cashier sees of the sale page on the screens it is sold for: on a 1366x768 screen with the
// no-shift banner and the shell's deactivation alert both shown, the payable amount, the cash
// received, the change and the footer's submit button are in sight after F7; on a 390x844 phone each
// button of a line card and of the line sheet shows its glyph, and the sheet shows its quantity.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { startHarness, type Harness } from './harness';
import { openSale, salePage } from './sale-steps';
import { waitForText, waitForValue } from './shell-steps';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

/**
 * Whether the element lies inside the window and inside every box around it that clips, and is the
 * topmost thing at its centre (nothing sticky or fixed lies over it).
 */
function inSight(locator: Locator): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) return false;
    if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth) return false;
    for (let holder = element.parentElement; holder; holder = holder.parentElement) {
      if (getComputedStyle(holder).overflow === 'visible') continue;
      const clip = holder.getBoundingClientRect();
      if (box.top < clip.top - 0.5 || box.bottom > clip.bottom + 0.5 || box.left < clip.left - 0.5 || box.right > clip.right + 0.5) return false;
    }
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return top !== null && (top === element || element.contains(top));
  });
}

async function assertInSight(page: Page, parts: Record<string, Locator>): Promise<void> {
  const hidden: string[] = [];
  for (const [name, part] of Object.entries(parts)) if (!(await inSight(part))) hidden.push(name);
  assert.deepEqual(hidden, [], `out of sight at ${JSON.stringify(page.viewportSize())}`);
}

describe('the sale page on its screens', () => {
  it('at 1366x768 with two banners, F7 and the cash typed: payable, received, change and the submit button in sight; the next sale starts scrolled up', async () => {
    const page = await openSale(harness, { viewport: { width: 1366, height: 768 } });
    const sale = salePage(page);
    await sale.root.locator('.sale-banner--shift').waitFor();
    // The server refuses the device from now on: the shell shows its alert above the page.
    harness.standIn!.faults.add({ path: '*', status: 403 });
    await page.evaluate(() => dispatchEvent(new Event('online')));
    await page.locator('app-shell .shell__deactivated').waitFor();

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
    await sale.root.locator('.settlement').evaluate((el) => (el.scrollTop = el.scrollHeight));
    await assertInSight(page, parts);

    // The cart emptied, the column is back at its top for the next customer.
    await sale.root.locator('.pos-foot .big-btn--warning').click();
    await page.getByRole('dialog', { name: 'انصراف از فروش جاری؟' }).getByRole('button', { name: 'بله، انصراف' }).click();
    await sale.root.locator('tr.empty-row').waitFor();
    await waitForValue(() => sale.root.locator('.settlement').evaluate((el) => el.scrollTop), 0);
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
