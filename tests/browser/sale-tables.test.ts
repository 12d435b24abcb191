// The sale page on a table against the stand-in's demo shop (stations "آشپزخانه" for group 5 and
// "بار" for group 1): kitchen tickets per station, with the send's progress and outcome on the
// table's bar, and the ordinary cart kept in its tab while tables come and go, through a restart.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { readAll, readDeviceMeta } from './device-db';
import { startHarness, type Harness } from './harness';
import { printedTexts, recordHeldPrints, recordPrints, releasePrints } from './print-recorder';
import { openShift } from './sale-steps';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';
import { DEMO_DEVICE_CODE, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

interface StoredOrder {
  mizName: string;
  cart: { lines: { kalaName: string; clientUuid: string }[] };
  sentQty: Record<string, string>;
  updatedAt: string;
}

const orderOf = async (page: Page, mizName: string) =>
  (await readAll<StoredOrder>(page, 'tableOrder')).find((o) => o.mizName === mizName);
const orderLines = async (page: Page, mizName: string) => (await orderOf(page, mizName))?.cart.lines.map((l) => l.kalaName) ?? null;

async function salePage(page: Page) {
  const sale = page.locator('app-sale-page');
  await sale.waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
  return sale;
}

async function addByCode(page: Page, codes: readonly string[]): Promise<void> {
  const sale = await salePage(page);
  const rows = sale.locator('tr.line-row');
  const search = sale.locator('app-product-typeahead input[type=search]');
  for (const code of codes) {
    const before = await rows.count();
    await search.fill(code);
    await search.press('Enter');
    await waitForValue(() => rows.count(), before + 1);
  }
}

const storedTabs = async (page: Page) => {
  const meta = (await readDeviceMeta(page)) as { cartTabs?: { cart: { lines: { kalaName: string }[] } }[] };
  return (meta.cartTabs ?? []).map((t) => t.cart.lines.map((l) => l.kalaName));
};
const shownLines = async (page: Page) => (await salePage(page)).locator('tr.line-row .line-name span').allTextContents();

describe('sale page on a table', () => {
  it('prints one ticket per station for what is new, and nothing on a second send', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    await recordPrints(page);
    await navigateInApp(page, '/sale?miz=میز ۱');
    const bar = (await salePage(page)).locator('.miz-bar');
    await bar.getByText('🍽️ میز ۱').waitFor();
    await addByCode(page, ['501', '503']);
    await waitForValue(() => orderLines(page, 'میز ۱'), ['چلوکباب کوبیده', 'قهوه اسپرسو']);

    const send = bar.getByRole('button', { name: 'ارسال به آشپزخانه' });
    await send.click();
    await waitForValue(async () => (await printedTexts(page)).length, 2);
    const [kitchen, drinks] = await printedTexts(page);
    assert.match(kitchen, /آشپزخانه/);
    assert.match(kitchen, /چلوکباب کوبیده/);
    assert.doesNotMatch(kitchen, /قهوه اسپرسو/);
    assert.match(drinks, /بار/);
    assert.match(drinks, /قهوه اسپرسو/);
    assert.doesNotMatch(drinks, /چلوکباب کوبیده/);
    await waitForText(bar.locator('.miz-bar__status'), 'سفارش برای «آشپزخانه»، «بار» چاپ شد.');

    // Every send saves the order after its tickets, then gives the button back: once the second
    // send's save is in, it printed all it was going to.
    await waitForValue(() => send.isEnabled(), true);
    const savedAt = (await orderOf(page, 'میز ۱'))!.updatedAt;
    await send.click();
    await waitForValue(async () => (await orderOf(page, 'میز ۱'))!.updatedAt !== savedAt, true);
    assert.equal((await printedTexts(page)).length, 2);
    await waitForText(bar.locator('.miz-bar__status'), 'ردیف تازهای برای ارسال به آشپزخانه نیست.');
  });

  it('keeps the ordinary cart in its tab while tables are opened from the tables page, and after a restart', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    await addByCode(page, ['101']);
    await navigateInApp(page, '/sale?miz=میز ۱');
    await (await salePage(page)).locator('.miz-bar').getByText('🍽️ میز ۱').waitFor();
    await waitForValue(() => shownLines(page), []);
    await addByCode(page, ['501']);
    await waitForValue(() => orderLines(page, 'میز ۱'), ['چلوکباب کوبیده']);

    await navigateInApp(page, '/miz');
    await page.locator('app-miz-page .tile').filter({ hasText: 'میز ۲' }).click();
    await page.waitForURL((url) => url.searchParams.get('miz') === 'میز ۲');
    await (await salePage(page)).locator('.miz-bar').getByText('🍽️ میز ۲').waitFor();
    assert.deepEqual(await shownLines(page), []);
    assert.deepEqual(await readAll(page, 'heldOrder'), []);
    assert.deepEqual(await orderLines(page, 'میز ۱'), ['چلوکباب کوبیده']);
    assert.deepEqual(await storedTabs(page), [['آب معدنی ۱٫۵ لیتری']]);

    await navigateInApp(page, '/sale');
    await waitForValue(() => shownLines(page), ['آب معدنی ۱٫۵ لیتری']);
    const tabs = page.getByRole('tablist', { name: 'فاکتورهای باز' });
    await tabs.getByRole('button', { name: 'فاکتور تازه' }).click();
    await waitForValue(() => shownLines(page), []);
    await addByCode(page, ['102']);
    // The tabs are written once the cart has been quiet for a moment.
    await waitForValue(async () => (await storedTabs(page))[1], ['نوشابه قوطی']);

    await page.reload();
    await signIn(page, '1111');
    await navigateInApp(page, '/sale');
    await waitForValue(() => tabs.getByRole('tab').allTextContents(), ['فاکتور ۱', 'فاکتور ۲']);
    await waitForValue(() => shownLines(page), ['نوشابه قوطی']);
    await tabs.getByRole('tab', { name: 'فاکتور ۱' }).click();
    await waitForValue(() => shownLines(page), ['آب معدنی ۱٫۵ لیتری']);
    assert.deepEqual(await orderLines(page, 'میز ۱'), ['چلوکباب کوبیده']);
  });
});

