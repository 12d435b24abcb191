// The day's sales at the counter, each as the cashier makes it.
import assert from 'node:assert/strict';

import type { Day } from './day';
import { KEY } from './register';
import {
  approveAsManager,
  cardDeclined,
  cashReceived,
  choose,
  clearPayments,
  faDigits,
  headerDiscount,
  lines,
  payable,
  scan,
  submitAndPrint,
  submitCard,
  typePrice,
} from './sales';

const WATER = '6260100000011';
const APPLES_1234_G = '2110001012345';
const PRICED_BY_HAND = '901';
const CAN = '6260100000028';
const MILK = '6260200000010';
const TEA = '6260100000059';
const CAKE = '6260300000016';
const YOGURT = '6260200000027';

/** Whole rials of a figure as the page writes it. */
export const rials = (text: string) =>
  BigInt(text.replace(/[۰-۹]/g, (d) => String('۰۱۲۳۴۵۶۷۸۹'.indexOf(d))).replace(/[^\d-]/g, ''));
const shown = (amount: bigint) => faDigits(amount.toLocaleString('en-US'));

const hasLine = (name: RegExp, qty: string) => (seen: { name: string; qty: string }[]) =>
  seen.some((l) => name.test(l.name) && l.qty === qty);

/** One cash sale: the cart scanned, the customer's cash typed, the change checked, the receipt printed. */
async function cashSale(day: Day, received: bigint | null): Promise<string> {
  await choose(day, 'naghd');
  if (received !== null) {
    const due = rials(await payable(day));
    await cashReceived(day, received.toString(), shown(received - due));
  }
  return submitAndPrint(day);
}

export async function scannedAndPricedCashSale(day: Day): Promise<void> {
  await scan(day, WATER, hasLine(/آب معدنی/, '۱'), 'water line');
  const merged = await scan(day, WATER, hasLine(/آب معدنی/, '۲'), 'second water merged into the first line');
  assert.equal(merged.length, 1, 'the second scan made a line of its own');
  await scan(day, APPLES_1234_G, hasLine(/سیب قرمز/, '۱.۲۳۴'), 'apples weighed 1.234 kg from the label');
  const unpriced = await scan(day, PRICED_BY_HAND, hasLine(/خدمات/, '۱'), 'line priced by hand');
  assert.equal(unpriced[2]!.price, '۰');
  await day.register.waitText('app-sale-page .missing-price', 'قیمت فروش ردیفهای قرمز را در فاکتور وارد کنید.');
  await typePrice(day, 2, '250000');
  await day.register.gone('app-sale-page .missing-price');
  assert.equal((await lines(day))[2]!.price, '۲۵۰,۰۰۰');
  await day.register.click('app-sale-page app-product-typeahead input[type=search]');
  await cashSale(day, 2_000_000n);
  assert.deepEqual(await lines(day), []);
}

export async function cardSales(day: Day): Promise<void> {
  await scan(day, CAN, hasLine(/نوشابه/, '۱'), 'can line');
  await choose(day, 'pos');
  await submitCard(day);

  await scan(day, MILK, hasLine(/شیر/, '۱'), 'milk line');
  await choose(day, 'pos');
  await cardDeclined(day);
  assert.equal((await lines(day)).length, 1, 'the declined card emptied the cart');
  await clearPayments(day);
  await cashSale(day, null);
}

export async function discountApprovedByManager(day: Day): Promise<void> {
  await scan(day, TEA, hasLine(/چای/, '۱'), 'tea line');
  await scan(day, TEA, hasLine(/چای/, '۲'), 'second tea');
  // 200,000 of 1,900,000 is over the cashier's 5 %.
  await headerDiscount(day, '200000');
  await choose(day, 'naghd');
  await day.register.keys(KEY.f12);
  await approveAsManager(day);
  const summary = await day.register.waitText('app-receipt-prompt .summary', /^فاکتور \S+ — /);
  await day.register.keys(KEY.enter);
  await day.register.gone('app-receipt-prompt [role=dialog]');
  await day.receiptOut(`sale ${/^فاکتور (\S+)/.exec(summary)![1]}`);
  const sale = (await day.register.rows('sale')).at(-1)!;
  assert.equal(sale['takhfif'], '200000');
  const approval = (await day.register.rows('auditEvent')).find((e) => e['action'] === 'discount_over_cap');
  assert.equal(approval?.['taeedKonandeKarbarId'], '5', 'the manager is not recorded as the approver of the discount');
}

export async function heldCartRestored(day: Day): Promise<void> {
  await scan(day, CAKE, hasLine(/کیک/, '۱'), 'cake line');
  await day.register.keys(KEY.f8);
  await day.register.waitFor('the cart held', `return document.querySelectorAll('app-sale-page tr.line-row').length === 0`);
  await day.register.waitText('app-sale-page .head-btn .count-badge', '۱');

  await day.register.click('app-sale-page app-product-typeahead input[type=search]');
  await scan(day, YOGURT, hasLine(/ماست/, '۱'), 'yogurt line');
  await cashSale(day, 1_000_000n);

  await day.register.press('app-sale-page .head-btn', /معلق/);
  await day.register.press('app-sale-page .held-list__item', /./);
  await day.register.waitFor('the held cart back', `return [...document.querySelectorAll('app-sale-page tr.line-row')].some((r) => r.textContent.includes('کیک'))`);
  await cashSale(day, null);
}
