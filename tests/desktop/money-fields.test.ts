// Money fields in the real host (WebKitGTK), clicked and typed into at once as a cashier does: the
// shift's float showing ۰, a money document's amount showing ۰, and the same amount, filled, left
// and clicked again. The figure typed is the figure the field shows and the register stores.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { DesktopHost } from './harness';
import { Register } from './shop-day/register';
import { enrolAndSignInCashier } from './sign-in-steps';

describe('money fields clicked and typed into at once in the desktop host', () => {
  let standIn: StandIn;
  let host: DesktopHost;
  let register: Register;

  const valueOf = (selector: string) => host.run<string>(`return document.querySelector(args[0]).value`, selector);

  before(async () => {
    standIn = await startStandIn();
    host = await DesktopHost.start();
    register = new Register(host);
    await enrolAndSignInCashier(host, standIn.url);
    await host.waitFor(`return !!document.querySelector('app-shell')`, 30_000);
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
  });

  it("takes the shift's float typed into the field showing ۰ right after the click", async () => {
    const float = 'app-shift-page input[name=mojodiAvalie]';
    await register.open('/shift', float);
    assert.equal(await valueOf(float), '۰');
    await host.clickAndType(float, '1000000');
    await register.waitFor('the float typed', `return document.querySelector(args[0]).value === '۱,۰۰۰,۰۰۰'`, float);
    await register.press('app-shift-page button', 'باز کردن شیفت');
    await register.waitText('app-shift-page section.shift-open', /موجودی اولیه ۱,۰۰۰,۰۰۰/);
    const [shift] = await register.rows('shift');
    assert.equal(shift?.['mojodiAvalie'], '1000000');
  });

  it("takes a money document's amount typed right after the click, and the one typed over it after the field was left and clicked again", async () => {
    const amount = 'app-hazine-page input[name=mablagh]';
    await register.open('/hazine', 'app-hazine-page');
    await register.gone('app-hazine-page .no-shift');
    await register.press('app-hazine-page button', '👤 انتخاب طرف حساب…');
    await register.press('app-customer-picker-dialog [data-customer] button', 'انتخاب');
    await register.press('app-hazine-page button', 'نقد');
    assert.equal(await valueOf(amount), '۰');

    await host.clickAndType(amount, '1000000');
    await register.waitFor('the first amount typed', `return document.querySelector(args[0]).value === '۱,۰۰۰,۰۰۰'`, amount);
    await host.clickAndType('app-hazine-page input[name=tozihat]', 'x');
    await host.clickAndType(amount, '2000000');
    await register.waitFor('the second amount typed', `return document.querySelector(args[0]).value === '۲,۰۰۰,۰۰۰'`, amount);

    await register.press('app-hazine-page button', 'ثبت');
    await register.waitText('app-hazine-page .doc .amount', '۲,۰۰۰,۰۰۰');
    const docs = await register.rows('hazine');
    assert.deepEqual(docs.map((doc) => doc['mablagh']), ['2000000']);
  });
});
