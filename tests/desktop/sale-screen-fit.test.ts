// What the cashier sees of the sale page inside the real host (WebKitGTK, which draws its
// scrollbars over the content of their boxes) at 1366x768 and at 1024x768, the narrowest window
// it allows: a click on the left quarter of a payment row's ✕ or of a line's delete button removes
// it, as its middle does, since no scrollbar lies over it; the terminal's choice and the card
// reader's status show whole, with the shell's two alerts too; in the items table a name keeps
// 160 px at 1024 px and a Latin code name is cut at its end; in the tile layout the cart panel
// shows six lines, four under the two alerts, and a name without a break point leaves every
// control of every line inside the panel; on a table the bar's name, buttons and word stay within
// the panel's width.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import {
  LATIN_CODE_NAME,
  LONG_NAMED_ITEMS,
  inSight,
  nameColumnWidth,
  nameShown,
  panelLinesInView,
  panelPartsOutside,
  showUpdateBanner,
  type NameShown,
} from '../browser/sale-fit-probes';
import { DesktopHost } from './harness';
import { Register } from './shop-day/register';
import {
  SALE_READY,
  countIn,
  navigateIn,
  probeIn,
  putRecords,
  reopenSale as reopenSaleIn,
  writeLayout,
} from './sale-screen-steps';
import { enrolAndSignInCashier } from './sign-in-steps';

const TWELVE_CODES = ['101', '102', '103', '104', '201', '202', '203', '301', '302', '10003', '501', '502'];
const ROWS = 'app-sale-page tr.line-row';
const TILE_LINES = 'app-sale-page .panel-line';
const CUT_AT_ITS_END: NameShown = { title: LATIN_CODE_NAME, ellipsis: true, cut: true, firstShown: true, lastShown: false };

