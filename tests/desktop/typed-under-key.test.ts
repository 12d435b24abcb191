// A quantity typed into a line's field and not left, and the key that stores the cart pressed at
// once, in the real host with the fake card bridge, in both layouts: F12 and the hold key act on
// the cart as the cashier sees it. On a cart the card paid for nothing, the sale and the held cart
// take the typed quantity; on a cart whose charge was approved and not yet stored the line is the
// charge's, so the key stops at the question that asks before it changes, and nothing is stored.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { reopenSale, writeLayout } from './sale-screen-steps';
import { cardRegisters, chargedNotStored, saleRequests, type StoredSale } from './shop-day/card-steps';
import type { Day } from './shop-day/day';
import { KEY, rowsScript } from './shop-day/register';
import { faDigits } from './shop-day/sales';

type Layout = 'table' | 'tile';

/** A 300,000 item, not taxed. */
const HERBS = '10003';
const QUESTION = 'app-confirm-dialog [role=dialog]';
const LINES = 'app-sale-page :is(tr.line-row, .panel-line)';

/** Where each layout takes a scan and shows a line's quantity, and how it shows two. */
const FIELDS: Record<Layout, { search: string; qty: string; two: string }> = {
  table: { search: 'app-sale-page app-product-typeahead input[type=search]', qty: 'app-sale-page tr.line-row [data-cell=qty]', two: '۲' },
  tile: { search: 'app-sale-page app-product-grid input[type=search]', qty: 'app-sale-page .panel-line__qty', two: '۲.۰۰۰' },
};

interface HeldRow {
  cart: { lines: { teadad: string }[] };
}

type StoredLines = Omit<StoredSale, 'kalaList'> & { kalaList: { kalaId: string; teadad: string }[] };

describe('a quantity typed and not left when the key that stores the cart is pressed, in the desktop host', () => {
  const { onTheSalePage } = cardRegisters();

  async function inLayout(day: Day, layout: Layout): Promise<void> {
    await writeLayout(day.host, layout);
    await reopenSale(day.host, day.register, 'app-sale-page :is(.invoice-scroll, .panel-lines)');
  }

  /** Two of the item in one line, scanned in the layout's search box. */
  async function twoOfHerbs(day: Day, layout: Layout): Promise<void> {
    for (const count of [1, 1]) {
      await day.host.run(`document.querySelector(args[0]).focus();`, FIELDS[layout].search);
      await day.register.scan(HERBS);
      await day.register.waitFor('the herbs line', `return document.querySelectorAll(args[0]).length === args[1]`, LINES, count);
    }
    await day.register.waitFor('two of the herbs', `return document.querySelector(args[0])?.value === args[1]`, FIELDS[layout].qty, FIELDS[layout].two);
  }

  /** Types 1 over the line's quantity and presses the key with the focus still in the field. */
  async function typeOneAndPress(day: Day, layout: Layout, key: string): Promise<void> {
    await day.register.fill(FIELDS[layout].qty, '1');
    assert.equal(await day.host.run<boolean>(`return document.activeElement === document.querySelector(args[0])`, FIELDS[layout].qty), true);
    await day.register.keys(key);
  }

  /** The sale F12 stores: at once in the table layout; in the tile layout through its payment dialog, paid in cash. */
  async function soldAfterF12(day: Day, layout: Layout): Promise<StoredLines> {
    const { register: r } = day;
    if (layout === 'tile') {
      await r.waitText('app-payment-dialog .payable strong', '۳۰۰,۰۰۰');
      await r.fill('app-payment-dialog [data-payment-amount=naghd]', '300000');
      await r.click('app-payment-dialog .confirm');
    }
    const [sale] = await r.waitLonger<StoredLines[]>(60_000, 'the sale stored', `const all = await (${rowsScript})('sale'); return all.length ? all : null;`);
    await r.waitFor('the receipt question', `return !!document.querySelector('app-receipt-prompt [role=dialog]')`);
    await r.keys(KEY.enter);
    await day.receiptOut(`sale ${faDigits(sale!.shomareDastgah)}`);
    return sale!;
  }

  for (const layout of ['table', 'tile'] as const) {
    it(`${layout} layout: F12 and the hold key take the typed quantity, or ask first on a line the card paid for`, async () => {
      const day = await onTheSalePage();
      const { register: r } = day;
      await inLayout(day, layout);

      // A cart the card paid nothing for: the hold key puts it aside with the typed quantity.
      await twoOfHerbs(day, layout);
      await typeOneAndPress(day, layout, KEY.f8);
      const [held] = await r.waitFor<HeldRow[]>('the held cart', `const all = await (${rowsScript})('heldOrder'); return all.length ? all : null;`);
      assert.deepEqual(held!.cart.lines.map((l) => l.teadad), ['1.000']);
      await r.waitFor('an empty cart', `return document.querySelectorAll(args[0]).length === 0`, LINES);

      // The same, and F12: the sale is stored at the typed quantity.
      await twoOfHerbs(day, layout);
      await typeOneAndPress(day, layout, KEY.f12);
      const sale = await soldAfterF12(day, layout);
      assert.deepEqual(sale.kalaList.map((l) => l.teadad), ['1.000']);
      assert.deepEqual(sale.pardakhtList.map((p) => [p.noe, p.mablagh]), [['naghd', '300000']]);

      // A cart charged 600,000 whose sale could not be stored (charged in the table layout).
      await inLayout(day, 'table');
      await twoOfHerbs(day, 'table');
      await chargedNotStored(day);
      if (layout === 'tile') await inLayout(day, 'tile');

      // Each key stops at the question; kept, the field shows the line's quantity and nothing was stored.
      for (const key of [KEY.f12, KEY.f8]) {
        await typeOneAndPress(day, layout, key);
        await r.waitText(`${QUESTION} h2`, 'تغییر ردیفِ پرداختشده؟');
        assert.match((await r.text(`${QUESTION} .note`)) ?? '', /برای این سبد ۶۰۰,۰۰۰ ریال با کارتخوان پرداخت شده/);
        await r.click(`${QUESTION} .pos-btn--ghost`);
        await r.gone(QUESTION);
        await r.waitFor('the quantity shown again', `return document.querySelector(args[0])?.value === args[1]`, FIELDS[layout].qty, FIELDS[layout].two);
        assert.equal(await day.host.run<boolean>(`return !document.querySelector('app-payment-dialog')`), true);
        assert.equal((await r.rows('sale')).length, 1);
        assert.equal((await r.rows('heldOrder')).length, 1);
      }
      assert.equal(saleRequests(day).length, 1);
    });
  }
});
