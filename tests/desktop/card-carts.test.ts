// A cart and its card charge inside the real host with the fake card bridge: a card charge stays
// with the cart it was made for when that cart is held and another customer pays by card in
// between, and the idle lock waits for a charge the terminal answers late, so one cart is one sale
// and one charge. Receipts print on the private cupsd's receipt queue.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { bridgeRequests, DesktopHost, setBridgeScenario, waitUntil } from './harness';
import { SocketPrinter, startReceiptQueue, type PrivateCups } from './private-cups';
import { Day } from './shop-day/day';
import { consoleLines } from './shop-day/ledger';
import { enrolAndSignIn, openShift, saleReady, setUpCardReader } from './shop-day/opening';
import { KEY, rowsScript } from './shop-day/register';
import { choose, faDigits, lines, scan, typePrice } from './shop-day/sales';

/** An item sold at a price typed by hand, and a 300,000 item; neither is taxed. */
const PRICED_BY_HAND = '901';
const HERBS = '10003';

interface StoredSale {
  clientUuid: string;
  shomareDastgah: string;
  pardakhtList: { noe: string; codeRahgiri: string | null; cardTxnClientUuid?: string }[];
  kalaList: { kalaId: string }[];
}

const saleRequests = (day: Day) => bridgeRequests(day.host.profile).filter((line) => line.includes('"command":"sale"'));

/** The sale's documents the server holds, by the sale's clientUuid. */
const onServer = (day: Day, clientUuid: string) =>
  day.standIn.shop.devices().flatMap((d) => [...d.docsOf('faktor').values()]).filter((d) => d.clientUuid === clientUuid);

/**
 * F12 on a cart paid by card; waits until a sale more than `before` is stored, and for its receipt.
 * `meanwhile` is page code run on every look while waiting; it throws when the page went wrong.
 */
async function paidByCard(day: Day, before: number, meanwhile = ''): Promise<StoredSale> {
  await choose(day, 'pos');
  await day.register.keys(KEY.f12);
  let failed: unknown = null;
  const sale = await day.register.waitLonger<StoredSale>(
    150_000,
    'the card sale to be stored',
    `try { ${meanwhile} } catch (e) { return { failed: String(e) }; }
     const all = await (${rowsScript})('sale'); return all.length > args[0] ? all[all.length - 1] : null;`,
    before,
  );
  if ('failed' in sale) failed = (sale as { failed: string }).failed;
  assert.equal(failed, null);
  await day.receiptOut(`sale ${faDigits(sale.shomareDastgah)}`);
  return sale;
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
  after(async () => {
    await day?.host.stop();
    await standIn?.stop();
    cups?.stop();
    await printer.stop();
  });

  it('a charged cart held after its save failed, another customer paid by card, then the held one restored and paid: one charge each', async () => {
    day = await startDay(printer, standIn, cups!);
    const { register: r } = day;
    await openShift(day);
    await r.open('/sale', 'app-sale-page');
    await saleReady(day);

    // Customer A: 300,000 typed by hand, approved by the terminal, and then the sale cannot be stored.
    await scan(day, PRICED_BY_HAND, (seen) => seen.length === 1, 'the line priced by hand');
    await typePrice(day, 0, '300000');
    await r.click('app-sale-page app-product-typeahead input[type=search]');
    await day.host.run(`
      const add = IDBObjectStore.prototype.add;
      IDBObjectStore.prototype.add = function (...args) {
        if (this.name !== 'sale') return add.apply(this, args);
        IDBObjectStore.prototype.add = add;
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };`);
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
    await day.host.stop();
    printedBefore.push(...day.printed);
    day = undefined;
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
