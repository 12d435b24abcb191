// The sale page against the stand-in server, signed in as the demo cashier: lines added through the
// search box and edited in the items table (a quantity the register cannot hold is refused), the
// red price cell, the stock warning and the row numbers; the phone's line sheet and the device's
// Back; the tile layout with its panel, and a scanner's codes typed back to back into its grid's
// field.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import { putAll, putHeldCartPaidByCard, readAll, readDeviceMeta } from './device-db';
import { startHarness, type Harness, type OpenOptions } from './harness';
import { CASHIER_PIN, openSale as openSaleOn, salePage } from './sale-steps';
import { waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const openSale = (options: OpenOptions = {}) => openSaleOn(harness, options);

describe('sale page, table layout', () => {
  it('refuses a fraction for an item sold whole and shows the stored quantity again', async () => {
    const page = await openSale();
    const sale = salePage(page);
    await sale.scan('101');
    const qty = sale.rows.first().getByLabel('تعداد', { exact: true });
    assert.equal(await qty.inputValue(), '۱');
    await qty.fill('1.5');
    await qty.press('Tab');
    await waitForText(sale.root.locator('.sale-alert'), 'این کالا به تعداد صحیح فروخته میشود.');
    assert.equal(await qty.inputValue(), '۱');
    await qty.fill('۳');
    await qty.press('Tab');
    await waitForValue(() => sale.root.locator('.counts').textContent(), '۱ قلم · تعداد کل ۳');
    await page.close();
  });

  it('refuses a quantity that would take the line past 15 digits, naming the item, and keeps the line', async () => {
    const page = await openSale();
    const sale = salePage(page);
    await sale.scan('101');
    const qty = sale.rows.first().getByLabel('تعداد', { exact: true });
    await qty.fill('1234567890123');
    await qty.press('Tab');
    await waitForText(sale.root.locator('.sale-alert'), 'ردیف «آب معدنی ۱٫۵ لیتری» تغییر نکرد: مبلغ آن از ۱۵ رقم بیشتر میشود.');
    assert.equal(await qty.inputValue(), '۱');
    await waitForValue(() => sale.root.locator('.counts').textContent(), '۱ قلم · تعداد کل ۱');
    await page.close();
  });

  it('marks a line without a price and its stock warning; the newest row carries 1', async () => {
    const page = await openSale();
    const sale = salePage(page);
    await sale.scan('901');
    const price = sale.rows.first().getByLabel('قیمت واحد');
    assert.match((await price.getAttribute('class')) ?? '', /price-input--missing/);
    await waitForText(sale.root.locator('.missing-price'), 'قیمت فروش ردیفهای قرمز را در فاکتور وارد کنید.');
    await price.fill('25000');
    await price.press('Tab');
    await sale.root.locator('.missing-price').waitFor({ state: 'detached' });

    await sale.scan('103');
    const doogh = sale.rows.filter({ hasText: 'دوغ محلی' });
    const dooghQty = doogh.getByLabel('تعداد', { exact: true });
    await dooghQty.fill('4');
    await dooghQty.press('Tab');
    await waitForText(doogh.locator('.stock-warn'), 'موجودی کافی نیست');
    assert.deepEqual(await sale.rows.locator('.col-num').allTextContents(), ['۲', '۱']);
    assert.match((await sale.rows.last().getAttribute('class')) ?? '', /selected/);
    assert.match((await sale.rows.last().textContent()) ?? '', /دوغ محلی/);
    await page.close();
  });
});

describe('sale page, phone layout', () => {
  it('a pick opens the line sheet; Back closes it and keeps the address and the cart', async () => {
    const page = await openSale({ viewport: { width: 390, height: 844 } });
    const sale = salePage(page);
    await sale.search.click();
    await sale.search.fill('آب معدنی');
    await sale.root.getByRole('option').first().click();
    const sheet = page.getByRole('dialog', { name: 'آب معدنی ۱٫۵ لیتری' });
    await sheet.waitFor();
    await sheet.locator('.sheet__save').click();
    await sheet.waitFor({ state: 'detached' });
    const cards = sale.root.locator('app-line-cards');
    await waitForText(sale.root.locator('.phone-bar__sum span'), '۱ قلم، ۱ عدد');

    await sale.search.click();
    await sale.search.fill('آب معدنی');
    await sale.root.getByRole('option').first().click();
    await sheet.waitFor();
    assert.equal(await sheet.getByLabel('تعداد').inputValue(), '۲');
    const url = page.url();
    await page.goBack();
    await sheet.waitFor({ state: 'detached' });
    assert.equal(page.url(), url);
    assert.match((await cards.textContent()) ?? '', /آب معدنی/);
    await waitForText(sale.root.locator('.phone-bar__sum span'), '۱ قلم، ۱ عدد');
    await page.close();
  });
});

/** The demo cashier on the sale page in the tile layout. */
async function openTileSale(options: OpenOptions = {}) {
  const page = await openEnrolled(harness, undefined, options);
  const meta = await readDeviceMeta(page);
  await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, saleLayout: 'tile' } }]);
  await signIn(page, CASHIER_PIN);
  const root = page.locator('app-sale-page');
  await root.locator('app-product-grid').waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
  return { page, root };
}

