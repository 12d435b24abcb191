// The marketer's order page against the stand-in server, signed in as the demo marketer on a taxed
// device: an order saved while the server is unreachable, pushed and numbered once it is back, and
// an edit begun before the push refused afterwards; on a phone, the review and the order list
// closed by the device's Back, with the sale screen's own cart left as it was.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { readAll } from './device-db';
import { panelPartsOutside } from './sale-fit-probes';
import { startHarness, type Harness, type OpenOptions } from './harness';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';
import { DEMO_DEVICE_CODE } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const MARKETER_PIN = '3333';
const PHONE = { width: 390, height: 844 };

interface StoredOrder {
  clientUuid: string;
  syncStatus: string;
  tozihat: string;
  customerId: string | null;
  shomare?: string;
  mablaghKol?: string;
  kalaList: { kalaId: string; teadad: string; gheymat: string; takhfif: string }[];
}

async function openMarketer(options: OpenOptions = {}): Promise<Page> {
  const page = await openSignedIn(harness, DEMO_DEVICE_CODE, MARKETER_PIN, options);
  await page.locator('app-sale-page').waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
  return page;
}

/** Types a code into the page's search box and presses Enter, as a scanner does. */
async function scan(page: Page, root: string, code: string): Promise<void> {
  const search = page.locator(`${root} app-product-typeahead input[type=search]`);
  await search.fill(code);
  await search.press('Enter');
}

async function pickParty(page: Page, name: string): Promise<void> {
  const picker = page.locator('app-customer-picker-dialog');
  await picker.locator('[data-customer]', { hasText: name }).getByRole('button', { name: 'انتخاب' }).click();
  await picker.waitFor({ state: 'detached' });
}

const orders = (page: Page) => readAll<StoredOrder>(page, 'pishFaktor');
const goOnline = (page: Page) => page.evaluate(() => dispatchEvent(new Event('online')));

/** The order page on the wide layout, with no orders yet. */
async function openOrderPage() {
  const page = await openMarketer();
  await navigateInApp(page, '/sefaresh');
  const root = page.locator('app-sefaresh-page');
  const panel = root.locator('app-cart-panel');
  await root.locator('.orders .empty').waitFor();
  /** Orders one of the item of this code for the demo party through the cart panel. */
  const orderOne = async (code: string) => {
    await scan(page, 'app-sefaresh-page', code);
    await waitForValue(() => panel.locator('.panel-line').count(), 1);
    await panel.locator('.panel-party').click();
    await pickParty(page, 'علی رضایی');
    await panel.locator('.panel-pay').click();
  };
  return { page, root, panel, orderOne };
}

describe('marketer orders, wide layout', () => {
  it('saves while the server is unreachable, is numbered once pushed, and refuses an edit begun before the push', async () => {
    const standIn = harness.standIn!;
    const { page, root, panel, orderOne } = await openOrderPage();

    standIn.faults.add({ drop: true });
    await orderOne('6260100000011');

    const row = root.locator('.order');
    await waitForText(row.locator('.pos-badge'), 'در انتظار ارسال');
    assert.equal(await panel.locator('.panel-line').count(), 0);
    const [saved] = await orders(page);
    assert.deepEqual([saved.syncStatus, saved.customerId, saved.kalaList], ['pending', '101', [{ kalaId: '101', teadad: '1.000', gheymat: '150000', takhfif: '0' }]]);

    // An edit begun while the order still waits; the push takes it meanwhile.
    await row.getByRole('button', { name: 'ویرایش' }).click();
    await root.locator('.banner').waitFor();
    await panel.getByRole('button', { name: 'افزایش تعداد' }).click();
    standIn.faults.clear();
    await goOnline(page);
    await waitForValue(async () => (await orders(page))[0]?.syncStatus, 'sent', 20_000);
    await goOnline(page);
    await waitForValue(async () => Boolean((await orders(page))[0]?.shomare), true, 20_000);
    const pushed = (await orders(page))[0];
    await waitForText(row.locator('.grow'), `علی رضایی #${toFa(pushed.shomare!)} ۱ ردیف، ۱۵۰,۰۰۰`);
    assert.equal(pushed.mablaghKol, '150000');
    assert.equal(await row.getByRole('button', { name: 'ویرایش' }).count(), 0);

    await panel.locator('.panel-pay').click();
    await waitForText(root.locator('.alert.error'), 'این سفارش قبلاً ارسال شده و دیگر قابل ویرایش نیست.');
    assert.equal(await panel.locator('.panel-line').count(), 0);
    assert.equal(await root.locator('.banner').count(), 0);
    assert.deepEqual(await orders(page), [pushed]);
    await harness.screenshot(page, 'sefaresh-page');
    await page.close();
  });

  it('an order the server refused, once edited, goes again from its one row with the new lines and no line note', async () => {
    const standIn = harness.standIn!;
    const { page, root, panel, orderOne } = await openOrderPage();

    standIn.faults.add({ path: 'push', times: 1, rejectRows: [{ kind: 'pishFaktor', message: 'طرف حساب در سرور قفل است.' }] });
    await orderOne('101');
    const row = root.locator('.order');
    await waitForText(row.locator('.pos-badge'), 'طرف حساب در سرور قفل است.', 20_000);
    const orderRows = async () => (await readAll<OutboxRow>(page, 'outbox')).filter((r) => r.kind === 'pishFaktor');
    assert.deepEqual((await orderRows()).map((r) => [r.status, r.attempts]), [['error', 1]]);

    // Held off the server, so the edited row can be read before it goes.
    standIn.faults.add({ drop: true });
    await row.getByRole('button', { name: 'ویرایش' }).click();
    await root.locator('.banner').waitFor();
    await panel.getByRole('button', { name: 'افزایش تعداد' }).click();
    await panel.getByRole('button', { name: 'یادداشت ردیف' }).click();
    const lineNote = panel.getByLabel('یادداشت ردیف', { exact: true }).and(page.locator('input'));
    await lineNote.fill('پشت در');
    await lineNote.press('Tab');
    const noteButton = panel.getByRole('button', { name: 'یادداشت ردیف' });
    await waitForValue(async () => /has-note/.test((await noteButton.getAttribute('class')) ?? ''), true);
    await panel.locator('.panel-pay').click();
    await waitForText(row.locator('.pos-badge'), 'در انتظار ارسال');

    const lines = [{ kalaId: '101', teadad: '2.000', gheymat: '150000', takhfif: '0' }];
    const [edited] = await orderRows();
    assert.equal((await orderRows()).length, 1);
    assert.deepEqual([edited.status, edited.attempts, edited.message, edited.payload['kalaList']], ['pending', 0, null, lines]);
    assert.deepEqual((await orders(page))[0].kalaList, lines);

    standIn.faults.clear();
    await goOnline(page);
    await waitForValue(async () => (await orders(page))[0]?.syncStatus, 'sent', 20_000);
    await page.close();
  });

  it('on an upright 800x1280 tablet and at 1024x768 every control of a cart line lies inside its panel', async () => {
    const { page, panel } = await openOrderPage();
    for (const code of ['101', '102']) {
      const lines = await panel.locator('.panel-line').count();
      await scan(page, 'app-sefaresh-page', code);
      await waitForValue(() => panel.locator('.panel-line').count(), lines + 1);
    }
    for (const viewport of [{ width: 800, height: 1280 }, { width: 1024, height: 768 }]) {
      await page.setViewportSize(viewport);
      assert.deepEqual(await page.evaluate(panelPartsOutside, 'app-sefaresh-page'), [], `${viewport.width}x${viewport.height}`);
    }
    await page.close();
  });
});

