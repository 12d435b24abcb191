// Sales submitted on the sale page against the stand-in server, with a shift opened on the shift
// page: a cash sale stored while the server drops its pushes and received once afterwards; a table's
// sale that ends on the tables page; a payment row and a cash received refused by name, with no
// sale stored until they are mended; a provisional sale settled through the history page's edit, and
// an edit refused for a sale that has a return.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { putAll, readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';
import { openShift } from './sale-steps';
import { DEMO_DEVICE_CODE } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

interface StoredSale {
  id: number;
  clientUuid: string;
  shomareDastgah: string;
  noe: string;
  vaziat: string;
  syncStatus: string;
  mizName: string | null;
  pardakhtList: { noe: string; mablagh: string }[];
}

const sales = (page: Page) => readAll<StoredSale>(page, 'sale');

/** Signed in as the demo cashier, a shift opened on the shift page, back on the sale page. */
async function saleWithShift(): Promise<Page> {
  const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
  await openShift(page);
  return page;
}

function salePage(page: Page) {
  const root = page.locator('app-sale-page');
  const rows = root.locator('tr.line-row');
  const scan = async (code: string) => {
    const before = await rows.count();
    const search = root.locator('app-product-typeahead input[type=search]');
    await search.fill(code);
    await search.press('Enter');
    await waitForValue(() => rows.count(), before + 1);
  };
  const submit = root.locator('.big-btn--success');
  const prompt = page.locator('app-receipt-prompt [role=dialog]');
  /** Closes the receipt question without printing. */
  const noReceipt = async () => {
    await prompt.getByRole('button', { name: /بدون چاپ/ }).click();
    await prompt.waitFor({ state: 'detached' });
  };
  return { root, rows, scan, submit, prompt, noReceipt };
}

async function setOffline(page: Page, offline: boolean): Promise<void> {
  await page.context().setOffline(offline);
  await page.waitForFunction((off) => navigator.onLine === !off, offline);
}

describe('submitting a sale', () => {
  it('a cash sale is stored while the server drops the push, and reaches it exactly once afterwards', async () => {
    const standIn = harness.standIn!;
    const page = await saleWithShift();
    const sale = salePage(page);
    standIn.faults.add({ path: 'push', dropAfter: true });
    await sale.scan('101');
    await sale.submit.click();
    await waitForText(sale.root.locator('.sale-toast'), '✅ فروش P1-000001 ثبت شد');
    await sale.prompt.waitFor();
    await sale.noReceipt();
    assert.equal(await sale.rows.count(), 0);
    const [stored] = await sales(page);
    assert.deepEqual([stored.shomareDastgah, stored.vaziat, stored.pardakhtList.map((p) => p.noe)], ['P1-000001', 'ghatei', ['naghd']]);
    await waitForValue(() => standIn.requests.list('push').some((r) => JSON.stringify(r.body).includes(stored.clientUuid)), true);
    assert.equal((await sales(page))[0].syncStatus, 'pending');

    standIn.faults.clear();
    await setOffline(page, true);
    await setOffline(page, false);
    await waitForValue(async () => (await sales(page))[0].syncStatus, 'sent', 15_000);
    const res = await fetch(`${standIn.url}/admin/docs?device=11&kind=faktor`);
    const docs = (await res.json()) as { clientUuid: string }[];
    assert.equal(docs.filter((d) => d.clientUuid === stored.clientUuid).length, 1);
    await page.close();
  });

  it('a table’s sale leaves no order behind and ends on the tables page with the receipt question', async () => {
    const page = await saleWithShift();
    await navigateInApp(page, '/miz');
    await page.locator('app-miz-page .tile').filter({ hasText: 'میز ۱' }).click();
    await page.waitForURL((url) => url.searchParams.get('miz') === 'میز ۱');
    const sale = salePage(page);
    await sale.root.locator('.miz-bar').waitFor();
    await sale.scan('101');
    await waitForValue(async () => (await readAll(page, 'tableOrder')).length, 1);
    await sale.submit.click();
    await page.waitForURL((url) => url.pathname.endsWith('/miz'));
    await sale.prompt.waitFor();
    assert.deepEqual(await readAll(page, 'tableOrder'), []);
    const [stored] = await sales(page);
    assert.equal(stored.mizName, 'میز ۱');
    await page.close();
  });

  it('a payment row or cash received the register cannot take is refused by name, and no sale is stored until it is mended', async () => {
    const page = await saleWithShift();
    const sale = salePage(page);
    await sale.scan('101');
    const panel = sale.root.locator('app-payment-panel');
    await panel.locator('.chip[data-method=naghd]').click();
    const amount = panel.locator('[data-payment-amount=naghd]');
    assert.equal(await amount.inputValue(), '۱۶۵,۰۰۰');
    // Pasted with a decimal point it once read as 125, and 16 digits were taken as the cash received.
    await amount.fill('12.5');
    await waitForText(panel.locator('.amount-error'), '«مبلغ نقد» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.');
    const cash = panel.locator('#pay-vajh-daryafti');
    await cash.fill('1234567890123456');
    await waitForText(panel.locator('.cash-error'), '«وجه نقد دریافتی از مشتری» بیش از ۱۵ رقم است؛ عدد را دوباره وارد کنید.');
    await waitForValue(() => sale.submit.isDisabled(), true);
    await cash.press('Enter');
    await waitForText(panel.locator('.alert.error'), '«مبلغ نقد» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.');
    assert.deepEqual(await sales(page), []);

    await amount.fill('165000');
    await cash.fill('');
    await waitForValue(() => panel.locator('.amount-error, .cash-error').count(), 0);
    await sale.submit.click();
    await sale.prompt.waitFor();
    const [stored] = await sales(page);
    assert.deepEqual(stored.pardakhtList.map((p) => [p.noe, p.mablagh]), [['naghd', '165000']]);
    await page.close();
  });
});

