// Codes typed into the sale page's search box as a scanner sends them (the text, then Enter), against
// the stand-in's demo shop: barcodes, item codes, the quantity prefix, scale labels, weighed items and
// their keypad, a store that fails, and codes that arrive faster than a large catalogue answers.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { DEVICE_DB } from './device-db';
import { startHarness, type Harness } from './harness';
import { waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const CASHIER_PIN = '1111';
const WHOLE_ONLY = 'این کالا به تعداد صحیح فروخته میشود.';
const NOT_FOUND = 'کالا با این بارکد یا کد پیدا نشد.';

/** Enrolled and signed in on the sale page; `beforeSignIn` may write to the device's database first. */
async function openSale(beforeSignIn?: (page: Page) => Promise<void>): Promise<Page> {
  const page = await openEnrolled(harness);
  await beforeSignIn?.(page);
  await signIn(page, CASHIER_PIN);
  await page.locator('app-sale-page').waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached', timeout: 60_000 });
  return page;
}

function salePage(page: Page) {
  const root = page.locator('app-sale-page');
  const search = root.locator('app-product-typeahead input[type=search]');
  const rows = root.locator('tr.line-row');
  const alert = root.locator('.sale-alert');
  const keypad = page.locator('app-numeric-keypad-dialog [role=dialog]');
  /** Sends a code as a scanner does, without waiting for what it gives. */
  const send = async (code: string) => {
    await search.fill(code);
    await search.press('Enter');
  };
  /**
   * Sends codes in one task, as a scanner that fires again before the first code's lookup has
   * answered: none of them can meet a keypad opened by an earlier one.
   */
  const sendTogether = (codes: string[]) =>
    search.evaluate((input: HTMLInputElement, codes) => {
      for (const code of codes) {
        input.value = code;
        input.dispatchEvent(new Event('input', { bubbles: true }));
        input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      }
    }, codes);
  /** Every line as its name and its quantity cell. */
  const lines = () =>
    rows.evaluateAll((trs) =>
      trs.map((tr) => {
        const name = tr.querySelector('.line-name > span')?.textContent?.trim();
        const qty = (tr.querySelector('input[data-cell=qty]') as HTMLInputElement | null)?.value;
        return `${name} ${qty}`;
      }),
    );
  return { root, search, rows, alert, keypad, send, sendTogether, lines };
}

describe('codes typed into the sale page', () => {
  it('a barcode twice gives one line; an item code, a prefix and the whole-number rule', async () => {
    const page = await openSale();
    const sale = salePage(page);
    await sale.send('6260100000011');
    await waitForValue(sale.lines, ['آب معدنی ۱٫۵ لیتری ۱']);
    await sale.send('6260100000011');
    await waitForValue(sale.lines, ['آب معدنی ۱٫۵ لیتری ۲']);

    await sale.send('2.5*101');
    await waitForText(sale.alert, WHOLE_ONLY);
    await waitForValue(sale.lines, ['آب معدنی ۱٫۵ لیتری ۳']);
    await sale.send('2.5*303');
    await waitForValue(sale.lines, ['آب معدنی ۱٫۵ لیتری ۳', 'شیرینی تر (کیلویی) ۲.۵']);
    assert.equal(await sale.keypad.count(), 0);
    assert.equal(await sale.alert.count(), 0);
    await page.close();
  });

  it('reads a scale label, but not behind a quantity prefix', async () => {
    const page = await openSale();
    const sale = salePage(page);
    await sale.send('3*2110001012345');
    await waitForText(sale.alert, NOT_FOUND);
    await sale.send('2110001012345');
    await waitForValue(sale.lines, ['سیب قرمز ۱.۲۳۴']);
    assert.equal(await sale.alert.count(), 0);
    assert.equal(await sale.keypad.count(), 0);
    await page.close();
  });

  it('opens the keypad for a weighed item, and a second one queued behind it after the first closes', async () => {
    const page = await openSale();
    const sale = salePage(page);
    await sale.send('303');
    await sale.keypad.waitFor();
    await waitForText(sale.keypad.locator('.keypad__title'), 'مقدار (وزن/تعداد اعشاری)');
    await waitForText(sale.keypad.locator('[data-keypad-value]'), '۰ کیلوگرم');
    // The keypad holds the focus, so its keys, Enter included, reach nothing behind it.
    await waitForValue(() => sale.keypad.evaluate((el) => el === document.activeElement), true);
    await page.keyboard.type('1.25');
    await waitForText(sale.keypad.locator('[data-keypad-value]'), '۱.۲۵ کیلوگرم');
    await page.keyboard.press('Enter');
    await sale.keypad.waitFor({ state: 'detached' });
    await waitForValue(sale.lines, ['شیرینی تر (کیلویی) ۱.۲۵']);
    await waitForValue(() => sale.search.evaluate((el) => el === document.activeElement), true);

    // Two weighed items sent back to back: each gets its own keypad, the first one first.
    await sale.sendTogether(['10001', '303']);
    await waitForText(sale.keypad.locator('[data-keypad-item]'), 'سیب قرمز');
    await page.keyboard.type('0.5');
    await sale.keypad.locator('[data-keypad-ok]').click();
    await waitForText(sale.keypad.locator('[data-keypad-item]'), 'شیرینی تر (کیلویی)');
    await waitForText(sale.keypad.locator('[data-keypad-value]'), '۰ کیلوگرم');
    await page.keyboard.press('Escape');
    await sale.keypad.waitFor({ state: 'detached' });
    await waitForValue(sale.lines, ['شیرینی تر (کیلویی) ۱.۲۵', 'سیب قرمز ۰.۵']);
    await page.close();
  });

  it('says so when the store cannot be read, and takes the next code once it can', async () => {
    const page = await openSale();
    const sale = salePage(page);
    // Every read of the items' store or its indexes fails from here on, as a broken database does.
    // The rest of the database stays readable: the page's own background writes (its cart tabs,
    // written a moment after it opens) would otherwise fail too, on a busy machine after the
    // lookup, and their message would take the alert's place.
    await page.evaluate(() => {
      const w = window as unknown as { restore: () => void };
      const saved: Array<[object, string, unknown]> = [];
      for (const proto of [IDBObjectStore.prototype, IDBIndex.prototype] as Record<string, unknown>[]) {
        for (const name of ['get', 'getAll', 'openCursor', 'count']) {
          const read = proto[name] as (...args: unknown[]) => unknown;
          saved.push([proto, name, read]);
          proto[name] = function (this: IDBObjectStore | IDBIndex, ...args: unknown[]) {
            const store = this instanceof IDBIndex ? this.objectStore : this;
            if (store.name !== 'kala') return read.apply(this, args);
            throw new DOMException('the disk is gone', 'UnknownError');
          };
        }
      }
      w.restore = () => {
        for (const [proto, name, fn] of saved) (proto as Record<string, unknown>)[name] = fn;
      };
    });
    // A code the page's catalogue lacks is looked for in the store.
    await sale.send('555');
    await waitForText(sale.alert, 'خواندن کالا ناموفق بود؛ دوباره تلاش کنید.');
    assert.deepEqual(await sale.lines(), []);
    await page.evaluate(() => (window as unknown as { restore: () => void }).restore());
    await sale.send('101');
    await waitForValue(sale.lines, ['آب معدنی ۱٫۵ لیتری ۱']);
    await page.close();
  });

  it('with 50,000 more items, two barcodes sent back to back give two lines in order', async () => {
    const page = await openSale(seedCatalogue);
    const sale = salePage(page);
    await sale.search.pressSequentially('6260100000011\n6260200000010\n');
    await waitForValue(sale.lines, ['آب معدنی ۱٫۵ لیتری ۱', 'شیر کم‌چرب یک لیتری ۱'], 30_000);
    assert.equal(await sale.alert.count(), 0);
    await page.close();
  });
});

/**
 * Puts 50,000 items before the demo's in key order ("0" and six digits), each with a barcode of its
 * own, so a lookup that reads the store in key order passes all of them first.
 */
async function seedCatalogue(page: Page): Promise<void> {
  await page.evaluate(
    ({ name, count }) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('kala', 'readwrite');
          const store = tx.objectStore('kala');
          for (let i = 0; i < count; i++) {
            store.put({
              id: `0${String(i).padStart(6, '0')}`,
              code: `X${i}`,
              name: `کالای انبوه ${i}`,
              groupId: '1',
              barcodes: [{ barcode: `899${String(i).padStart(10, '0')}` }],
              sellPrice: '10000',
              vahedName: 'عدد',
              darsadeMaliat: 10,
              vazni: false,
              mojodi: '10',
              controlMojodi: false,
              imageUrl: null,
            });
          }
          tx.oncomplete = () => (db.close(), resolve());
          tx.onerror = () => (db.close(), reject(tx.error));
        };
      }),
    { name: DEVICE_DB, count: 50_000 },
  );
}
