// A card pays only for the cart it was charged for, in the real host with the fake card bridge:
// customer A is charged and the sale cannot be stored; the next customer's line goes in before
// A's is removed (a line of its own, even of the same item), and the removal asks, so B is charged
// anew (by card alone, or card and cash) while A's charge waits in the review list; that list's
// words for a charge whose cart is gone say to refund it, and following them charges nothing
// more; and on a register with a terminal connected, a card row that names none is not stored
// until it names a terminal or a tracking code.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { cardRegisters, chargedNotStored, paidByCard, saleRequests, type StoredSale, type StoredTxn } from './shop-day/card-steps';
import type { Day } from './shop-day/day';
import { KEY, rowsScript } from './shop-day/register';
import { clearPayments, lines, scan, typePrice } from './shop-day/sales';

/** A 300,000 item, and an item sold at a price typed by hand; neither is taxed. */
const HERBS = '10003';
const HERBS_NAME = 'سبزی خوردن (بسته)';
const PRICED_BY_HAND = '901';
const QUESTION = 'app-confirm-dialog [role=dialog]';
const PANEL = 'app-payment-panel';
const REVIEW = 'app-card-reader-settings .review';

/** Clicks the ✕ of the line that sells the item. */
async function deleteLineOf(day: Day, name: string): Promise<void> {
  await day.host.run(
    `const row = [...document.querySelectorAll('app-sale-page tr.line-row')].find((tr) => tr.querySelector('.line-name')?.textContent.includes(args[0]));
     row.querySelector('.delete-btn').setAttribute('data-day-delete', '');`,
    name,
  );
  await day.host.click('[data-day-delete]');
}