describe('a kitchen send still printing', () => {
  /** On the table's page with the codes in its order, stored; gives the send button. */
  async function tableWith(page: Page, mizName: string, codes: readonly string[], names: readonly string[]) {
    await navigateInApp(page, `/sale?miz=${mizName}`);
    const bar = (await salePage(page)).locator('.miz-bar');
    await bar.getByText(`🍽️ ${mizName}`).waitFor();
    await addByCode(page, codes);
    await waitForValue(() => orderLines(page, mizName), [...names]);
    return bar.getByRole('button', { name: 'ارسال به آشپزخانه' });
  }

  it('leaves a table settled meanwhile closed, and the ordinary cart in its tab', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    await recordHeldPrints(page);
    await openShift(page);
    await addByCode(page, ['101']);
    const send = await tableWith(page, 'میز ۱', ['501', '503'], ['چلوکباب کوبیده', 'قهوه اسپرسو']);
    await send.click();
    await waitForValue(async () => (await printedTexts(page)).length, 1);

    await (await salePage(page)).locator('.big-btn--success').click();
    await waitForValue(async () => (await readAll<{ mizName: string }>(page, 'sale')).map((s) => s.mizName), ['میز ۱']);
    await releasePrints(page);
    await page.waitForURL((url) => url.pathname.endsWith('/miz'));
    await waitForValue(async () => (await printedTexts(page)).length, 2);
    await page.locator('app-receipt-prompt [role=dialog]').getByRole('button', { name: /بدون چاپ/ }).click();
    await page.locator('app-miz-page .tile').filter({ hasText: 'میز ۱' }).waitFor();
    assert.deepEqual(await readAll(page, 'tableOrder'), []);
    assert.equal(await page.locator('app-miz-page .tile[data-state=open]').count(), 0);
    assert.deepEqual(await storedTabs(page), [['آب معدنی ۱٫۵ لیتری']]);
    await page.close();
  });

  it('keeps each table its own order when another table is opened meanwhile', async () => {
    const page = await openSignedIn(harness, DEMO_DEVICE_CODE, '1111');
    await recordHeldPrints(page);
    const send = await tableWith(page, 'میز ۱', ['501', '503'], ['چلوکباب کوبیده', 'قهوه اسپرسو']);
    await send.click();
    await waitForValue(async () => (await printedTexts(page)).length, 1);
    // While the printer works, the button says the send is under way and takes no second press.
    assert.equal((await send.textContent())?.trim(), '🍳 در حال ارسال به آشپزخانه…');
    assert.equal(await send.isDisabled(), true);

    await tableWith(page, 'میز ۲', ['101'], ['آب معدنی ۱٫۵ لیتری']);
    await releasePrints(page);
    await waitForValue(async () => (await printedTexts(page)).length, 2);
    const first = await orderOf(page, 'میز ۱');
    await waitForValue(async () => Object.keys((await orderOf(page, 'میز ۱'))?.sentQty ?? {}).length, 2);
    assert.deepEqual(first?.cart.lines.map((l) => l.kalaName), ['چلوکباب کوبیده', 'قهوه اسپرسو']);
    assert.deepEqual(
      Object.entries((await orderOf(page, 'میز ۱'))!.sentQty).sort(),
      first!.cart.lines.map((l) => [l.clientUuid, '1.000']).sort(),
    );
    assert.deepEqual(await orderLines(page, 'میز ۲'), ['آب معدنی ۱٫۵ لیتری']);
    assert.deepEqual(await shownLines(page), ['آب معدنی ۱٫۵ لیتری']);
    // What table 1's send printed is told on table 1, not here.
    assert.equal(await (await salePage(page)).locator('.miz-bar__status').count(), 0);
    await page.close();
  });
});
