// A cart and its card charge inside the real host with the fake card bridge: a card charge stays
// with the cart it was made for when that cart is held and another customer pays by card in
// between, an approval the page could not write down is written at the next F12 instead of being
// charged again, a cart emptied after its charge lets the charge go to the review list rather than
// to the next customer, and the idle lock waits for a charge the terminal answers late, so one cart
// is one sale and one charge. Receipts print on the private cupsd's receipt queue.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { DesktopHost, setBridgeScenario, waitUntil } from './harness';
import { SocketPrinter, startReceiptQueue, type PrivateCups } from './private-cups';
import { Day } from './shop-day/day';
import { consoleLines } from './shop-day/ledger';
import { enrolAndSignIn, openShift, saleReady, setUpCardReader } from './shop-day/opening';
import { KEY, rowsScript } from './shop-day/register';
import { failNextWrite, paidByCard, saleRequests, type StoredSale } from './shop-day/card-steps';
import { choose, faDigits, lines, scan, typePrice } from './shop-day/sales';

/** An item sold at a price typed by hand, and a 300,000 item; neither is taxed. */
const PRICED_BY_HAND = '901';
const HERBS = '10003';

const OVERLAY = 'app-card-overlay [role=dialog]';

/** The sale's documents the server holds, by the sale's clientUuid. */
const onServer = (day: Day, clientUuid: string) =>
  day.standIn.shop.devices().flatMap((d) => [...d.docsOf('faktor').values()]).filter((d) => d.clientUuid === clientUuid);

/** The overlay's phase and text once it shows something other than the wait for the terminal. */
function overlayAfterWait(day: Day): Promise<{ phase: string; text: string }> {
  return day.register.waitLonger(60_000, 'the card overlay after the terminal answered',
    `const box = document.querySelector(args[0]);
     const phase = box?.getAttribute('data-phase');
     return phase && phase !== 'waiting' ? { phase, text: box.innerText.replace(/\s+/g, ' ').trim() } : null;`, OVERLAY);
}

/** A register enrolled afresh, its card reader set up; the receipts printed by earlier ones are counted in. */
async function startDay(printer: SocketPrinter, standIn: StandIn, cups: PrivateCups, earlier: readonly string[] = []): Promise<Day> {
  const host = await DesktopHost.start({ env: { CUPS_SERVER: cups.server }, hostCopy: { bridge: { sale: 'approved', probe: 'approved' } } });
  const day = new Day(host, standIn, printer);
  day.printed.push(...earlier);
  await enrolAndSignIn(day);
  await setUpCardReader(day);
  return day;
}

