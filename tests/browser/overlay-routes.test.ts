// Overlays reached by the routes a cashier takes between pages, in Chromium against the stand-in
// server at an upright phone, a phone on its side, a touch tablet (the tile layout) and a desktop
// screen, with the processor slowed four times as on a slow phone. After the shell's menu of
// sections has taken the register to the shift page and Back has brought it again to the sale page,
// the next overlay opens on the sale page and the register stays there: the party picker, round
// after round, and the card overlay of a card payment, whose sale is stored once. After a table's
// sale the receipt question follows the register to the tables page, and one Back closes it there.
// On the catalogue page the menu closes on Escape and on a click beside it, which reaches nothing
// under it.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { approveCards, cardSalesAsked, fakeCardTerminalShell } from './card-terminal-shell';
import { putAll, readAll, readDeviceMeta } from './device-db';
import { startHarness, type Harness } from './harness';
import { CASHIER_PIN, openShift } from './sale-steps';
import { PATIENCE_MS, navigateInApp, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

interface Screen {
  readonly name: string;
  readonly viewport: { width: number; height: number };
  readonly touch: boolean;
  readonly tile: boolean;
}
const SCREENS: readonly Screen[] = [
  { name: 'an upright phone at 390x844', viewport: { width: 390, height: 844 }, touch: true, tile: false },
  { name: 'a phone on its side at 844x390', viewport: { width: 844, height: 390 }, touch: true, tile: false },
  { name: 'a touch tablet at 1024x768', viewport: { width: 1024, height: 768 }, touch: true, tile: true },
  { name: 'a desktop screen at 1366x768', viewport: { width: 1366, height: 768 }, touch: false, tile: false },
];
/** Rounds of each route: the faults they catch come on some runs, not on all. */
const ROUNDS = 10;
/** Rounds of the card payment, each a sale stored: fewer, each costs a whole sale. */
const CARD_ROUNDS = 3;
const PARTIES = ['علی رضایی', 'زهرا احمدی'];

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

/**
 * The register enrolled for the screen, its shift open, on the sale page, the processor then
 * slowed four times. With a card terminal the page runs as in the desktop host, its terminal
 * connected to the fake one.
 */
async function openRegister(screen: Screen, cardTerminal = false): Promise<Page> {
  // A new shop for each register: a reset while a register works would take its enrolment away.
  harness.standIn!.reset();
  const page = await openEnrolled(harness, undefined, {
    viewport: screen.viewport,
    context: screen.touch ? { hasTouch: true, isMobile: true } : {},
  });
  if (cardTerminal) await fakeCardTerminalShell(page);
  const meta = await readDeviceMeta(page);
  const reader = { provider: 6, kind: 'lan', ip: '127.0.0.1', port: null, serialPort: '', comNumber: null, timeoutSec: 60 };
  await putAll(page, 'meta', [{
    key: 'device-meta',
    value: { ...meta, ...(screen.tile ? { saleLayout: 'tile' } : {}), ...(cardTerminal ? { cardReaders: { 'pos-1': reader } } : {}) },
  }]);
  await page.reload();
  await signIn(page, CASHIER_PIN);
  await openShift(page);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  return page;
}

/** Where the register is: the document's own address, ahead of any event the test is told of. */
const where = (page: Page) => page.evaluate(() => location.pathname + location.search);
const pathOf = async (page: Page) => new URL(await where(page), 'http://register').pathname;

/** Waits until the overlay shows or the register has left the path; gives the path it is on then. */
async function shownOrLeft(page: Page, overlay: Locator, path: string): Promise<string> {
  const deadline = Date.now() + PATIENCE_MS;
  for (;;) {
    const now = await pathOf(page);
    if (now !== path || (await overlay.count()) > 0 || Date.now() > deadline) return now;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** The sale page of one screen and the steps the routes take on it. */
function register(page: Page, screen: Screen) {
  const root = page.locator('app-sale-page');
  const press = (target: Locator) => (screen.touch ? target.tap() : target.click());
  const lines = root.locator('app-line-cards .line-card, tr.line-row, app-cart-panel .panel-line');
  const panel = root.locator('app-payment-panel');
  const phone = !screen.tile && screen.viewport.width < 600;
  const menu = page.locator('app-shell details.shell__more');
  const r = {
    root,
    press,
    menu,
    menuOpen: () => menu.evaluate((details) => (details as HTMLDetailsElement).open),
    async saleShown() {
      await root.waitFor();
      await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
    },
    /** «بخشها» › «شیفت», then Back: on the sale page again. */
    async menuToShiftAndBack() {
      await press(menu.locator('summary'));
      await press(menu.locator('.shell__menu a', { hasText: 'شیفت' }));
      await page.locator('app-shift-page').waitFor();
      await page.goBack();
      await r.saleShown();
      assert.equal(await pathOf(page), '/sale', 'Back from the shift page did not come to the sale page');
    },
    async addLine(code: string) {
      const before = await lines.count();
      const entry = root.locator(screen.tile ? 'app-product-grid input[type=search]' : 'app-product-typeahead input[type=search]');
      await entry.fill(code);
      await entry.press('Enter');
      await root.locator('app-product-typeahead.full').waitFor({ state: 'detached' });
      await waitForValue(() => lines.count(), before + 1);
    },
    /** Presses the control and waits for the overlay it opens, which must open on the sale page. */
    async opens(control: Locator, overlay: Locator, what: string) {
      await press(control);
      const path = await shownOrLeft(page, overlay, '/sale');
      assert.equal(path, '/sale', `${what} took the register to ${path}`);
      assert.ok((await overlay.count()) > 0, `${what} did not open`);
    },
    /** The payment panel: behind the pay button of the phone's bar (its pay screen), in the page on a wider screen. */
    async showPanel() {
      if (phone) await r.opens(root.locator('.phone-bar__pay'), root.locator('.zimbrel.pay-open'), 'the pay screen');
      await panel.locator('.payable').waitFor();
    },
    /**
     * Pays the cart by card on the device's terminal, «ثبت و پرداخت» or the payment dialog's
     * confirm, and waits for the card overlay while the terminal works.
     */
    async payByCard() {
      const waiting = page.locator('app-card-overlay [role=dialog][data-phase=waiting]');
      if (screen.tile) {
        const dialog = page.locator('app-payment-dialog [role=dialog]');
        await r.opens(root.locator('.panel-pay'), dialog, 'the payment dialog');
        await dialog.locator('select.noe').first().selectOption('pos');
        await dialog.locator('select.terminal').first().selectOption('pos-1');
        await r.opens(dialog.locator('.confirm'), waiting, 'the card overlay');
      } else {
        await r.showPanel();
        await press(panel.locator('.chip[data-method=pos]'));
        await panel.locator('select.terminal').selectOption('pos-1');
        await r.opens(root.locator('.big-btn--success'), waiting, 'the card overlay');
      }
    },
    /** Pays the cart in cash; the receipt question that follows. */
    async payInCash(): Promise<Locator> {
      if (screen.tile) {
        await press(root.locator('.panel-pay'));
        await press(page.locator('app-payment-dialog [role=dialog] .confirm'));
      } else {
        await r.showPanel();
        const received = panel.locator('#pay-vajh-daryafti');
        await received.fill('2000000');
        await received.press('Enter');
      }
      return page.locator('app-receipt-prompt [role=dialog]');
    },
  };
  return r;
}

for (const screen of SCREENS) {
  describe(`on ${screen.name}`, () => {
    describe('without a card terminal', () => {
      let page: Page;
      before(async () => {
        page = await openRegister(screen);
      });
      // Each case starts on a page loaded afresh: nothing a case before left open is in its way.
      beforeEach(async () => {
        await page.reload();
        await signIn(page, CASHIER_PIN);
        await page.locator('app-shell').waitFor();
      });
      after(() => page?.context().close());

      it('after the menu of sections and Back, the party picker opens on the sale page and the register stays there', async () => {
        const r = register(page, screen);
        await navigateInApp(page, '/sale');
        await r.saleShown();
        const picker = page.getByRole('dialog', { name: 'انتخاب مشتری', exact: true });
        for (let round = 1; round <= ROUNDS; round++) {
          const party = PARTIES[round % PARTIES.length]!;
          await r.menuToShiftAndBack();
          await r.opens(r.root.locator(screen.tile ? '.panel-party' : '.customer-strip'), picker, `round ${round}: the party picker`);
          await r.press(picker.locator('[data-customer] strong', { hasText: party }));
          await picker.waitFor({ state: 'detached' });
          await waitForValue(async () => ((await r.root.locator('.customer-strip, .panel-party').first().textContent()) ?? '').includes(party), true);
          assert.equal(await pathOf(page), '/sale', `round ${round}: the register left the sale page after the party was picked`);
        }
      });

      it('a page left through the menu of sections: Back comes to it and Forward to the page the menu opened, round after round', async () => {
        const r = register(page, screen);
        await navigateInApp(page, '/sale');
        await r.saleShown();
        for (let round = 1; round <= 3; round++) {
          await r.menuToShiftAndBack();
          await page.goForward();
          await page.locator('app-shift-page').waitFor();
          assert.equal(await pathOf(page), '/shift', `round ${round}: Forward did not come back to the shift page`);
          await page.goBack();
          await r.saleShown();
          assert.equal(await pathOf(page), '/sale', `round ${round}: Back from the shift page did not come to the sale page`);
        }
      });

      it('a click in the party picker opened by its key over the open menu of sections picks the party; the menu closes on Escape after', async () => {
        const r = register(page, screen);
        await navigateInApp(page, '/sale');
        await r.saleShown();
        await r.press(r.menu.locator('summary'));
        await waitForValue(r.menuOpen, true);
        const picker = page.getByRole('dialog', { name: 'انتخاب مشتری', exact: true });
        await page.keyboard.press('F4');
        await picker.waitFor();
        await r.press(picker.locator('[data-customer] strong', { hasText: PARTIES[0] }));
        await picker.waitFor({ state: 'detached' });
        await waitForValue(async () => ((await r.root.locator('.customer-strip, .panel-party').first().textContent()) ?? '').includes(PARTIES[0]), true);
        assert.equal(await r.menuOpen(), true, 'the menu under the picker closed');
        await page.keyboard.press('Escape');
        await waitForValue(r.menuOpen, false);
        assert.equal(await pathOf(page), '/sale');
      });

      it("after a table's sale, one Back closes the receipt question and keeps the tables page", async () => {
        const r = register(page, screen);
        await navigateInApp(page, '/miz');
        await r.press(page.locator('app-miz-page .tile').filter({ hasText: 'میز ۱' }));
        await r.saleShown();
        await r.root.locator('.miz-bar').getByText('🍽️ میز ۱').waitFor();
        await r.addLine('101');
        const question = await r.payInCash();
        await question.waitFor();
        // The sale settles the table: the register goes to the tables page, the question with it.
        await waitForValue(() => where(page), '/miz');
        await page.locator('app-miz-page').waitFor();
        await question.waitFor();
        await page.goBack();
        await question.waitFor({ state: 'detached' });
        assert.equal(await where(page), '/miz', 'Back over the receipt question left the tables page');
        assert.equal(await page.locator('app-miz-page').count(), 1);
        assert.equal((await readAll(page, 'sale')).length, 1);
      });

      it('on the catalogue page the menu of sections closes on a click beside it, which reaches nothing under it, and on Escape', async () => {
        const r = register(page, screen);
        await navigateInApp(page, '/kala');
        await page.locator('app-kala-page').waitFor();
        await page.evaluate(() => scrollTo(0, 0));
        const summary = r.menu.locator('summary');
        await r.press(summary);
        await waitForValue(r.menuOpen, true);
        const menuBox = (await page.locator('app-shell .shell__menu').boundingBox())!;
        await r.press(summary);
        await waitForValue(r.menuOpen, false);
        // What a click beside the open menu meets on the page: a control where there is one.
        const spot = await page.evaluate((menu) => {
          const counted = window as unknown as { hitsUnder: number };
          counted.hitsUnder = 0;
          const main = document.querySelector('app-shell main')!;
          const controls = [...main.querySelectorAll<HTMLElement>(':is(button, a[href], input, select, summary)')];
          for (const element of [...controls, ...main.querySelectorAll<HTMLElement>('*')]) {
            const box = element.getBoundingClientRect();
            const x = box.left + box.width / 2;
            const y = box.top + box.height / 2;
            const inMenu = x >= menu.x - 8 && x <= menu.x + menu.width + 8 && y >= menu.y - 8 && y <= menu.y + menu.height + 8;
            if (box.width < 1 || inMenu || y < 0 || y > innerHeight || !element.contains(document.elementFromPoint(x, y))) continue;
            element.addEventListener('click', () => counted.hitsUnder++);
            return { x, y, label: element.textContent?.trim().slice(0, 40) || element.getAttribute('placeholder') || element.tagName };
          }
          return null;
        }, menuBox);
        assert.ok(spot, 'nothing of the catalogue page lies beside the open menu');
        await r.press(summary);
        await waitForValue(r.menuOpen, true);
        if (screen.touch) await page.touchscreen.tap(spot.x, spot.y);
        else await page.mouse.click(spot.x, spot.y);
        const hits = () => page.evaluate(() => (window as unknown as { hitsUnder: number }).hitsUnder);
        await waitForValue(async () => (await hits()) > 0 || !(await r.menuOpen()), true);
        assert.equal(await hits(), 0, `the click beside the menu reached «${spot.label}» under it`);
        // The summary's tap comes after the one beside the menu: once the menu shows again,
        // anything that tap clicked has been handled.
        await r.press(summary);
        await waitForValue(r.menuOpen, true);
        assert.equal(await hits(), 0, `the click beside the menu reached «${spot.label}» under it`);

        await page.keyboard.press('Escape');
        await waitForValue(r.menuOpen, false);
        assert.equal(await where(page), '/kala');
      });
    });

    it('after the menu of sections and Back, a card payment shows its overlay on the sale page, stays there and stores its sale once', async () => {
      const page = await openRegister(screen, true);
      try {
        const r = register(page, screen);
        const waiting = page.locator('app-card-overlay [role=dialog][data-phase=waiting]');
        const question = page.locator('app-receipt-prompt [role=dialog]');
        for (let round = 1; round <= CARD_ROUNDS; round++) {
          await r.addLine('101');
          await r.menuToShiftAndBack();
          await r.payByCard().catch((err) => assert.fail(`round ${round}: ${err}`));
          await waitForValue(() => cardSalesAsked(page), round);
          assert.equal(await waiting.count(), 1, `round ${round}: the card overlay closed while the terminal works`);
          await approveCards(page);
          await question.waitFor();
          assert.equal(await pathOf(page), '/sale', `round ${round}: the register left the sale page with the card approved`);
          await r.press(question.getByRole('button', { name: /بدون چاپ/ }));
          await question.waitFor({ state: 'detached' });
          const sales = await readAll<{ pardakhtList: { noe: string; cardTxnClientUuid?: string }[] }>(page, 'sale');
          assert.equal(sales.length, round, `round ${round}: ${sales.length} sales stored`);
          const cards = new Set(sales.flatMap((s) => s.pardakhtList.filter((p) => p.noe === 'pos').map((p) => p.cardTxnClientUuid)));
          assert.equal(cards.size, round, `round ${round}: the sales do not hold one card payment each`);
          assert.equal(await pathOf(page), '/sale');
        }
      } finally {
        await page.context().close();
      }
    });
  });
}