/** A card row of `card` on the first terminal and a cash row of the rest. */
async function cardAndCash(day: Day, card: string, cash: string): Promise<void> {
  const { register: r } = day;
  await clearPayments(day);
  await r.click(`${PANEL} .chip.mixed`);
  await r.waitFor('the card row', `return !!document.querySelector(args[0])`, `${PANEL} .pay-row[data-row=pos]`);
  await day.host.run(
    `const select = document.querySelector(args[0]);
     select.value = 'pos-1';
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    `${PANEL} .pay-row[data-row=pos] select.terminal`,
  );
  await r.fill(`${PANEL} [data-payment-amount=pos]`, card);
  await r.fill(`${PANEL} [data-payment-amount=naghd]`, cash);
  await r.waitFor('the payment complete', `return !!document.querySelector(args[0])?.textContent.includes('پرداخت کامل')`, `${PANEL} .balance`);
}

describe('a card pays only for the cart it was charged for, in the desktop host', () => {
  const { onTheSalePage } = cardRegisters();

  /** Customer A's 300,000 cart is charged by card and the sale cannot be stored: the charge waits. */
  async function chargedAndNotStored(day: Day): Promise<StoredTxn> {
    await scan(day, HERBS, (seen) => seen.length === 1, "A's line");
    const charged = await chargedNotStored(day);
    // The cart carries the charge, and the sale screen says so.
    await day.register.waitText('app-sale-page .sale-banner--card', new RegExp(`۳۰۰,۰۰۰ ریال با کارتخوان پرداخت کرده است \\(مرجع ${charged.referenceNumber}\\)`));
    return charged;
  }

  /** A's charge waits in the review list, to refund, with words that say so. */
  async function waitsForARefund(day: Day, charged: StoredTxn): Promise<void> {
    const { register: r } = day;
    await r.open('/settings', 'app-card-reader-settings');
    await r.waitText(`${REVIEW} .unused-paid p`, new RegExp(`\\(مرجع ${charged.referenceNumber}\\)\\.$`));
    assert.equal(
      await r.text(`${REVIEW} .unused-paid .hint`),
      'سبدِ این پرداخت دیگر باز نیست و هیچ «ثبت و پرداختی» آن را برنمیدارد؛ مبلغ را به مشتری برگردانید و ببندید.',
    );
  }

  // B buys another item (its price typed by hand), or the same one: its scan never merges into A's
  // charged line, but adds a line of its own.
  const NEXT: { buys: string; payment: 'card' | 'card and cash'; name: string }[] = [
    { buys: 'another item', payment: 'card', name: 'خدمات (قیمت دلخواه)' },
    { buys: 'another item', payment: 'card and cash', name: 'خدمات (قیمت دلخواه)' },
    { buys: 'the same item', payment: 'card', name: HERBS_NAME },
  ];
  for (const { buys, payment, name } of NEXT) {
    it(`the next customer's line of ${buys} goes in before the last one's is removed: the removal asks, and B pays by ${payment} on a charge of its own`, async () => {
      const day = await onTheSalePage();
      const { register: r } = day;
      const charged = await chargedAndNotStored(day);

      // B's line is scanned with the focus in the search box, then A's line (the first) is removed.
      await r.click('app-sale-page app-product-typeahead input[type=search]');
      if (buys === 'another item') {
        await scan(day, PRICED_BY_HAND, (seen) => seen.length === 2, "B's line");
        await typePrice(day, 1, payment === 'card' ? '300000' : '500000');
      } else {
        await scan(day, HERBS, (seen) => seen.length === 2, "B's line of its own");
        assert.deepEqual((await lines(day)).map((l) => l.qty), ['۱', '۱']);
      }
      await r.click('app-sale-page tr.line-row:first-child .delete-btn');
      await r.waitText(`${QUESTION} h2`, 'تغییر ردیفِ پرداختشده؟');
      assert.match(await r.text(`${QUESTION} .note`) ?? '', /برای این سبد ۳۰۰,۰۰۰ ریال با کارتخوان پرداخت شده که در هیچ فاکتوری ثبت نشده است/);
      await r.press(`${QUESTION} button`, 'بله، تغییر بده');
      await r.gone(QUESTION);
      await r.waitFor("A's line gone", `return document.querySelectorAll('app-sale-page tr.line-row').length === 1`);
      assert.deepEqual((await lines(day)).map((l) => l.name), [name]);
      await r.gone('app-sale-page .sale-banner--card');

      await r.click('app-sale-page app-product-typeahead input[type=search]');
      const sale = await paidByCard(day, 0, '', payment === 'card' ? undefined : () => cardAndCash(day, '300000', '200000'));
      assert.equal(saleRequests(day).length, 2, "B's cart was sold on A's charge");
      const txns = await r.rows<StoredTxn>('cardTxn');
      const own = txns.find((t) => t.clientUuid !== charged.clientUuid)!;
      assert.deepEqual(
        sale.pardakhtList.map((p) => [p.noe, p.mablagh, p.cardTxnClientUuid ?? null]),
        payment === 'card' ? [['pos', '300000', own.clientUuid]] : [['naghd', '200000', null], ['pos', '300000', own.clientUuid]],
      );
      assert.notEqual(own.referenceNumber, charged.referenceNumber);
      const first = txns.find((t) => t.clientUuid === charged.clientUuid)!;
      assert.deepEqual([first.status, first.saleClientUuid], ['approved', null]);
      await waitsForARefund(day, charged);
    });
  }

  it("the review list's words for a charge whose cart is gone, followed: no second charge", async () => {
    const day = await onTheSalePage();
    const { register: r } = day;
    const charged = await chargedAndNotStored(day);

    // A leaves without the goods: the cart is emptied, and the delete asks as cancelling does.
    await deleteLineOf(day, HERBS_NAME);
    await r.waitText(`${QUESTION} h2`, 'انصراف از فروش جاری؟');
    await r.press(`${QUESTION} button`, 'بله، انصراف');
    await r.gone(QUESTION);

    // The list says to refund it; the cashier refunds A by hand and closes it.
    await waitsForARefund(day, charged);
    await r.press(`${REVIEW} .unused-paid button`, 'بستن');
    await r.press(`${QUESTION} button`, /تأیید/);
    await r.gone(REVIEW);
    assert.deepEqual((await r.rows<StoredTxn>('cardTxn')).map((t) => [t.status, t.saleClientUuid]), [['used', 'dismissed']]);
    assert.equal(saleRequests(day).length, 1);
    assert.deepEqual(await r.rows<StoredSale>('sale'), []);
  });

  it('on a register with a terminal connected, a card row naming no terminal is stored only once it names one or a tracking code', async () => {
    const day = await onTheSalePage();
    const { register: r } = day;
    await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
    // Two terminals: the card chip leaves the row's terminal at «کارتخوان…».
    await r.click(`${PANEL} .chip[data-method=pos]`);
    await r.waitFor('the card row', `return !!document.querySelector(args[0])`, `${PANEL} .pay-row[data-row=pos]`);
    assert.equal(await day.host.run<string>(`return document.querySelector(args[0]).value`, `${PANEL} .pay-row[data-row=pos] select.terminal`), '');
    await r.keys(KEY.f12);
    await r.waitText(`${PANEL} .alert.error`, 'کارتخوان ردیف کارت را انتخاب کنید تا مبلغ به آن فرستاده شود، یا کد رهگیری پرداختی را که روی کارتخوان زده شده بنویسید.');
    assert.deepEqual(await r.rows('sale'), []);

    // The charge was made on the other terminal by hand: its tracking code is typed, and the sale stored as typed.
    await r.fill(`${PANEL} .pay-row[data-row=pos] input.code`, '778899');
    await r.keys(KEY.f12);
    const [sale] = await r.waitLonger<StoredSale[]>(60_000, 'the sale stored', `const all = await (${rowsScript})('sale'); return all.length ? all : null;`);
    assert.deepEqual(sale!.pardakhtList.map((p) => [p.noe, p.mablagh, p.codeRahgiri, p.cardTxnClientUuid ?? null]), [['pos', '300000', '778899', null]]);
    assert.equal(saleRequests(day).length, 0);
  });
});