describe('a cart and its card charge in the desktop host', () => {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let day: Day | undefined;
  const printer = new SocketPrinter();
  const printedBefore: string[] = [];

  before(async () => {
    cups = await startReceiptQueue(printer);
    standIn = await startStandIn();
  });
  // Each test has a register of its own; one a failed test left is stopped too.
  afterEach(async () => {
    if (!day) return;
    // The day's list starts with the receipts of the days before it.
    printedBefore.splice(0, printedBefore.length, ...day.printed);
    await day.host.stop();
    day = undefined;
  });
  after(async () => {
    await standIn?.stop();
    cups?.stop();
    await printer.stop();
  });

  /** A register of the test's own, its shift open and the sale page ready for a scan. */
  async function onTheSalePage(): Promise<Day> {
    standIn.reset();
    day = await startDay(printer, standIn, cups!, printedBefore);
    await openShift(day);
    await day.register.open('/sale', 'app-sale-page');
    await saleReady(day);
    return day;
  }

  it('a charged cart held after its save failed, another customer paid by card, then the held one restored and paid: one charge each', async () => {
    day = await onTheSalePage();
    const { register: r } = day;

    // Customer A: 300,000 typed by hand, approved by the terminal, and then the sale cannot be stored.
    await scan(day, PRICED_BY_HAND, (seen) => seen.length === 1, 'the line priced by hand');
    await typePrice(day, 0, '300000');
    await r.click('app-sale-page app-product-typeahead input[type=search]');
    await failNextWrite(day, 'sale');
    await choose(day, 'pos');
    await r.keys(KEY.f12);
    await r.waitText('app-sale-page .sale-alert', 'ثبت فروش ناموفق بود؛ سبد حفظ شده است. دوباره تلاش کنید.', 60_000);
    assert.equal(saleRequests(day).length, 1);
    assert.deepEqual(await r.rows('sale'), []);

    // A's cart is held; B's different cart of the same amount is charged on its own.
    await r.click('app-sale-page app-product-typeahead input[type=search]');
    await r.keys(KEY.f8);
    await r.waitText('app-sale-page .head-btn .count-badge', '۱');
    await r.waitFor('an empty cart', `return document.querySelectorAll('app-sale-page tr.line-row').length === 0`);
    await r.click('app-sale-page app-product-typeahead input[type=search]');
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
    const forB = await paidByCard(day, 0);
    assert.equal(saleRequests(day).length, 2, "B's cart was not sent to the terminal");
    await r.waitFor('an empty cart after B', `return !!document.querySelector('app-sale-page tr.empty-row')`);

    // A's cart comes back and is paid with the charge the terminal approved for it.
    await r.press('app-sale-page .head-btn', /معلق/);
    await r.press('app-sale-page .held-list__item', /./);
    await r.waitFor('the held cart back', `return document.querySelectorAll('app-sale-page tr.line-row').length === 1`);
    assert.deepEqual((await lines(day)).map((l) => l.price), ['۳۰۰,۰۰۰']);
    const forA = await paidByCard(day, 1);
    assert.equal(saleRequests(day).length, 2, "A's cart was charged again");

    const txns = await r.rows<{ clientUuid: string; referenceNumber: string; status: string; saleClientUuid: string }>('cardTxn');
    assert.equal(txns.length, 2);
    const charged = (sale: StoredSale) => sale.pardakhtList.filter((p) => p.noe === 'pos');
    const [rowA] = charged(forA);
    const [rowB] = charged(forB);
    assert.notEqual(rowA!.codeRahgiri, rowB!.codeRahgiri);
    for (const [sale, row] of [[forA, rowA!], [forB, rowB!]] as const) {
      const txn = txns.find((t) => t.clientUuid === row.cardTxnClientUuid)!;
      assert.deepEqual([txn.status, txn.saleClientUuid, txn.referenceNumber], ['used', sale.clientUuid, row.codeRahgiri]);
    }
    assert.deepEqual([forA.kalaList[0]!.kalaId, forB.kalaList[0]!.kalaId], ['901', '403']);
    for (const sale of [forA, forB]) {
      await waitUntil(`sale ${sale.shomareDastgah} on the server`, 60_000, () => onServer(day!, sale.clientUuid).length > 0);
      assert.equal(onServer(day, sale.clientUuid).length, 1, `sale ${sale.shomareDastgah} on the server`);
    }
  });

  it('the approval written down only at the second try: the next F12 sells the cart on it, with no question and no second charge', async () => {
    day = await onTheSalePage();
    const { register: r } = day;
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');

    // The terminal approves; storing that approval on the attempt fails once.
    await failNextWrite(day, 'cardTxn', `value && value.status === 'approved'`);
    await choose(day, 'pos');
    await r.keys(KEY.f12);
    const after = await overlayAfterWait(day);
    assert.equal(saleRequests(day).length, 1);
    const [pending] = await r.rows<{ status: string }>('cardTxn');
    assert.equal(pending!.status, 'pending');
    await r.keys(KEY.escape);
    await r.gone(OVERLAY);

    // F12 again, and whatever the register asks, the cashier, told nothing was taken, says so.
    let asked = 0;
    await choose(day, 'pos');
    await r.keys(KEY.f12);
    for (;;) {
      const seen = await r.waitLonger<string>(60_000, 'the sale stored or the uncertain question',
        `if (document.querySelector('app-card-overlay [data-phase=uncertain]')) return 'asked';
         return (await (${rowsScript})('sale')).length > 0 ? 'sold' : null;`);
      if (seen === 'sold') break;
      asked += 1;
      await r.press('app-card-overlay button', 'پرداخت انجام نشده');
      await r.gone(OVERLAY);
      await r.keys(KEY.f12);
    }
    const [sale] = await r.rows<StoredSale>('sale');
    await day.receiptOut(`sale ${faDigits(sale!.shomareDastgah)}`);

    assert.equal(saleRequests(day).length, 1, 'the cart was charged again');
    assert.equal((await r.rows('sale')).length, 1);
    const txns = await r.rows<{ clientUuid: string; referenceNumber: string; status: string }>('cardTxn');
    assert.equal(txns.length, 1);
    const [row] = sale!.pardakhtList.filter((p) => p.noe === 'pos');
    assert.deepEqual([row!.cardTxnClientUuid, row!.codeRahgiri], [txns[0]!.clientUuid, txns[0]!.referenceNumber]);
    await r.waitFor('the charge marked as used by the sale',
      `const [txn] = await (${rowsScript})('cardTxn'); return txn.status === 'used' && txn.saleClientUuid === args[0];`, sale!.clientUuid);
    assert.equal(asked, 0, 'the register asked whether the card was charged');
    // What the overlay said once the write failed: paid, not yet stored, with the reference.
    assert.equal(after.phase, 'paid', after.text);
    assert.match(after.text, new RegExp(`مرجع ${txns[0]!.referenceNumber}\\b`));
    assert.doesNotMatch(after.text, /پرداخت انجام نشد/);
  });

  it('a charged cart emptied by deleting its line after its save failed: the delete asks, and the next customer is charged anew', async () => {
    day = await onTheSalePage();
    const { register: r } = day;

    // Customer A is charged 300,000, and the sale cannot be stored; A leaves without the goods.
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
    await failNextWrite(day, 'sale');
    await choose(day, 'pos');
    await r.keys(KEY.f12);
    await r.waitText('app-sale-page .sale-alert', 'ثبت فروش ناموفق بود؛ سبد حفظ شده است. دوباره تلاش کنید.', 60_000);
    const [charged] = await r.rows<{ clientUuid: string; referenceNumber: string; status: string }>('cardTxn');
    assert.equal(charged!.status, 'approved');

    // The cashier deletes the line: the register names the charge first, as cancelling does.
    await r.click('app-sale-page tr.line-row .delete-btn');
    const question = 'app-confirm-dialog [role=dialog]';
    await r.waitText(`${question} h2`, 'انصراف از فروش جاری؟');
    assert.match((await r.text(`${question} .note`)) ?? '', /برای این سبد ۳۰۰,۰۰۰ ریال با کارتخوان پرداخت شده که در هیچ فاکتوری ثبت نشده است/);
    await r.press(`${question} button`, 'بله، انصراف');
    await r.gone(question);
    await r.waitFor('an empty cart', `return !!document.querySelector('app-sale-page tr.empty-row')`);

    // Customer B's cart of the same amount is charged on its own.
    await r.click('app-sale-page app-product-typeahead input[type=search]');
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line for B');
    const forB = await paidByCard(day, 0);
    assert.equal(saleRequests(day).length, 2, "B's cart was sold on A's charge");
    const txns = await r.rows<{ clientUuid: string; referenceNumber: string; status: string; saleClientUuid: string | null }>('cardTxn');
    const [rowB] = forB.pardakhtList.filter((p) => p.noe === 'pos');
    assert.notEqual(rowB!.cardTxnClientUuid, charged!.clientUuid);
    const first = txns.find((t) => t.clientUuid === charged!.clientUuid)!;
    assert.deepEqual([first.status, first.saleClientUuid], ['approved', null]);

    // A's charge waits in the review list, to refund.
    await r.open('/settings', 'app-card-reader-settings');
    await r.waitText('app-card-reader-settings .review .unused-paid p', new RegExp(`\\(مرجع ${charged!.referenceNumber}\\)\\.$`));
  });

  it('with a one-minute limit and a terminal that answers after 90 s: one sale, one charge, and the lock after the charge', async () => {
    standIn.reset();
    day = await startDay(printer, standIn, cups!, printedBefore);
    const { register: r } = day;
    await r.fill('.idle-lock .idle-minutes', `1${KEY.tab}`);
    await r.waitFor(
      'the idle limit stored',
      `return (await (${rowsScript})('meta')).find((row) => row.key === 'device-meta')?.value.idleLockMinutes === 1`,
    );
    await openShift(day);
    await r.open('/sale', 'app-sale-page');
    await saleReady(day);
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');

    setBridgeScenario(day.host.profile, { sale: 'sleepThenApproved', sleepMs: 90_000, probe: 'approved' });
    const pressed = Date.now();
    const sale = await paidByCard(day, 0, `if (location.pathname === '/login') throw new Error('locked while the terminal was asked');`);
    assert.ok(Date.now() - pressed >= 90_000, 'the terminal answered early');
    assert.equal(saleRequests(day).length, 1);
    assert.equal((await r.rows('sale')).length, 1);
    assert.deepEqual((await r.rows<{ status: string }>('cardTxn')).map((t) => t.status), ['used']);
    assert.deepEqual(sale.pardakhtList.map((p) => p.noe), ['pos']);

    // The cashier has been idle since F12, well over the limit: the lock comes once the sale is in.
    await r.waitFor('the lock after the charge', `return location.pathname === '/login'`);
    assert.equal((await r.rows('sale')).length, 1);
    assert.doesNotMatch(consoleLines(day), /NG0911|View has already been destroyed/);
  });
});
