// What the device tunes on the sale page, against the stand-in server as the demo cashier: the keys
// (fixed and rebound), the favourites editor and its saves, and the display settings.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { defaultBindings } from '../../web/sale/shortcuts/shortcut-actions';
import { putAll, readDeviceMeta } from './device-db';
import { startHarness, type Harness } from './harness';
import { CASHIER_PIN, openSale, salePage } from './sale-steps';
import { waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const DEVICE_ID = '11';

/** Leaves the focus on the page's body, so a key is pressed outside every field. */
async function blur(page: Page): Promise<void> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
}

function searchFocused(page: Page): Promise<boolean> {
  return page.evaluate(() => document.activeElement?.matches('app-product-typeahead input[type=search]') ?? false);
}

/** A sync run as the platform's "online" event starts one. */
async function syncNow(page: Page): Promise<void> {
  await page.evaluate(() => dispatchEvent(new Event('online')));
}

function kalaName(id: string): string {
  const kala = harness.standIn!.shop.companies[0].tables['kala'].get(id);
  return String(kala?.['name']);
}

function sent(path: string, method: string) {
  return harness.standIn!.requests.list(path).filter((r) => r.method === method);
}

async function openEditor(page: Page) {
  await page.locator('app-favourites-strip').getByRole('button', { name: 'مدیریت پرکاربردها' }).click();
  const editor = page.getByRole('dialog', { name: 'کالاهای پرکاربرد دستگاه' });
  await editor.waitFor();
  return editor;
}

async function openDisplay(page: Page) {
  await page.getByRole('button', { name: 'تنظیمات نمایش صندوق' }).click();
  const dialog = page.getByRole('dialog', { name: 'تنظیمات نمایش صندوق' });
  await dialog.waitFor();
  return dialog;
}

describe('sale page keys', () => {
  it('the favourites editor holds the keyboard: F12 does nothing and Escape closes only the editor', async () => {
    const page = await openSale(harness);
    const sale = salePage(page);
    await sale.scan('101');
    const editor = await openEditor(page);
    await page.keyboard.press('F12');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    await waitForValue(() => searchFocused(page), true);
    assert.equal(await page.getByRole('dialog').count(), 0, 'no cancel confirmation');
    assert.equal(await sale.rows.count(), 1);
    assert.equal(await sale.root.locator('.sale-alert, .sale-toast').count(), 0, 'no submission was tried');
    await page.close();
  });

  it('Escape focuses the search box on an empty cart and asks to cancel a cart with lines', async () => {
    const page = await openSale(harness);
    const sale = salePage(page);
    await blur(page);
    await page.keyboard.press('Escape');
    await waitForValue(() => searchFocused(page), true);

    await sale.scan('101');
    await blur(page);
    await page.keyboard.press('Escape');
    const confirm = page.getByRole('dialog').filter({ hasText: 'انصراف از فروش جاری؟' });
    await confirm.waitFor();
    await page.keyboard.press('Escape');
    await confirm.waitFor({ state: 'detached' });
    assert.equal(await sale.rows.count(), 1);
    await page.close();
  });

  it('"1" types in the search box and toggles cash elsewhere; Alt+B goes by the physical key', async () => {
    const page = await openSale(harness);
    const sale = salePage(page);
    await sale.scan('101');
    const cash = sale.root.locator('app-payment-panel [data-method=naghd]');
    const cashActive = async () => /\bactive\b/.test((await cash.getAttribute('class')) ?? '');
    assert.equal(await cashActive(), false);

    await sale.search.press('1');
    assert.equal(await sale.search.inputValue(), '1');
    assert.equal(await cashActive(), false);
    await sale.search.fill('');
    await blur(page);
    await page.keyboard.press('1');
    await waitForValue(cashActive, true);

    await blur(page);
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: 'ذ', code: 'KeyB', altKey: true, bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, true);
    await waitForValue(() => searchFocused(page), true);
    await page.close();
  });

  it('a rebound key shows everywhere it is named and acts, and F3 still searches', async () => {
    const page = await openEnrolled(harness);
    const meta = await readDeviceMeta(page);
    const bindings = { ...defaultBindings(), search: 'F6', hold: 'F10' };
    await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, shortcutBindings: bindings } }]);
    await signIn(page, CASHIER_PIN);
    const sale = salePage(page);
    await sale.root.waitFor();
    await page.locator('app-loading-overlay').waitFor({ state: 'detached' });

    await waitForText(sale.root.locator('.scan-field__hint'), 'F6');
    await waitForText(sale.root.locator('.empty-row'), 'بارکد کالا را اسکن کنید یا با F6 نام و کد کالا را جستجو کنید.');
    assert.equal(
      await sale.root.getByRole('button', { name: /معلق/ }).first().getAttribute('title'),
      'فاکتورهای معلق (F10 برای معلق کردن)',
    );
    await sale.root.getByRole('button', { name: 'کلیدهای میانبر' }).click();
    const popover = page.getByRole('dialog', { name: 'راهنمای فروش سریع' });
    await waitForText(popover.getByRole('row').filter({ hasText: 'جستجوی کالا با نام یا کد' }).locator('td').first(), 'F6 / F3');
    await page.keyboard.press('Escape');
    await popover.waitFor({ state: 'detached' });

    for (const key of ['F6', 'F3']) {
      await blur(page);
      await waitForValue(() => searchFocused(page), false);
      await page.keyboard.press(key);
      await waitForValue(() => searchFocused(page), true);
    }
    await page.close();
  });
});

