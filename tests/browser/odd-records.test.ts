// One odd item in the stand-in's shop at a time, as a back office may send it (a number where the
// register reads text, a barcode list as one text, an empty barcode, a price as a list): the demo's
// water still sells, the odd item sells or is named on the sync page, and nothing fails on the way.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { startHarness, type Harness } from './harness';
import { openSale, openShift, salePage } from './sale-steps';
import { navigateInApp, waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const WATER = 'آب معدنی ۱٫۵ لیتری';
const NOT_FOUND = 'کالا با این بارکد یا کد پیدا نشد.';

/** The demo's water under another id and code, with the odd fields laid over it. */
function oddItem(fields: Record<string, unknown>): Record<string, unknown> {
  const water = harness.standIn!.shop.companies[0].tables.kala.list().find((k) => k['id'] === '101')!;
  return { ...water, id: 'odd', code: '7011', name: 'کالای ناجور', barcodes: [], ...fields };
}

/** Every console error and uncaught failure of the page, from now on. */
function collectErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  return errors;
}

/** The names of the sale's lines, in order. */
function lineNames(page: Page): Promise<string[]> {
  return salePage(page).rows.evaluateAll((rows) => rows.map((row) => row.querySelector('.line-name > span')?.textContent?.trim() ?? ''));
}

/** The catalogue page searched for the text. */
async function searchCatalogue(page: Page, text: string): Promise<void> {
  await navigateInApp(page, '/kala');
  const search = page.locator('app-kala-page input[type=search]');
  await search.waitFor();
  await page.locator('app-kala-page .row').first().waitFor();
  await search.fill(text);
}

async function send(page: Page, code: string): Promise<void> {
  const { search } = salePage(page);
  await search.fill(code);
  await search.press('Enter');
}

/** The register enrolled with the odd item in the shop, a shift open and the water sold; the page's errors from the start. */
async function sellWaterBeside(fields: Record<string, unknown>): Promise<{ page: Page; errors: string[] }> {
  harness.standIn!.shop.companies[0].tables.kala.put(oddItem(fields));
  const page = await openSale(harness);
  const errors = collectErrors(page);
  await openShift(page);
  await send(page, '101');
  await waitForValue(() => lineNames(page), [WATER]);
  return { page, errors };
}

