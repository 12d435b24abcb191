// A cart and its card charge inside the real host with the fake card bridge: a card charge stays
// with the cart it was made for when that cart is held and another customer pays by card in
// between, or when it is saved as a provisional sale and settled later; an approval the page could
// not write down is written at the next F12 instead of being charged again; a cart emptied after
// its charge, or an edit's copy charged and then replaced by another provisional sale, lets the
// charge go to the review list (once the cashier agrees) rather than to the next cart; and the idle
// lock waits for a charge the terminal answers late, so one cart is one sale and one charge.
// Receipts print on the private cupsd's receipt queue.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { setBridgeScenario, waitUntil } from './harness';
import { navigateIn } from './sale-screen-steps';
import type { Day } from './shop-day/day';
import { consoleLines } from './shop-day/ledger';
import { openShift, saleReady } from './shop-day/opening';
import { KEY, rowsScript } from './shop-day/register';
import { cardRegisters, chargedNotStored, failNextWrite, paidByCard, saleRequests, type StoredSale, type StoredTxn } from './shop-day/card-steps';
import { choose, faDigits, lines, scan, typePrice } from './shop-day/sales';

/** An item sold at a price typed by hand, and a 300,000 item; neither is taxed. */
const PRICED_BY_HAND = '901';
const HERBS = '10003';

const OVERLAY = 'app-card-overlay [role=dialog]';
const QUESTION = 'app-confirm-dialog [role=dialog]';
const SEARCH = 'app-sale-page app-product-typeahead input[type=search]';

type Kept = Omit<StoredSale, 'kalaList'> & { id: number; vaziat: string; cardCharges?: { clientUuid: string }[]; kalaList: { kalaId: string; teadad: string }[] };

/** The sale of that id once it is final, as stored. */
function settled(day: Day, id: number): Promise<Kept> {
  return day.register.waitLonger<Kept>(60_000, `sale ${id} settled`,
    `const sale = (await (${rowsScript})('sale')).find((s) => s.id === args[0]); return sale?.vaziat === 'ghatei' ? sale : null;`, id);
}

/** Opens the provisional sale in the sale page, as its page's edit button does; waits for its lines. */
async function openToEdit(day: Day, sale: Kept, lineCount: number): Promise<void> {
  await navigateIn(day.host, `/sale?edit=${sale.id}`);
  await day.register.waitFor('the provisional sale in the cart',
    `return !!document.querySelector('app-sale-page .sale-banner--edit') && document.querySelectorAll('app-sale-page tr.line-row').length === args[0]`, lineCount);
}

/** The settings page with its review list, opened by its address. */
async function reviewList(day: Day): Promise<void> {
  await navigateIn(day.host, '/settings');
  await day.register.waitFor('the review list', `return location.pathname === '/settings' && !!document.querySelector('app-card-reader-settings')`);
}

/** «ثبت موقت» on the cart: the provisional sale it stores, once the cart is empty again. */
async function savedProvisional(day: Day, before: number): Promise<Kept> {
  await day.register.press('app-sale-page .foot-tools button', '⏱ ثبت موقت');
  const sale = await day.register.waitFor<Kept>('the provisional sale',
    `const all = await (${rowsScript})('sale'); return all.length > args[0] ? all[all.length - 1] : null;`, before);
  assert.equal(sale.vaziat, 'movaghat');
  await day.register.waitFor('an empty cart', `return !!document.querySelector('app-sale-page tr.empty-row')`);
  return sale;
}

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

