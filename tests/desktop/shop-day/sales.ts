// The cashier's moves on the sale page: items scanned into the cart, prices typed, the payment
// chosen in the settlement panel and the sale submitted with F12, with the receipt that follows.
import assert from 'node:assert/strict';

import { setBridgeScenario, type BridgeScenario } from '../harness';
import type { Day } from './day';
import { KEY, rowsScript } from './register';

const ROWS = 'app-sale-page tr.line-row';
const PANEL = 'app-payment-panel';

export interface Line {
  name: string;
  qty: string;
  price: string;
  total: string;
}

/** The cart's lines as the table shows them, first row first. */
export function lines(day: Day): Promise<Line[]> {
  return day.host.run<Line[]>(
    `return [...document.querySelectorAll(args[0])].map((row) => ({
       name: row.querySelector('.line-name span').textContent.trim(),
       qty: row.querySelector('[data-cell=qty]').value,
       price: row.querySelector('[data-cell=price]').value,
       total: row.querySelector('.line-total').textContent.trim(),
     }));`,
    ROWS,
  );
}

/** Scans a code into the search box and waits until the cart shows what the scan must give. */
export async function scan(day: Day, code: string, then: (lines: Line[]) => boolean, what: string): Promise<Line[]> {
  await day.register.waitFor(
    'the focus in the search box',
    `return document.activeElement?.matches('app-sale-page app-product-typeahead input[type=search]') === true`,
  );
  await day.register.scan(code);
  const deadline = Date.now() + 20_000;
  for (;;) {
    const seen = await lines(day);
    if (then(seen)) return seen;
    if (Date.now() > deadline) throw new Error(`after the scan of ${code}, no ${what}: ${JSON.stringify(seen)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Types a unit price into a line's price cell and leaves it with Tab. */
export async function typePrice(day: Day, row: number, price: string): Promise<void> {
  await day.register.fill(`${ROWS}:nth-child(${row + 1}) [data-cell=price]`, `${price}${KEY.tab}`);
}

/** The amount payable as the panel shows it. */
export function payable(day: Day): Promise<string> {
  return day.register.waitText(`${PANEL} .payable strong`, /[۰-۹]/);
}

/** Picks a payment method's chip; a card row is given the first terminal. */
export async function choose(day: Day, method: 'naghd' | 'pos'): Promise<void> {
  await day.register.click(`${PANEL} .chip[data-method=${method}]`);
  await day.register.waitFor(`the ${method} row`, `return !!document.querySelector(args[0])`, `${PANEL} .pay-row[data-row=${method}]`);
  if (method === 'pos') {
    // A closed select offers no keys WebDriver can reach; the choice is made as its change would.
    await day.host.run(
      `const select = document.querySelector(args[0]);
       select.value = 'pos-1';
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
      `${PANEL} .pay-row[data-row=pos] select.terminal`,
    );
  }
}

/** Removes every payment row of the panel. */
export async function clearPayments(day: Day): Promise<void> {
  while (await day.host.run<boolean>(`return !!document.querySelector(args[0])`, `${PANEL} .pay-row .remove`)) {
    await day.register.click(`${PANEL} .pay-row .remove`);
  }
}

/** Types the cash the customer handed over and checks the change the panel works out. */
export async function cashReceived(day: Day, amount: string, change: string): Promise<void> {
  await day.register.fill('#pay-vajh-daryafti', amount);
  await day.register.waitText(`${PANEL} .pool`, `بقیهٔ پول: ${change}`);
}

/** The sale's number on the receipt question, once F12 has stored it; Enter prints it. */
export async function submitAndPrint(day: Day): Promise<string> {
  await day.register.keys(KEY.f12);
  const summary = await day.register.waitText('app-receipt-prompt .summary', /^فاکتور \S+ — /);
  const number = /^فاکتور (\S+)/.exec(summary)![1]!;
  await day.register.keys(KEY.enter);
  await day.register.gone('app-receipt-prompt [role=dialog]');
  await day.receiptOut(`sale ${number}`);
  await cartEmpty(day);
  return number;
}

/** After a sale the cart is empty again and the search box has the focus. */
async function cartEmpty(day: Day): Promise<void> {
  await day.register.waitFor(
    'an empty cart, ready for the next customer',
    `return !!document.querySelector('app-sale-page tr.empty-row')
       && document.activeElement?.matches('app-sale-page app-product-typeahead input[type=search]') === true`,
  );
}

/**
 * F12 on a cart with a card row: the bridge is asked (answering as `scenario` says), an approval
 * stores the sale and prints its receipt at once; `then` waits for the page the sale leaves (an
 * empty cart by default). Gives the sale's number.
 */
export async function submitCard(
  day: Day,
  options: { scenario?: BridgeScenario; then?: (day: Day) => Promise<void> } = {},
): Promise<string> {
  const scenario = options.scenario ?? { sale: 'approved', probe: 'approved' };
  setBridgeScenario(day.host.profile, scenario);
  const before = (await day.register.rows('sale')).length;
  await day.register.keys(KEY.f12);
  const sale = await day.register.waitFor<{ shomareDastgah: string }>(
    'the card sale to be stored',
    `const all = await (${rowsScript})('sale'); return all.length > args[0] ? all[all.length - 1] : null;`,
    before,
  );
  const number = faDigits(sale.shomareDastgah);
  await day.register.gone('app-card-overlay [role=dialog]');
  await (options.then ?? cartEmpty)(day);
  await day.receiptOut(`sale ${number}`);
  return number;
}

/** F12 with a card row the bank declines: the overlay says so and is closed with Escape. */
export async function cardDeclined(day: Day): Promise<void> {
  setBridgeScenario(day.host.profile, { sale: 'declined', probe: 'approved' });
  await day.register.keys(KEY.f12);
  await day.register.waitText('app-card-overlay [role=dialog] h2', 'پرداخت انجام نشد');
  assert.match((await day.register.text('app-card-overlay .message')) ?? '', /کارت از طرف بانک رد شد/);
  await day.register.keys(KEY.escape);
  await day.register.gone('app-card-overlay [role=dialog]');
}

/** A header discount typed into the panel. */
export async function headerDiscount(day: Day, amount: string): Promise<void> {
  await day.register.fill('#pay-takhfif-kol', amount);
}

/** Approves what the manager's PIN dialog asks, as the demo manager. */
export async function approveAsManager(day: Day): Promise<void> {
  const dialog = 'app-manager-approval-dialog [role=dialog]';
  await day.register.press(`${dialog} button`, /نگار مدیر/);
  await day.register.fill(`${dialog} input[type=password]`, '5555');
  await day.register.press(`${dialog} button`, 'تأیید');
  await day.register.gone(dialog);
}

/** Western digits of a number as the page shows it. */
export const faDigits = (text: string) => text.replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[Number(d)]!);