describe('editing a sale', () => {
  it('a provisional sale opened from its page is settled there, and the address loses the edit', async () => {
    const page = await saleWithShift();
    const sale = salePage(page);
    await sale.scan('101');
    await sale.root.getByRole('button', { name: /ثبت موقت/ }).click();
    await waitForValue(async () => (await sales(page)).map((s) => s.vaziat), ['movaghat']);
    const [provisional] = await sales(page);

    await navigateInApp(page, `/sales/${provisional.id}`);
    await page.getByRole('button', { name: 'تسویه / ویرایش' }).click();
    await page.waitForURL((url) => url.searchParams.get('edit') === String(provisional.id));
    const banner = sale.root.locator('.sale-banner--edit');
    await waitForText(banner.locator('span').first(), '✎ ویرایش فاکتور P۱-۰۰۰۰۰۱');
    await waitForText(banner.locator('.sale-banner__badge'), 'موقت');
    await waitForValue(() => sale.rows.count(), 1);
    await waitForValue(async () => /^\s*ثبت ویرایش و پرداخت/.test((await sale.submit.textContent()) ?? ''), true);

    await sale.submit.click();
    await sale.prompt.waitFor();
    await page.waitForURL((url) => url.pathname.endsWith('/sale') && !url.searchParams.has('edit'));
    await banner.waitFor({ state: 'detached' });
    assert.deepEqual((await sales(page)).map((s) => [s.id, s.vaziat]), [[provisional.id, 'ghatei']]);
    await page.close();
  });

  it('a sale that has a return is not edited, and the cart stays as it was', async () => {
    const page = await saleWithShift();
    const sale = salePage(page);
    await sale.scan('101');
    await sale.root.getByRole('button', { name: /ثبت موقت/ }).click();
    await waitForValue(async () => (await sales(page)).length, 1);
    const [original] = await sales(page);
    const at = new Date().toISOString();
    await putAll(page, 'sale', [{ ...original, id: original.id + 1, clientUuid: `${original.clientUuid}-r`, noe: 'bargasht', vaziat: 'ghatei', aslClientUuid: original.clientUuid, tarikh: at, createdAt: at }]);

    await sale.scan('102');
    const cartRow = await sale.rows.first().textContent();
    await navigateInApp(page, `/sale?edit=${original.id}`);
    await waitForText(sale.root.locator('.sale-alert'), 'این فاکتور برگشت دارد و ویرایش نمیشود.');
    assert.equal(await sale.rows.count(), 1);
    assert.equal(await sale.rows.first().textContent(), cartRow);
    assert.equal(await sale.root.locator('.sale-banner--edit').count(), 0);
    await page.close();
  });
});