describe('favourites editor', () => {
  it('shows the groups, lists the best sellers and adds those the group lacks', async () => {
    const page = await openSale(harness);
    const chips = page.locator('app-favourites-strip').getByRole('group', { name: 'گروههای پرکاربرد' }).getByRole('button');
    await waitForValue(async () => (await chips.allTextContents()).map((t) => t.replace('▦', '').trim()), ['پرفروش', 'کافه']);

    const editor = await openEditor(page);
    await editor.getByRole('button', { name: '🔥 پرفروشها' }).click();
    const best = editor.locator('.best-list button');
    const sold = [
      ['101', '۱۲۰'],
      ['102', '۹۵'],
      ['201', '۸۰'],
      ['301', '۶۴'],
      ['503', '۴۰'],
      ['202', '۲۲'],
    ];
    await waitForValue(
      async () => (await best.allTextContents()).map((t) => t.trim()),
      sold.map(([id, count]) => `${kalaName(id)} (${count})`),
    );
    await editor.getByRole('button', { name: 'افزودن همه' }).click();
    await waitForValue(
      () => editor.locator('.group-items .item-name').allTextContents(),
      ['101', '102', '201', '301', '503', '202'].map(kalaName),
    );
    assert.equal(await best.filter({ hasText: kalaName('202') }).isDisabled(), true);
    await page.close();
  });

  it('sends a new group without an id and keeps the answer; the strip shows it once the editor closes', async () => {
    const page = await openSale(harness);
    const editor = await openEditor(page);
    await editor.getByRole('button', { name: '+ گروه تازه' }).click();
    await editor.getByRole('button', { name: 'ذخیره' }).click();
    await editor.waitFor({ state: 'detached' });

    const [put] = sent('porkarbord', 'PUT');
    const groups = (put.body as { groups: Record<string, unknown>[] }).groups;
    assert.deepEqual(groups.map((g) => [g['id'], g['name'], g['tartib']]), [['pk-1', 'پرفروش', 1], ['pk-2', 'کافه', 2], [undefined, 'گروه 3', 3]]);
    assert.equal('id' in groups[2], false);
    const stored = harness.standIn!.shop.deviceById(DEVICE_ID)!.porkarbord;
    const meta = await readDeviceMeta(page);
    assert.deepEqual(meta['porkarbordGroups'], stored.groups);
    assert.equal(meta['porkarbordUpdatedAt'], stored.updatedAt);
    await page.locator('app-favourites-strip').getByRole('button', { name: 'گروه 3' }).waitFor();
    await page.close();
  });

  it('a refused save keeps the editor open with its draft and the stored groups unchanged', async () => {
    const page = await openSale(harness);
    harness.standIn!.faults.add({ path: 'porkarbord', method: 'PUT', status: 500 });
    const editor = await openEditor(page);
    await editor.getByRole('button', { name: '+ گروه تازه' }).click();
    await editor.getByRole('button', { name: 'ذخیره' }).click();
    await waitForText(editor.locator('.error'), 'ذخیره ناموفق بود؛ دوباره تلاش کنید.');
    assert.equal(await editor.locator('.group-row').count(), 3);
    assert.equal(((await readDeviceMeta(page))['porkarbordGroups'] as unknown[]).length, 2);
    await page.close();
  });

  it('offline, neither the editor nor the display settings can save, and nothing is sent', async () => {
    const page = await openSale(harness);
    const editor = await openEditor(page);
    // The browser's own offline switch: a connection the stand-in drops reaches this browser as
    // an answer (a 504), which proves the server reachable.
    await page.context().setOffline(true);
    await page.waitForFunction(() => !navigator.onLine);
    await waitForText(editor.getByRole('alert'), 'برای ویرایش و ذخیره باید آنلاین باشید. اکنون فقط کش محلی نمایش داده میشود.');
    assert.equal(await editor.getByRole('button', { name: 'ذخیره' }).isDisabled(), true);
    assert.equal(await editor.getByRole('button', { name: '+ گروه تازه' }).isDisabled(), true);
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });

    const display = await openDisplay(page);
    await waitForText(display.getByRole('alert'), 'برای ذخیره باید آنلاین باشید.');
    assert.equal(await display.getByRole('button', { name: 'ذخیره' }).isDisabled(), true);
    assert.equal(sent('porkarbord', 'PUT').length + sent('tanzimat', 'PUT').length, 0);
    await page.close();
  });
});

describe('display settings', () => {
  it('an unticked key is sent as false and hides its column; all ticked sends an empty map', async () => {
    const page = await openSale(harness);
    const sale = salePage(page);
    const column = sale.root.locator('th.col-discount');
    await column.waitFor();
    let dialog = await openDisplay(page);
    await dialog.getByLabel('ستون تخفیف ردیف').uncheck();
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(sent('tanzimat', 'PUT').at(-1)?.body, { tanzimat: { 'takhfif.radif': false } });
    await column.waitFor({ state: 'detached' });

    dialog = await openDisplay(page);
    await dialog.getByRole('button', { name: 'همه پیشفرض' }).click();
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(sent('tanzimat', 'PUT').at(-1)?.body, { tanzimat: {} });
    await column.waitFor();
    await page.close();
  });

  it('a key the dialog does not offer, pulled from the server, survives a save', async () => {
    const page = await openSale(harness);
    const transfer = page.locator('app-payment-panel [data-method=enteghal]');
    await transfer.waitFor();
    const patched = await fetch(`${harness.standIn!.url}/admin/devices/${DEVICE_ID}`, {
      method: 'PATCH',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ dastgah: { tanzimat: { 'ravesh.enteghal': false } } }),
    });
    assert.equal(patched.status, 200);
    await syncNow(page);
    await transfer.waitFor({ state: 'detached' });

    const dialog = await openDisplay(page);
    await dialog.getByRole('button', { name: 'ذخیره' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(sent('tanzimat', 'PUT').at(-1)?.body, { tanzimat: { 'ravesh.enteghal': false } });
    assert.equal(await transfer.count(), 0);
    await page.close();
  });
});