describe('a cart and its card charge in the desktop host', () => {
  const { enrolled, onTheSalePage } = cardRegisters();

  it('a charged cart held after its save failed, another customer paid by card, then the held one restored and paid: one charge each', async () => {
    const day = await onTheSalePage();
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
      await waitUntil(`sale ${sale.shomareDastgah} on the server`, 60_000, () => onServer(day, sale.clientUuid).length > 0);
      assert.equal(onServer(day, sale.clientUuid).length, 1, `sale ${sale.shomareDastgah} on the server`);
    }
  });

  it('the approval written down only at the second try: the next F12 sells the cart on it, with no question and no second charge', async () => {
    const day = await onTheSalePage();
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
    const day = await onTheSalePage();
    const { register: r } = day;

    // Customer A is charged 300,000, and the sale cannot be stored; A leaves without the goods.
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
    const charged = await chargedNotStored(day);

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
    assert.notEqual(rowB!.cardTxnClientUuid, charged.clientUuid);
    const first = txns.find((t) => t.clientUuid === charged.clientUuid)!;
    assert.deepEqual([first.status, first.saleClientUuid], ['approved', null]);

    // A's charge waits in the review list, to refund.
    await r.open('/settings', 'app-card-reader-settings');
    await r.waitText('app-card-reader-settings .review .unused-paid p', new RegExp(`\\(مرجع ${charged.referenceNumber}\\)\\.$`));
  });

  it('a charged cart saved as a provisional sale keeps its charge: the settle takes it, with no second charge', async () => {
    const day = await onTheSalePage();
    const { register: r } = day;
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
    const charged = await chargedNotStored(day);

    const provisional = await savedProvisional(day, 0);
    assert.deepEqual((provisional.cardCharges ?? []).map((c) => c.clientUuid), [charged.clientUuid]);
    // The review list names the provisional sale as the cart that holds the charge.
    await reviewList(day);
    await r.waitText('app-card-reader-settings .review .unused-paid .hint', /^این پرداخت برای سبدِ «فاکتور موقت /);

    // Settled by card: the charge the provisional sale kept pays it.
    await openToEdit(day, provisional, 1);
    await choose(day, 'pos');
    await r.keys(KEY.f12);
    const sale = await settled(day, provisional.id);
    await day.receiptOut(`sale ${faDigits(sale.shomareDastgah)}`);
    assert.equal(saleRequests(day).length, 1, 'the settle charged the card again');
    assert.deepEqual(sale.pardakhtList.map((p) => [p.noe, p.mablagh, p.cardTxnClientUuid ?? null]), [['pos', '300000', charged.clientUuid]]);
    await r.waitFor('the charge used by the settled sale',
      `const [txn] = await (${rowsScript})('cardTxn'); return txn.status === 'used' && txn.saleClientUuid === args[0];`, sale.clientUuid);
  });

  // Provisional sales X and Y; X opened, a line added, charged, and the device could not store it.
  // Opening Y asks first, for X's copy carries the charge. Kept, X's copy is settled on its charge;
  // let go, the review list says to refund it, and once refunded it is closed: one charge in all.
  for (const answer of ['keeps the edit', 'lets the charge go'] as const) {
    it(`another provisional sale opened over an edit charged by card asks first; the cashier ${answer}: one charge in all`, async () => {
      const day = await onTheSalePage();
      const { register: r } = day;
      // Offline: the provisional sales stay on the device and their edits are stored there.
      day.standIn.faults.add({ drop: true });
      try {
        const kept: Kept[] = [];
        for (const before of [0, 1]) {
          await r.click(SEARCH);
          await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
          kept.push(await savedProvisional(day, before));
        }
        const [x, y] = kept;

        await openToEdit(day, x!, 1);
        await r.click(SEARCH);
        await scan(day, PRICED_BY_HAND, (seen) => seen.length === 2, 'the line priced by hand');
        await typePrice(day, 1, '300000');
        const charged = await chargedNotStored(day);

        await navigateIn(day.host, `/sale?edit=${y!.id}`);
        await r.waitText(`${QUESTION} h2`, 'انصراف از فروش جاری؟');
        assert.match((await r.text(`${QUESTION} .note`)) ?? '', /برای این سبد ۶۰۰,۰۰۰ ریال با کارتخوان پرداخت شده/);
        if (answer === 'keeps the edit') {
          await r.click(`${QUESTION} .pos-btn--ghost`);
          await r.gone(QUESTION);
          await r.waitFor("X's copy still in the cart", `return location.search === args[0] && document.querySelectorAll('app-sale-page tr.line-row').length === 2`, `?edit=${x!.id}`);
          await choose(day, 'pos');
          await r.keys(KEY.f12);
          const sale = await settled(day, x!.id);
          await day.receiptOut(`sale ${faDigits(sale.shomareDastgah)}`);
          assert.deepEqual(sale.pardakhtList.map((p) => [p.noe, p.mablagh, p.cardTxnClientUuid ?? null]), [['pos', '600000', charged.clientUuid]]);
        } else {
          await r.press(`${QUESTION} button`, 'بله، انصراف');
          await r.gone(QUESTION);
          await r.waitFor("Y's lines in the cart", `return location.search === args[0] && document.querySelectorAll('app-sale-page tr.line-row').length === 1`, `?edit=${y!.id}`);
          await reviewList(day);
          const review = 'app-card-reader-settings .review';
          await r.waitText(`${review} .unused-paid p`, new RegExp(`\\(مرجع ${charged.referenceNumber}\\)\\.$`));
          assert.equal(
            await r.text(`${review} .unused-paid .hint`),
            'سبدِ این پرداخت دیگر باز نیست و هیچ «ثبت و پرداختی» آن را برنمیدارد؛ مبلغ را به مشتری برگردانید و ببندید.',
          );
          await r.press(`${review} .unused-paid button`, 'بستن');
          await r.press(`${QUESTION} button`, /تأیید/);
          await r.gone(`${review} .unused-paid`);
          assert.deepEqual((await r.rows<StoredTxn>('cardTxn')).map((t) => [t.status, t.saleClientUuid]), [['used', 'dismissed']]);
          const stored = (await r.rows<Kept>('sale')).find((s) => s.id === x!.id)!;
          assert.deepEqual([stored.vaziat, stored.kalaList.length], ['movaghat', 1]);
        }
        assert.equal(saleRequests(day).length, 1);
      } finally {
        day.standIn.faults.clear();
      }
    });
  }

  it('with a one-minute limit and a terminal that answers after 90 s: one sale, one charge, and the lock after the charge', async () => {
    const day = await enrolled();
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