describe('odd reference records', () => {
  const sold: [string, Record<string, unknown>, string, string][] = [
    ['a number for its name', { name: 777 }, '7011', '777'],
    ['a number for its code', { code: 7099 }, '7099', 'کالای ناجور'],
    ['a barcode sent as a number', { barcodes: [{ barcode: 6260999000002 }] }, '6260999000002', 'کالای ناجور'],
  ];
  for (const [label, fields, code, name] of sold) {
    it(`an item with ${label} sells beside the water`, async () => {
      const { page, errors } = await sellWaterBeside(fields);
      await send(page, code);
      await waitForValue(() => lineNames(page), [WATER, name]);
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }

  const named: [string, Record<string, unknown>][] = [
    ['its barcodes as one text', { barcodes: '6260999000001' }],
    ['an empty barcode', { barcodes: [null] }],
    ['its price as a list', { sellPrice: [1000] }],
  ];
  for (const [label, fields] of named) {
    it(`an item with ${label} is left out and named on the sync page; the water sells`, async () => {
      const { page, errors } = await sellWaterBeside(fields);
      await send(page, '7011');
      await waitForText(page.locator('app-sale-page .sale-alert'), NOT_FOUND);
      // The search list and the catalogue go on without it.
      await salePage(page).search.fill('آب');
      await waitForText(page.locator('app-product-typeahead [role=option] .name').first(), WATER);
      await searchCatalogue(page, 'ناجور');
      await page.getByText('کالایی یافت نشد').waitFor();

      await navigateInApp(page, '/sync');
      await waitForText(
        page.locator('app-sync-page .pull-notice').first(),
        '۱ رکورد «کالاها» خوانده نشد و در فهرستها نیامد: «کالای ناجور». آنها را در پنل مدیریت اصلاح کنید.',
      );
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }

  it('a price that is no plain figure shows as such in the catalogue, and the cart refuses it by name', async () => {
    harness.standIn!.shop.companies[0].tables.kala.put(oddItem({ sellPrice: '2e30' }));
    const page = await openSale(harness);
    const errors = collectErrors(page);
    await openShift(page);
    await send(page, '7011');
    await waitForText(page.locator('app-sale-page .sale-alert'), 'کالای «کالای ناجور» اضافه نشد: قیمت آن عدد درستی نیست؛ کالا را در پنل اصلاح کنید.');
    await searchCatalogue(page, 'ناجور');
    await waitForText(page.locator('app-kala-page .row .price'), 'قیمت نامعتبر');
    assert.deepEqual(errors, []);
    await page.context().close();
  });
});

describe('yes/no fields as a back office may keep them', () => {
  /** Every yes/no field of the shop's operators, items, tables and payment methods, written as `yes` and `no`. */
  function keepYesNoAs(yes: unknown, no: unknown): void {
    const tables = harness.standIn!.shop.companies[0].tables;
    const fields = { karbar: ['faal'], kala: ['vazni', 'controlMojodi'], miz: ['faal'], raveshPardakht: ['faal'] } as const;
    for (const [entity, names] of Object.entries(fields)) {
      const table = tables[entity as keyof typeof fields];
      for (const record of table.list()) {
        const rewritten = { ...record };
        for (const name of names) rewritten[name] = record[name] === true ? yes : no;
        table.put(rewritten);
      }
    }
  }

  const operators = (page: Page) =>
    page.locator('app-operator-login-page').getByRole('group', { name: 'انتخاب اپراتور' }).locator('.who strong').allTextContents();

  const forms: [string, unknown, unknown][] = [
    ['1 and 0', 1, 0],
    ['the texts "true" and "false"', 'true', 'false'],
    ['the texts "1" and "0"', '1', '0'],
  ];
  for (const [label, yes, no] of forms) {
    it(`reads ${label} as yes and no: operators sign in, a counted item scans into one line, a weighed one asks its weight, an inactive table is not offered`, async () => {
      keepYesNoAs(yes, no);
      const page = await openEnrolled(harness);
      const errors = collectErrors(page);
      await waitForValue(async () => (await operators(page)).length, 7);
      assert.ok(!(await operators(page)).includes('اپراتور غیرفعال'));
      await signIn(page, '1111');
      await page.locator('app-sale-page').waitFor();
      await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
      await openShift(page);

      const sale = salePage(page);
      await send(page, '101');
      await waitForValue(() => lineNames(page), [WATER]);
      await send(page, '101');
      await waitForValue(() => sale.rows.first().getByLabel('تعداد', { exact: true }).inputValue(), '۲');
      assert.deepEqual(await lineNames(page), [WATER]);
      const keypad = page.locator('app-numeric-keypad-dialog [role=dialog]');
      await send(page, '10001');
      await waitForText(keypad.locator('.keypad__title'), 'مقدار (وزن/تعداد اعشاری)');
      await page.keyboard.press('Escape');
      await keypad.waitFor({ state: 'detached' });

      await navigateInApp(page, '/miz');
      const names = page.locator('app-miz-page .tile .miz-name');
      await waitForValue(() => names.allTextContents(), ['میز ۱', 'تراس ۱', 'میز ۲', 'تراس ۲', 'میز ۳']);
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }

  it('leaves out a table whose active flag is neither yes nor no, and names it on the sync page', async () => {
    const tables = harness.standIn!.shop.companies[0].tables.miz;
    tables.put({ ...tables.list().find((m) => m['id'] === '1')!, faal: 'yes' });
    const page = await openSale(harness);
    const errors = collectErrors(page);
    await navigateInApp(page, '/miz');
    const names = page.locator('app-miz-page .tile .miz-name');
    await waitForValue(() => names.allTextContents(), ['تراس ۱', 'میز ۲', 'تراس ۲', 'میز ۳']);
    await navigateInApp(page, '/sync');
    await waitForText(
      page.locator('app-sync-page .pull-notice').first(),
      '۱ رکورد «میزها» خوانده نشد و در فهرستها نیامد: «میز ۱». آنها را در پنل مدیریت اصلاح کنید.',
    );
    assert.deepEqual(errors, []);
    await page.context().close();
  });
});