describe('the sale page on the screens of the desktop host', () => {
  let standIn: StandIn;
  let host: DesktopHost;
  let register: Register;

  /** The page's answer to a probe of the shared ones, called with `args`. */
  const probe = <T>(fn: (...a: never[]) => T, ...args: unknown[]): Promise<T> => probeIn(host, fn, ...args);
  const count = (selector: string) => countIn(host, selector);
  const reopenSale = (ready: string) => reopenSaleIn(host, register, ready);

  /** Types a code into the search box as a scanner does and waits for one more line. */
  async function scan(code: string): Promise<void> {
    const before = await count(ROWS);
    await host.run(`document.querySelector('app-sale-page app-product-typeahead input[type=search]').focus();`);
    await register.scan(code);
    await register.waitFor(`the line of ${code}`, `return document.querySelectorAll(args[0]).length === args[1]`, ROWS, before + 1);
  }

  async function resize(width: number): Promise<void> {
    await host.run(`window.resizeTo(args[0], 768);`, width);
    await register.waitFor(`a window ${width} px wide`, `return innerWidth === args[0]`, width);
  }

  /**
   * Clicks the first element matching the selector a quarter of its width in from its left edge,
   * where the scrollbar of a box it lies in would be, and waits for what the click must do.
   */
  async function clickLeftQuarter(selector: string, then: string, what: string): Promise<void> {
    await host.run(`document.querySelector(args[0]).scrollIntoView({ block: 'nearest' });`, selector);
    const box = await host.run<{ left: number; width: number; top: number; height: number }>(
      `const { left, width, top, height } = document.querySelector(args[0]).getBoundingClientRect(); return { left, width, top, height };`,
      selector,
    );
    await host.clickAt(box.left + box.width / 4, box.top + box.height / 2);
    await register.waitLonger(5_000, what, then);
  }

  async function showBothAlerts(): Promise<void> {
    standIn.faults.add({ path: '*', status: 403 });
    await host.run(`dispatchEvent(new Event('online'));`);
    await register.waitFor('the deactivation alert', `return !!document.querySelector('app-shell .shell__deactivated')`);
    await probe(showUpdateBanner);
  }

  const chooseLayout = (layout: 'table' | 'tile') => writeLayout(host, layout);

  before(async () => {
    standIn = await startStandIn();
    host = await DesktopHost.start({ screen: '1366x768x24' });
    register = new Register(host);
    await enrolAndSignInCashier(host, standIn.url);
    await register.waitFor('the sale page', `${SALE_READY} && !!document.querySelector('app-sale-page tr.empty-row')`);
    await putRecords(host, 'kala', LONG_NAMED_ITEMS);
    await navigateIn(host, '/shift');
    await register.fill('app-shift-page input[name=mojodiAvalie]', '1000000');
    await register.press('app-shift-page button', 'باز کردن شیفت');
    await register.waitFor('the open shift', `return !!document.querySelector('app-shift-page section.shift-open')`);
    await reopenSale('app-sale-page tr.empty-row');
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
  });

  it('in the table layout at 1366x768 a click on the left quarter of a delete button or a payment row\'s ✕ reaches it; a Latin code name is cut at its end; at 1024x768 a name keeps 160 px', async () => {
    for (const code of ['7001', '7002', ...TWELVE_CODES]) await scan(code);
    const latin = `${ROWS}:nth-child(1) .line-name > span`;
    assert.deepEqual(await probe(nameShown, latin), CUT_AT_ITS_END, '1366x768');

    await clickLeftQuarter(`${ROWS}:last-child .delete-btn`, `return document.querySelectorAll('${ROWS}').length === 13`, 'the last line removed');
    await register.click('app-payment-panel .chip[data-method=pos]');
    const cardRemove = 'app-payment-panel .pay-row[data-row=pos] .remove';
    await clickLeftQuarter(cardRemove, `return !document.querySelector('${cardRemove}')`, 'the card row removed');

    await resize(1024);
    assert.deepEqual(await probe(nameShown, latin), CUT_AT_ITS_END, '1024x768');
    const width = await probe(nameColumnWidth);
    assert.ok(width >= 160, `the name column is ${width} px wide at 1024x768`);
    await resize(1366);
  });

  it('in the tile layout at 1366x768 and 1024x768 the cart panel shows six lines, every control inside it, a Latin code name cut at its end, and a click on the left quarter of a delete button reaches it', async () => {
    // The cart of the table layout's test, long names first, in the tile layout.
    await chooseLayout('tile');
    await reopenSale(TILE_LINES);
    for (const width of [1366, 1024]) {
      await resize(width);
      await host.run(`document.querySelector('app-sale-page .panel-lines').scrollTop = 0;`);
      const shown = await probe(panelLinesInView);
      assert.ok(shown >= 6, `${shown} lines in view at ${width}x768`);
      assert.deepEqual(await probe(panelPartsOutside), [], `${width}x768`);
      assert.deepEqual(await probe(nameShown, `${TILE_LINES}:nth-child(1) .panel-line__name`), CUT_AT_ITS_END, `${width}x768`);
      const lines = await count(TILE_LINES);
      await clickLeftQuarter(`${TILE_LINES}:nth-child(${lines}) .delete-btn`, `return document.querySelectorAll('${TILE_LINES}').length === ${lines - 1}`, 'the last line removed');
    }
    await resize(1366);
  });

  it('on a table at 1366x768 and 1024x768 the bar names the table once and keeps its name, buttons and word within the sale panel\'s width, off the window\'s edge', async () => {
    await chooseLayout('table');
    await navigateIn(host, '/shift');
    await register.waitFor('the shift page', `return !!document.querySelector('app-shift-page')`);
    await navigateIn(host, '/sale?miz=' + encodeURIComponent('میز ۱'));
    await register.waitFor('the table', `${SALE_READY} && !!document.querySelector('app-sale-page tr.empty-row')`);
    await register.waitText('app-sale-page .miz-bar > span', '🍽️ میز ۱');
    await scan('501');
    await register.press('app-sale-page .miz-bar button', /ارسال به آشپزخانه/);
    await register.waitFor('the send told', `return !!document.querySelector('app-sale-page .miz-bar__status, app-sale-page .sale-alert')`);
    for (const width of [1366, 1024]) {
      await resize(width);
      const outside = await host.run<string[]>(
        `const panel = document.querySelector('app-sale-page .zimbrel').getBoundingClientRect();
         return [...document.querySelector('app-sale-page .miz-bar').children]
           .filter((part) => { const box = part.getBoundingClientRect(); return box.left < panel.left || box.right > panel.right || part.scrollWidth > part.clientWidth + 1; })
           .map((part) => part.textContent.trim());`,
      );
      assert.deepEqual(outside, [], `${width}x768`);
    }
    await resize(1366);
    // Back to the ordinary cart of the tile layout, which the next case measures.
    await chooseLayout('tile');
    await reopenSale(TILE_LINES);
  });

  it('under the deactivation alert and the update banner the tile panel shows four lines at 1366x768 and 1024x768; in the table layout the terminal\'s choice and the card reader\'s status show whole', async () => {
    await showBothAlerts();
    for (const width of [1366, 1024]) {
      await resize(width);
      await host.run(`document.querySelector('app-sale-page .panel-lines').scrollTop = 0;`);
      const shown = await probe(panelLinesInView);
      assert.ok(shown >= 4, `${shown} lines in view under both alerts at ${width}x768`);
    }
    await resize(1366);

    await chooseLayout('table');
    await reopenSale(ROWS);
    await register.click('app-payment-panel .chip[data-method=pos]');
    const select = 'app-payment-panel .pay-row[data-row=pos] select';
    await host.run(`document.querySelector(args[0]).scrollIntoView({ block: 'nearest' });`, select);
    assert.equal(await host.run(`return (${inSight})(document.querySelector(args[0]));`, select), true, 'the terminal choice in sight');
    const status = await host.run<{ text: string; whole: boolean }>(
      `const status = document.querySelector('app-sale-page .reader-status');
       return { text: status.textContent.trim(), whole: status.scrollHeight <= status.clientHeight + 1 };`,
    );
    assert.ok(status.text.length > 0);
    assert.equal(status.whole, true, `the card reader's status cut: «${status.text}»`);
    const cardRemove = 'app-payment-panel .pay-row[data-row=pos] .remove';
    await clickLeftQuarter(cardRemove, `return !document.querySelector('${cardRemove}')`, 'the card row removed');
  });
});
