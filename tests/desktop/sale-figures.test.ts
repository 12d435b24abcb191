// Every figure the register accepts shows whole on the sale page inside the real host (WebKitGTK,
// which rounds each glyph's advance to the pixel) at every window size from the narrowest it
// allows (1024x640) to 1920x1080, in the table layout and the tile layout: weighed quantities from
// 0.75 to 123.5 kg, prices of 8 to 15 digits with their discounts, amounts, payment rows and the
// cash received, beside long names; a tile shows its price whatever its name. The same table of
// cases as the browser test, measured by the same page function. With the shell's two alerts, the
// no-shift banner and a party over its credit limit, the newest line is in sight at 1024x768 and
// 1024x640.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import {
  DESKTOP_SCREENS,
  FIGURE_CASES,
  FIGURE_ITEMS,
  figuresNotWhole,
  inSight,
  showUpdateBanner,
  type FigureCase,
} from '../browser/sale-fit-probes';
import { DesktopHost } from './harness';
import { KEY, Register } from './shop-day/register';
import { SALE_READY, countIn, navigateIn, probeIn, putRecords, reopenSale as reopenSaleIn, writeLayout } from './sale-screen-steps';
import { enrolAndSignInCashier } from './sign-in-steps';

type Layout = 'table' | 'tile';

const LINES = 'app-sale-page :is(tr.line-row, .panel-line)';
const TWELVE_CODES = ['101', '102', '103', '104', '201', '202', '203', '301', '302', '10003', '501', '502'];

