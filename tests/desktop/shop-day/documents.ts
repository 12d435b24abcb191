// The afternoon's paperwork: a card sale partly returned, a sale voided with the manager's
// approval, money received from a party, and the storekeeper's exit slip against a draft.
import assert from 'node:assert/strict';

import { bridgeRequests } from '../harness';
import type { Day } from './day';
import { saleReady } from './opening';
import { KEY } from './register';
import { approveAsManager, faDigits } from './sales';

const DETAIL = 'app-sale-detail-page';

async function openSale(day: Day, number: string): Promise<void> {
  const { register: r } = day;
  await r.open('/sales', 'app-sales-list-page button.row');
  await r.press('app-sales-list-page button.row', new RegExp(number));
  await r.waitText(`${DETAIL} .head-row`, new RegExp(number));
}

/** The day's first sale of several lines paid by card alone, and its first paid in cash alone. */
async function salesOfTheDay(day: Day): Promise<{ card: string; cash: string }> {
  const sales = (await day.register.rows('sale')).filter((s) => s['noe'] === 'forosh');
  const paidBy = (noe: string, lines: number) =>
    sales.find(
      (s) => (s['kalaList'] as unknown[]).length >= lines && (s['pardakhtList'] as { noe: string }[]).every((p) => p.noe === noe),
    )!['shomareDastgah'] as string;
  return { card: faDigits(paidBy('pos', 2)), cash: faDigits(paidBy('naghd', 1)) };
}

export async function returnAndVoid(day: Day): Promise<void> {
  const { register: r } = day;
  const { card, cash } = await salesOfTheDay(day);
  const charges = bridgeRequests(day.host.profile).length;

  // A card sale comes back in part: its first line, refunded to the card.
  await openSale(day, card);
  await r.press(`${DETAIL} .actions button`, 'برگشت جزئی');
  await r.click(`${DETAIL} .return-panel .return-pick input`);
  await day.host.run(
    `const select = document.querySelector(args[0]);
     select.value = 'pos';
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    `${DETAIL} select[name=refundMethod]`,
  );
  await r.press(`${DETAIL} .return-panel button`, 'ثبت برگشت');
  await r.gone(`${DETAIL} .return-panel`);
  await r.waitText(`${DETAIL} .note`, 'این فاکتور برگشت دارد و دیگر ابطال نمیشود.');
  const ret = (await r.rows('sale')).find((s) => s['noe'] === 'bargasht')!;
  assert.deepEqual((ret['pardakhtList'] as { noe: string }[]).map((p) => p.noe), ['pos']);
  assert.equal(bridgeRequests(day.host.profile).length, charges, 'the return was sent to the card reader');

  // A cash sale is voided; the manager approves with her PIN.
  await openSale(day, cash);
  await r.press(`${DETAIL} .actions button`, 'ابطال فاکتور');
  await r.fill(`${DETAIL} input[name=voidElat]`, 'مشتری منصرف شد');
  await r.press(`${DETAIL} button`, 'ادامه و تأیید مدیر');
  await approveAsManager(day);
  await r.waitText(`${DETAIL} .voided`, 'این فاکتور باطل شده است — دلیل: مشتری منصرف شد');
}

export async function moneyReceived(day: Day): Promise<void> {
  const { register: r } = day;
  await r.open('/hazine', 'app-hazine-page');
  await r.gone('app-hazine-page .no-shift');
  await r.press('app-hazine-page button', '👤 انتخاب طرف حساب…');
  await r.press('app-customer-picker-dialog [data-customer] button', 'انتخاب');
  await r.press('app-hazine-page button', 'نقد');
  await r.fill('app-hazine-page input[name=mablagh]', '500000');
  await r.press('app-hazine-page button', 'ثبت');
  await r.waitText('app-hazine-page .doc .amount', '۵۰۰,۰۰۰');
}

/** Signs the one signed in out, and another operator in with a PIN. */
export async function switchOperator(day: Day, name: string, pin: string): Promise<void> {
  const { register: r } = day;
  await r.press('app-shell button', 'خروج');
  // The shift stays open; the register says so before it lets the cashier go.
  await r.press('[role=dialog] button', 'خروج (Enter)');
  await r.waitFor('the operator list', `return location.pathname === '/login' && !!document.querySelector('app-operator-login-page button.operator')`);
  await r.press('app-operator-login-page button.operator', new RegExp(name));
  await r.fill('app-operator-login-page input[name=pin]', `${pin}${KEY.enter}`);
  await r.waitFor(`${name} signed in`, `return location.pathname !== '/login' && !!document.querySelector('app-shell')`);
}

export async function exitSlip(day: Day): Promise<void> {
  const { register: r } = day;
  await switchOperator(day, 'حسن انباردار', '4444');
  await r.waitFor('the exit slips page', `return location.pathname === '/ghabz' && !!document.querySelector('app-ghabz-page button.draft')`);
  await r.press('app-ghabz-page button.draft', /H-۷۰۰۱/);
  await r.waitFor('the slip form', `return !!document.querySelector('app-ghabz-page .slip-form')`);
  await r.fill('app-ghabz-page [aria-label="تعداد ماست ۹۰۰ گرمی"]', '2');
  await r.fill('app-ghabz-page input[name=tahvilGirandeName]', 'رضا');
  await r.press('app-ghabz-page button', 'ثبت قبض');
  await r.waitFor('the slip listed', `return document.querySelectorAll('app-ghabz-page .slip .number').length === 1`);
  await switchOperator(day, 'سارا صندوقدار', '1111');
  await saleReady(day);
}