interface OutboxRow {
  kind: string;
  status: string;
  attempts: number;
  message: string | null;
  payload: Record<string, unknown>;
}

describe('marketer orders, phone layout', () => {
  it("Back closes the review and the order list; the note is the review's; the sale screen's cart stays", async () => {
    const page = await openMarketer({ viewport: PHONE });
    const sale = page.locator('app-sale-page');
    await scan(page, 'app-sale-page', '101');
    await waitForText(sale.locator('.phone-bar__sum span'), '۱ قلم، ۱ عدد');

    await navigateInApp(page, '/sefaresh');
    const root = page.locator('app-sefaresh-page');
    const listButton = root.getByRole('button', { name: /^سفارشهای من/ });
    await waitForText(listButton, 'سفارشهای من (۰)');
    assert.equal(await root.locator('app-cart-panel').count(), 0);
    await scan(page, 'app-sefaresh-page', '104');
    await waitForValue(() => root.locator('app-line-cards .line-card').count(), 1);
    await waitForText(root.locator('.phone-bar__sum'), '۱ قلم، ۹۵۰,۰۰۰ ریال');
    await root.locator('button.party').click();
    await pickParty(page, 'علی رضایی');

    const url = page.url();
    await root.getByRole('button', { name: 'ثبت سفارش ›' }).click();
    const review = page.getByRole('dialog', { name: 'ثبت سفارش' });
    await review.waitFor();
    // A taxed device, yet the order's own cart carries no tax.
    assert.deepEqual(await review.locator('dd').allTextContents(), ['علی رضایی', '۹۵۰,۰۰۰', '۰', '۹۵۰,۰۰۰']);
    await review.getByPlaceholder('مثلاً زمان تحویل').fill('تحویل فردا');
    await harness.screenshot(page, 'sefaresh-phone-review');
    await page.goBack();
    await review.waitFor({ state: 'detached' });
    assert.equal(page.url(), url);
    await waitForValue(() => root.locator('app-line-cards .line-card').count(), 1);

    await root.getByRole('button', { name: 'ثبت سفارش ›' }).click();
    assert.equal(await review.getByPlaceholder('مثلاً زمان تحویل').inputValue(), 'تحویل فردا');
    await review.getByRole('button', { name: 'ثبت سفارش', exact: true }).click();
    await review.waitFor({ state: 'detached' });
    await waitForText(listButton, 'سفارشهای من (۱)');
    await harness.screenshot(page, 'sefaresh-phone');
    const [order] = await orders(page);
    assert.deepEqual([order.tozihat, order.kalaList], ['تحویل فردا', [{ kalaId: '104', teadad: '1.000', gheymat: '950000', takhfif: '0' }]]);

    await listButton.click();
    const list = page.getByRole('dialog', { name: 'سفارشهای من' });
    await waitForValue(async () => /تحویل فردا/.test((await list.locator('.order').textContent()) ?? ''), true);
    await page.goBack();
    await list.waitFor({ state: 'detached' });
    assert.equal(page.url(), url);

    await navigateInApp(page, '/sale');
    await waitForText(sale.locator('.phone-bar__sum span'), '۱ قلم، ۱ عدد');
    assert.match((await sale.locator('app-line-cards').textContent()) ?? '', /آب معدنی/);
    await page.close();
  });
});

function toFa(text: string): string {
  return text.replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]);
}