describe('every figure the register accepts shows whole in the desktop host', () => {
  let standIn: StandIn;
  let host: DesktopHost;
  let register: Register;

  const probe = <T>(fn: (...a: never[]) => T, ...args: unknown[]): Promise<T> => probeIn(host, fn, ...args);
  const count = (selector: string) => countIn(host, selector);
  const reopenSale = () => reopenSaleIn(host, register, 'app-sale-page :is(.invoice-scroll, .panel-lines)');

  async function chooseLayout(layout: Layout): Promise<void> {
    await writeLayout(host, layout);
    await reopenSale();
  }

  async function resize(width: number, height: number): Promise<void> {
    await host.run(`window.resizeTo(args[0], args[1]);`, width, height);
    await register.waitFor(`a window of ${width}x${height}`, `return innerWidth === args[0] && innerHeight === args[1]`, width, height);
    // Laid out and drawn at the new size before anything is measured.
    await host.run(`await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));`);
  }

  /** Types a code (a quantity prefix included) into the layout's search field as a scanner does. */
  async function addLine(code: string, layout: Layout): Promise<void> {
    const before = await count(LINES);
    const field = layout === 'tile' ? 'app-sale-page app-product-grid input[type=search]' : 'app-sale-page app-product-typeahead input[type=search]';
    await host.run(`document.querySelector(args[0]).focus();`, field);
    await register.scan(code);
    await register.waitFor(`the line of ${code}`, `return document.querySelectorAll(args[0]).length === args[1]`, LINES, before + 1);
  }

  async function typeInto(selector: string, value: string): Promise<void> {
    await register.fill(selector, value);
    await register.keys(KEY.tab);
  }

  async function fillCart(c: FigureCase, layout: Layout): Promise<void> {
    for (const code of c.codes) await addLine(code, layout);
    if (c.discount) await typeInto(layout === 'tile' ? 'app-sale-page .panel-line__discount' : 'app-sale-page tr.line-row [data-cell=discount]', c.discount);
    if (layout === 'table') {
      await register.click('app-payment-panel .chip[data-method=pos]');
      // The panel focuses the new row's amount after its first render; keys typed before that land there.
      await register.waitFor('the card row focused', `return document.activeElement === document.querySelector('app-payment-panel [data-payment-amount="pos"]')`);
      await typeInto('#pay-vajh-daryafti', c.cash);
      await register.waitText('app-payment-panel .pool span', 'بقیهٔ پول:');
    }
  }

  async function clearCart(layout: Layout): Promise<void> {
    await register.click(layout === 'tile' ? 'app-sale-page .panel-cancel' : 'app-sale-page .pos-foot .big-btn--warning');
    await register.press('[role=dialog] button', 'بله، انصراف');
    await register.waitFor('an empty cart', `return document.querySelectorAll(args[0]).length === 0`, LINES);
  }

  async function problemsAtScreens(c: FigureCase, layout: Layout): Promise<string[]> {
    const problems: string[] = [];
    for (const { width, height } of DESKTOP_SCREENS) {
      await resize(width, height);
      const note = (found: string[]) => problems.push(...found.map((p) => `${width}x${height} ${layout}, ${c.name}: ${p}`));
      note(await probe(figuresNotWhole, null));
      if (layout === 'tile') {
        await register.click('app-sale-page .panel-pay');
        await typeInto('app-payment-dialog .cash', c.cash);
        await register.waitFor('the change', `return !!document.querySelector('app-payment-dialog .change')`);
        note(await probe(figuresNotWhole, 'app-payment-dialog'));
        await register.keys(KEY.escape);
        await register.gone('app-payment-dialog');
      }
    }
    return problems;
  }

  before(async () => {
    standIn = await startStandIn();
    host = await DesktopHost.start({ screen: '1920x1080x24' });
    register = new Register(host);
    await enrolAndSignInCashier(host, standIn.url);
    await register.waitFor('the sale page', `${SALE_READY} && !!document.querySelector('app-sale-page tr.empty-row')`);
    await putRecords(host, 'kala', FIGURE_ITEMS);
    // A balance above the limit of the party «زهرا احمدی» (2,000,000 rials), as the last pull left it.
    const at = new Date().toISOString();
    await putRecords(host, 'customerMande', [{ customerId: '103', mande: '2500000', updatedAt: at, pulledAt: at }]);
    await reopenSale();
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
  });

  it('at 1024x768 and 1024x640, under the deactivation alert, the update banner, the no-shift banner and a party over its credit limit, the newest line of the items table is in sight', async () => {
    await register.waitFor('the no-shift banner', `return !!document.querySelector('app-sale-page .sale-banner--shift')`);
    // The server refuses the device from now on, so the party's balance stays the one stored.
    standIn.faults.add({ path: '*', status: 403 });
    await host.run(`dispatchEvent(new Event('online'));`);
    await register.waitFor('the deactivation alert', `return !!document.querySelector('app-shell .shell__deactivated')`);
    await probe(showUpdateBanner);
    await register.keys(KEY.f4);
    await register.waitFor('the party list', `return !!document.querySelector('app-customer-picker-dialog [data-customer]')`);
    await host.run(
      `const row = [...document.querySelectorAll('app-customer-picker-dialog [data-customer]')].find((r) => r.textContent.includes(args[0]));
       [...row.querySelectorAll('button')].find((b) => b.textContent.trim() === 'انتخاب').setAttribute('data-pick', '');`,
      'زهرا احمدی',
    );
    await register.click('[data-pick]');
    await register.gone('app-customer-picker-dialog');
    await register.waitFor('the over-limit line', `return !!document.querySelector('app-sale-page .balance-line__warn')`);
    for (const code of TWELVE_CODES) await addLine(code, 'table');
    for (const [width, height] of [[1024, 768], [1024, 640]] as const) {
      await resize(width, height);
      await host.run(`document.querySelector(args[0] + ':last-child').scrollIntoView({ block: 'nearest' });`, 'app-sale-page tr.line-row');
      assert.equal(await host.run(`return (${inSight})(document.querySelector('app-sale-page tr.line-row:last-child'));`), true, `${width}x${height}`);
    }
    await clearCart('table');
  });

  /** Opens a shift when none is open: the tile layout's payment dialog needs one. */
  async function ensureShift(): Promise<void> {
    if (!(await count('app-sale-page .sale-banner--shift'))) return;
    await navigateIn(host, '/shift');
    await register.fill('app-shift-page input[name=mojodiAvalie]', '1000000');
    await register.press('app-shift-page button', 'باز کردن شیفت');
    await register.waitFor('the open shift', `return !!document.querySelector('app-shift-page section.shift-open')`);
    await reopenSale();
  }

  for (const layout of ['table', 'tile'] as const) {
    it(`in the ${layout} layout at 1024x640, 1024x768, 1280x800, 1366x768 and 1920x1080`, async () => {
      await ensureShift();
      await chooseLayout(layout);
      const problems: string[] = [];
      for (const c of FIGURE_CASES) {
        await fillCart(c, layout);
        problems.push(...(await problemsAtScreens(c, layout)));
        await resize(1366, 768);
        await clearCart(layout);
      }
      assert.deepEqual(problems, []);
    });
  }
});