describe('sale page, tile layout', () => {
  it('shows the grid and the panel, which takes a fraction for an item sold whole', async () => {
    const { page, root } = await openTileSale();
    assert.equal(await root.locator('table').count(), 0);
    const pay = root.locator('app-cart-panel .panel-pay');
    assert.equal((await pay.textContent())?.trim(), 'پرداخت (Enter)');

    await root.locator('.grid-tile').filter({ hasText: 'آب معدنی' }).click();
    const qty = root.locator('app-cart-panel').getByLabel('تعداد', { exact: true });
    await qty.waitFor();
    await qty.fill('1.5');
    await qty.press('Tab');
    await waitForValue(() => qty.inputValue(), '۱.۵۰۰');
    assert.equal(await root.locator('.sale-alert').count(), 0);
    await page.close();
  });

  it('keeps both of two codes a scanner types back to back into the grid field, ten times; the newest line is in sight', async () => {
    const { page, root } = await openTileSale({ viewport: { width: 1366, height: 768 } });
    const field = root.locator('app-product-grid input[type=search]');
    await field.focus();
    const lines = () =>
      root.locator('.panel-line').evaluateAll((all) =>
        all.map((line) => `${line.querySelector('.panel-line__name')?.textContent?.trim()} ${(line.querySelector('.panel-line__qty') as HTMLInputElement).value}`),
      );
    for (let run = 1; run <= 10; run++) {
      // As a scanner sends them: 2 ms a key, Enter, and at once the next code.
      for (const code of ['101', '102']) {
        await page.keyboard.type(code, { delay: 2 });
        await page.keyboard.press('Enter');
      }
      const qty = `${run}.000`.replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
      await waitForValue(lines, [`آب معدنی ۱٫۵ لیتری ${qty}`, `نوشابه قوطی ${qty}`]);
      assert.equal(await root.locator('.sale-alert').count(), 0, `run ${run}`);
      assert.equal(await field.inputValue(), '');
    }

    // A long cart: the line just added is scrolled into sight in the panel's list.
    for (const [count, code] of ['103', '104', '201', '202', '203', '301', '302', '501', '502'].entries()) {
      await page.keyboard.type(code, { delay: 2 });
      await page.keyboard.press('Enter');
      await waitForValue(() => root.locator('.panel-line').count(), count + 3);
    }
    const newest = root.locator('.panel-line').last();
    await waitForValue(
      () =>
        newest.evaluate((line) => {
          const box = line.getBoundingClientRect();
          const list = line.closest('.panel-lines')!.getBoundingClientRect();
          return box.top >= list.top - 0.5 && box.bottom <= Math.min(list.bottom, innerHeight) + 0.5;
        }),
      true,
    );
    await page.close();
  });

  it('asks before the held strip deletes a held cart whose card payment no sale took', async () => {
    const { page, root } = await openTileSale();
    await putHeldCartPaidByCard(page, '300000');
    // The held carts are read when the app starts.
    await page.reload();
    await signIn(page, CASHIER_PIN);
    const strip = root.locator('app-held-strip');
    const remove = strip.getByRole('button', { name: 'حذف نگهداشته' });
    await remove.click();
    const dialog = page.getByRole('dialog', { name: 'حذف فاکتور معلق؟' });
    await dialog.getByText('برای این سبد ۳۰۰,۰۰۰ ریال با کارتخوان پرداخت شده', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal((await readAll(page, 'heldOrder')).length, 1);

    await remove.click();
    await dialog.getByRole('button', { name: 'بله، حذف' }).click();
    await strip.waitFor({ state: 'detached' });
    assert.deepEqual(await readAll(page, 'heldOrder'), []);
    await page.close();
  });
});
