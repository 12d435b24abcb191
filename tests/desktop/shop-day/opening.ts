// The morning: the new register enrols and its cashier signs in, the card reader is set up, and
// the shift opens with the float the cashier counted.
import assert from 'node:assert/strict';

import type { Day } from './day';
import { KEY } from './register';

const CASHIER = 'سارا صندوقدار';

export async function enrolAndSignIn(day: Day): Promise<void> {
  const { register: r } = day;
  await r.waitFor('the activation form', `return location.pathname === '/activation' && !!document.querySelector('form.activation')`);
  await r.fill('input[name=serverUrl]', day.standIn.url);
  await r.click('input[name=code]');
  await r.keys(`SORM2025DEV1${KEY.enter}`);
  await r.waitFor('the first pull to end on the sign-in page', `return location.pathname === '/login' && !!document.querySelector('app-operator-login-page button.operator')`);
  await r.press('app-operator-login-page button.operator', new RegExp(CASHIER));
  await r.click('app-operator-login-page input[name=pin]');
  await r.keys(`1234${KEY.enter}`);
  await r.waitText('app-operator-login-page [role=alert]', /^رمز نادرست است \(۴ تلاش باقیمانده\)$/);
  await r.fill('app-operator-login-page input[name=pin]', `1111${KEY.enter}`);
  await saleReady(day);
}

/** Waits until the sale page is ready for a scan: loaded, and the focus in its search box. */
export async function saleReady(day: Day): Promise<void> {
  await day.register.waitFor(
    'the sale page, ready to scan',
    `return location.pathname === '/sale' && !document.querySelector('app-loading-overlay')
       && document.activeElement?.matches('app-sale-page app-product-typeahead input[type=search]') === true`,
  );
}

/** The card reader of the first terminal is the simulator on this machine. */
export async function setUpCardReader(day: Day): Promise<void> {
  const { register: r } = day;
  const terminal = 'app-card-reader-settings .terminal[data-terminal="pos-1"]';
  await r.open('/settings', terminal);
  await day.host.run(
    `const select = document.querySelector(args[0]);
     select.value = '6';
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    `${terminal} select.provider`,
  );
  await r.waitFor('the simulator address', `return document.querySelector(args[0])?.value === '127.0.0.1'`, `${terminal} .ip`);
  await r.click(`${terminal} .save`);
  await r.waitText(`${terminal} .note`, /^ذخیره شد\./);
}

/** Opens the shift with the float of two 500,000 notes. */
export async function openShift(day: Day): Promise<void> {
  const { register: r } = day;
  await r.open('/shift', 'app-shift-page input[name=mojodiAvalie]');
  await r.fill('app-shift-page input[name=mojodiAvalie]', '1000000');
  await r.press('app-shift-page button', 'باز کردن شیفت');
  await r.waitText('app-shift-page section.shift-open', /موجودی اولیه ۱,۰۰۰,۰۰۰/);
  const [shift] = await r.rows('shift');
  assert.equal(shift?.['mojodiAvalie'], '1000000');
}
