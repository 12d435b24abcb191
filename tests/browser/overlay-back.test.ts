// The device's Back over every overlay of the sale screen, on touch screens in Chromium against the
// stand-in server: an upright phone (390x844, the phone layout), a phone on its side (844x390, the
// table layout) and a tablet (1024x768, the tile layout). Back closes the overlay by its own cancel
// and stays on the page; the next Back leaves the page. An overlay that cannot close now keeps the
// page. After three sales one Back still leaves the page, as it does the tables' page. The same
// holds on the shift page for the shell's menu, the page's help, the sign-out question and the
// drawer's approval, and on the sign-in page for its question to leave the device.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { startCameraHarness } from './camera-harness';
import { putAll, putHeldCartPaidByCard, readAll, readDeviceMeta } from './device-db';
import type { Harness } from './harness';
import { recordHeldPrints, releasePrints } from './print-recorder';
import { CASHIER_PIN, openShift } from './sale-steps';
import { navigateInApp, waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

/** The boxed cake of the demo shop, as the fake camera shows it. */
const CAKE_BARCODE = '6260300000016';

type Layout = 'phone' | 'table' | 'tile';
interface Screen {
  readonly name: string;
  readonly viewport: { width: number; height: number };
  readonly layout: Layout;
}
const SCREENS: readonly Screen[] = [
  { name: 'an upright phone at 390x844', viewport: { width: 390, height: 844 }, layout: 'phone' },
  { name: 'a phone on its side at 844x390', viewport: { width: 844, height: 390 }, layout: 'table' },
  { name: 'a touch tablet at 1024x768', viewport: { width: 1024, height: 768 }, layout: 'tile' },
];

let harness: Harness;
before(async () => {
  harness = await startCameraHarness([{ code: CAKE_BARCODE, seconds: 4 }]);
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

/** A rial figure as shown, in ASCII digits. */
function rials(text: string): string {
  return text.replace(/[۰-۹]/g, (d) => String('۰۱۲۳۴۵۶۷۸۹'.indexOf(d))).replace(/[^0-9]/g, '');
}

/** The sale page of one screen and the ways its layout reaches each thing. */
function saleScreen(page: Page, layout: Layout) {
  const root = page.locator('app-sale-page');
  const tile = layout === 'tile';
  const entry = tile ? root.locator('app-product-grid input[type=search]') : root.locator('app-product-typeahead input[type=search]');
  const lines = root.locator('app-line-cards .line-card, tr.line-row, app-cart-panel .panel-line');
  const panel = root.locator('app-payment-panel');
  const payScreen = root.locator('.zimbrel.pay-open');
  const search = root.locator('app-product-typeahead.full');
  const dialog = (name: string) => page.getByRole('dialog', { name, exact: true });
  const s = {
    root,
    lines,
    payScreen,
    search,
    dialog,
    /** Sends a code from the entry field, as a scanner does; the phone's full-screen search closes on it. */
    async send(code: string) {
      await entry.fill(code);
      await entry.press('Enter');
      await search.waitFor({ state: 'detached' });
    },
    async addLine(code = '101') {
      const before = await lines.count();
      await s.send(code);
      await waitForValue(() => lines.count(), before + 1);
    },
    /** The payment panel: behind the pay button of the phone's bar, in the page on a wider screen. */
    async showPanel() {
      if (layout === 'phone') await root.locator('.phone-bar__pay').tap();
      await panel.locator('.payable').waitFor();
    },
    async pickParty(name: string) {
      await root.locator(tile ? '.panel-party' : '.customer-strip').tap();
      const picker = dialog('انتخاب مشتری');
      await picker.locator('[data-customer] strong', { hasText: name }).tap();
      await picker.waitFor({ state: 'detached' });
    },
    /** Restores the held cart: from the tile layout's strip, or from the held list. */
    async restoreHeld() {
      if (tile) return root.locator('app-held-strip .held__restore').tap();
      await root.getByTitle(/^فاکتورهای معلق/).tap();
      await root.getByRole('list', { name: 'فاکتورهای معلق' }).getByRole('listitem').tap();
    },
    async clearCart() {
      // On the phone the cancel button lies in the pay screen.
      if (layout === 'phone' && !(await payScreen.count())) await s.showPanel();
      await root.locator(tile ? '.panel-cancel' : '.big-btn--warning').tap();
      const question = dialog('انصراف از فروش جاری؟');
      await question.getByRole('button', { name: 'بله، انصراف' }).tap();
      await question.waitFor({ state: 'detached' });
      await waitForValue(() => lines.count(), 0);
      if (layout === 'phone') await payScreen.waitFor({ state: 'detached' });
    },
    /** Pays the cart in cash and waits for the receipt question. */
    async sellForCash(): Promise<Locator> {
      if (tile) {
        await root.locator('.panel-pay').tap();
        await page.locator('app-payment-dialog [role=dialog] .confirm').tap();
      } else {
        await s.showPanel();
        const received = panel.locator('#pay-vajh-daryafti');
        await received.fill('2000000');
        await received.press('Enter');
      }
      const prompt = page.locator('app-receipt-prompt [role=dialog]');
      await prompt.waitFor();
      return prompt;
    },
  };
  return s;
}
type SaleScreen = ReturnType<typeof saleScreen>;

/** Whether history has settled with no overlay's entry in force: nothing is open, nothing moving. */
const noOverlayEntry = (page: Page) => page.waitForFunction(() => history.state?.posOverlay === undefined);

/**
 * One overlay: how it opens, and what stays open under it after its Back (the phone's pay screen,
 * which one more Back closes). `tidy` leaves the cart as the next overlay expects it.
 */
interface OverlayCase {
  readonly name: string;
  readonly on: readonly Layout[];
  open(page: Page, s: SaleScreen): Promise<Locator>;
  under?(s: SaleScreen): Locator | null;
  tidy?(page: Page, s: SaleScreen): Promise<void>;
  /** It opens on an empty cart only (it restores the held one first). */
  readonly emptyCart?: boolean;
}

const ALL: readonly Layout[] = ['phone', 'table', 'tile'];
const PAGE_LAYOUTS: readonly Layout[] = ['phone', 'table'];
const underPayScreen = (s: SaleScreen) => s.payScreen;

/** A dialog that a button of the sale page opens, each named as a screen reader names it. */
function openedBy(name: string, on: readonly Layout[], button: string, dialog: string): OverlayCase {
  return {
    name,
    on,
    async open(_page, s) {
      await s.root.getByRole('button', { name: button }).tap();
      return s.dialog(dialog);
    },
  };
}

const OVERLAYS: readonly OverlayCase[] = [
  {
    name: 'the weight keypad',
    on: ALL,
    async open(page, s) {
      await s.root.locator('app-product-typeahead input[type=search], app-product-grid input[type=search]').first().fill('303');
      await page.keyboard.press('Enter');
      return page.locator('app-numeric-keypad-dialog [role=dialog]');
    },
    under: (s) => s.search,
  },
  {
    name: 'the party picker',
    on: ALL,
    async open(_page, s) {
      await s.root.locator('.customer-strip, .panel-party').first().tap();
      return s.dialog('انتخاب مشتری');
    },
  },
  openedBy('the camera', ALL, 'اسکن بارکد با دوربین', 'اسکن بارکد با دوربین'),
  openedBy('the display settings', PAGE_LAYOUTS, 'تنظیمات نمایش صندوق', 'تنظیمات نمایش صندوق'),
  openedBy('the shortcuts list', PAGE_LAYOUTS, 'کلیدهای میانبر', 'راهنمای فروش سریع'),
  {
    name: 'the held list',
    on: PAGE_LAYOUTS,
    async open(_page, s) {
      await s.root.getByTitle(/^فاکتورهای معلق/).tap();
      return s.root.getByRole('list', { name: 'فاکتورهای معلق' });
    },
  },
  {
    name: 'the favourites',
    on: ['phone'],
    async open(_page, s) {
      await s.root.getByRole('button', { name: 'کالاهای پرکاربرد' }).tap();
      return s.root.locator('.zimbrel.quick-open');
    },
  },
  {
    name: 'the favourites manager',
    on: ['table'],
    async open(_page, s) {
      await s.root.locator('.quick-manage').tap();
      return s.root.page().locator('app-porkarbord-manage-dialog [role=dialog]');
    },
  },
  {
    name: 'the search on the whole screen',
    on: ['phone'],
    async open(_page, s) {
      await s.root.locator('app-product-typeahead input[type=search]').tap();
      return s.search;
    },
  },
  {
    name: 'the line sheet',
    on: ['phone'],
    async open(_page, s) {
      await s.addLine();
      await s.root.locator('.line-card__main', { hasText: 'آب معدنی' }).first().tap();
      return s.dialog('آب معدنی ۱٫۵ لیتری');
    },
  },
  {
    name: 'the pay screen',
    on: ['phone'],
    async open(_page, s) {
      await s.root.locator('.phone-bar__pay').tap();
      return s.payScreen;
    },
  },
  {
    name: 'the payment dialog',
    on: ['tile'],
    async open(page, s) {
      await s.addLine();
      await s.root.locator('.panel-pay').tap();
      return page.locator('app-payment-dialog [role=dialog]');
    },
  },
  {
    name: 'the cancel question',
    on: ALL,
    async open(_page, s) {
      if ((await s.lines.count()) === 0) await s.addLine();
      if (!(await s.root.locator('.panel-cancel').count())) await s.showPanel();
      await s.root.locator('.big-btn--warning, .panel-cancel').first().tap();
      return s.dialog('انصراف از فروش جاری؟');
    },
    under: underPayScreen,
  },
  {
    name: "the manager's approval of a sale on account past the party's limit",
    on: ALL,
    async open(page, s) {
      await s.pickParty('زهرا احمدی');
      if (await s.root.locator('.panel-pay').count()) {
        await s.root.locator('.panel-pay').tap();
        const payment = page.locator('app-payment-dialog [role=dialog]');
        await payment.locator('select.noe').first().selectOption('nasie');
        await payment.locator('.confirm').tap();
      } else {
        await s.showPanel();
        const panel = s.root.locator('app-payment-panel');
        await panel.locator('summary', { hasText: 'پرداخت نسیه' }).tap();
        await panel.getByRole('button', { name: 'افزودن سهم نسیه' }).tap();
        // More than the 100,000 rials left of the party's limit: the whole payable.
        const payable = (await panel.locator('.payable strong, .payable').first().textContent()) ?? '';
        await panel.locator('[data-payment-amount=nasie]').fill(rials(payable));
        await s.root.locator('.big-btn--success').tap();
      }
      return page.locator('app-manager-approval-dialog [role=dialog]');
    },
    under: underPayScreen,
    async tidy(page, s) {
      // Refused, and nothing stored: the approval never completes on another page.
      await waitForText(s.root.locator('.sale-alert').first(), 'نسیهٔ بیش از سقف اعتبار بدون تأیید مدیر لغو شد.');
      assert.deepEqual(await readAll(page, 'sale'), []);
      await s.clearCart();
    },
  },
  {
    name: 'the restore question over a cart with lines',
    on: ALL,
    async open(_page, s) {
      await s.addLine();
      await s.restoreHeld();
      return s.dialog('نگهداشتن سبد فعلی؟');
    },
    tidy: (_page, s) => s.clearCart(),
  },
  {
    name: 'the card overlay asking about a card payment the cart already has',
    on: ALL,
    async open(page, s) {
      await s.restoreHeld();
      await s.addLine();
      if (await s.root.locator('.panel-pay').count()) {
        await s.root.locator('.panel-pay').tap();
        await page.locator('app-payment-dialog [role=dialog] .confirm').tap();
      } else {
        await s.showPanel();
        await s.root.locator('app-payment-panel .chip[data-method=pos]').tap();
        await s.root.locator('.big-btn--success').tap();
      }
      return page.locator('app-card-overlay [role=dialog][data-phase=spare]');
    },
    under: underPayScreen,
    tidy: (_page, s) => s.clearCart(),
    emptyCart: true,
  },
];

/** The register enrolled for the screen, its shift open, on the sale page reached from the shift page. */
async function openRegister(screen: Screen): Promise<Page> {
  const page = await openEnrolled(harness, undefined, { viewport: screen.viewport, context: { hasTouch: true, isMobile: true } });
  if (screen.layout === 'tile') {
    const meta = await readDeviceMeta(page);
    await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, saleLayout: 'tile' } }]);
  }
  // A held cart with a card payment no sale took, for the restore question and the card overlay.
  await putHeldCartPaidByCard(page, '100000');
  await recordHeldPrints(page);
  await page.reload();
  await signIn(page, CASHIER_PIN);
  await openShift(page);
  await noOverlayEntry(page);
  return page;
}

/** Back closes the overlay and the page stays, with what lies under it still open. */
async function backCloses(page: Page, overlay: Locator, under: Locator | null): Promise<void> {
  await overlay.waitFor();
  // Its place on the back stack is made as it opens, unless the history is still moving then.
  await page.waitForFunction(() => typeof history.state?.posOverlay === 'number');
  const address = page.url();
  await page.goBack();
  await overlay.waitFor({ state: 'detached' });
  assert.equal(page.url(), address, `Back over ${overlay} left the page`);
  await page.locator('app-sale-page').waitFor();
  if (under && (await under.count())) await backCloses(page, under, null);
}

/** One Back leaves the page for the shift page before it; Forward comes back to it. */
async function backLeaves(page: Page, from: string): Promise<void> {
  await noOverlayEntry(page);
  await page.goBack();
  await page.waitForURL((url) => url.href !== from);
  await page.locator('app-sale-page').waitFor({ state: 'detached' });
}

async function forwardToSale(page: Page): Promise<void> {
  await page.goForward();
  await page.locator('app-sale-page').waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
}

describe('Back over the overlays of the sale screen', () => {
  for (const screen of SCREENS) {
    it(`on ${screen.name}: Back closes each overlay on the page, the next Back leaves it, and so after three sales`, async () => {
      const page = await openRegister(screen);
      const s = saleScreen(page, screen.layout);
      const sale = page.url();

      for (const overlay of OVERLAYS.filter((o) => o.on.includes(screen.layout))) {
        const shown = await overlay.open(page, s);
        await shown.waitFor().catch((err) => assert.fail(`${overlay.name} did not open: ${err}`));
        await backCloses(page, shown, overlay.under?.(s) ?? null);
        await overlay.tidy?.(page, s);
        await backLeaves(page, sale);
        assert.equal(new URL(page.url()).pathname, '/shift', `Back after ${overlay.name} did not go to the page before`);
        await forwardToSale(page);
      }

      // Three sales: the receipt question closed by Back, answered, and asked while it prints.
      if (await s.lines.count()) await s.clearCart();
      await s.addLine();
      await backCloses(page, await s.sellForCash(), null);
      await s.addLine();
      const answered = await s.sellForCash();
      await answered.getByRole('button', { name: /بدون چاپ/ }).tap();
      await answered.waitFor({ state: 'detached' });
      await s.addLine();
      const printing = await s.sellForCash();
      await printing.getByRole('button', { name: /چاپ رسید/ }).tap();
      await waitForValue(() => printing.locator('.pos-btn--primary').isDisabled(), true);
      // A print under way: Back keeps the question and the page, then the finished print closes it.
      await page.goBack();
      await page.waitForFunction(() => typeof history.state?.posOverlay === 'number');
      assert.equal(page.url(), sale);
      assert.equal(await printing.count(), 1);
      await releasePrints(page);
      await printing.waitFor({ state: 'detached' });
      assert.equal((await readAll(page, 'sale')).length, 3);
      await backLeaves(page, sale);
      assert.equal(new URL(page.url()).pathname, '/shift');

      // A table's page: Back closes the transfer, the next Back leaves the table.
      await forwardToSale(page);
      await navigateInApp(page, '/sale?miz=' + encodeURIComponent('میز ۱'));
      const table = page.url();
      await s.root.locator('.miz-bar').getByText('🍽️ میز ۱').waitFor();
      await s.root.getByRole('button', { name: /انتقال به میز دیگر/ }).tap();
      await backCloses(page, s.dialog('انتقال به میز دیگر'), null);
      assert.equal(page.url(), table);
      await noOverlayEntry(page);
      await page.goBack();
      await page.waitForURL(sale);
      await page.context().close();
    });
  }
});

describe('Escape over the overlays of the phone layout, with a keyboard', () => {
  it('closes each overlay by its own cancel and stays on the page, never asking to cancel the sale under it', async () => {
    const page = await openRegister(SCREENS[0]);
    const s = saleScreen(page, 'phone');
    const sale = page.url();
    const cancelQuestion = s.dialog('انصراف از فروش جاری؟');

    for (const overlay of OVERLAYS.filter((o) => o.on.includes('phone'))) {
      // A cart with lines, so that an Escape reaching the page's own key would ask to cancel it.
      if (!overlay.emptyCart && (await s.lines.count()) === 0) await s.addLine('102');
      const shown = await overlay.open(page, s);
      await shown.waitFor().catch((err) => assert.fail(`${overlay.name} did not open: ${err}`));
      const lines = await s.lines.count();
      for (const open of [shown, overlay.under?.(s) ?? null]) {
        if (!open || !(await open.count())) continue;
        await page.keyboard.press('Escape');
        const state = async () => ({ open: (await open.count()) > 0, asked: (await cancelQuestion.count()) > 0 });
        await waitForValue(state, { open: false, asked: false });
        assert.equal(page.url(), sale, `Escape over ${overlay.name} left the page`);
      }
      assert.equal(await s.lines.count(), lines, `Escape over ${overlay.name} changed the cart`);
      await overlay.tidy?.(page, s);
      await backLeaves(page, sale);
      await forwardToSale(page);
    }
    await page.context().close();
  });
});

/** One overlay of the shell or of a page other than the sale screen: how it opens, and what shows it. */
interface PageOverlayCase {
  readonly name: string;
  open(page: Page): Promise<Locator>;
  /** Whether it is still shown: a dialog as long as it exists, a `<details>` while it is open. */
  shown?(overlay: Locator): Promise<boolean>;
  tidy?(page: Page): Promise<void>;
}

const detailsOpen = (details: Locator) => details.evaluate((d) => (d as HTMLDetailsElement).open);

/** A `<details>` that opens over the page when its summary is tapped. */
function detailsCase(name: string, selector: string): PageOverlayCase {
  return {
    name,
    async open(page) {
      const details = page.locator(selector);
      await details.locator('summary').tap();
      await waitForValue(() => detailsOpen(details), true);
      return details;
    },
    shown: detailsOpen,
  };
}

const PAGE_OVERLAYS: readonly PageOverlayCase[] = [
  detailsCase('the menu of sections', 'app-shell details.shell__more'),
  detailsCase("the page's help", 'app-shift-page details.page-help'),
  {
    name: 'the sign-out question',
    async open(page) {
      await page.locator('app-shell .shell__logout').tap();
      return page.getByRole('dialog', { name: 'خروج اپراتور', exact: true });
    },
  },
  {
    name: "the drawer's approval",
    async open(page) {
      const menu = page.locator('app-shell details.shell__more');
      await menu.locator('summary').tap();
      await menu.getByRole('button', { name: 'باز کردن کشو' }).tap();
      return page.locator('app-manager-approval-dialog [role=dialog]');
    },
    async tidy(page) {
      // Refused by Back: nothing is recorded as approved.
      const audits = await readAll<{ action: string }>(page, 'auditEvent');
      assert.equal(audits.filter((a) => a.action === 'open_drawer').length, 0);
    },
  },
];

describe('Back over the overlays of the shell and of the pages beside the sale screen', () => {
  for (const screen of SCREENS) {
    it(`on ${screen.name}: Back closes each on its page, the next Back leaves the page; on the sign-in page it closes the question to leave the device`, async () => {
      // A new device's sign-in page: nothing keeps it from leaving, so the question is put.
      const fresh = await openEnrolled(harness, undefined, { viewport: screen.viewport, context: { hasTouch: true, isMobile: true } });
      const login = fresh.locator('app-operator-login-page');
      await login.locator('button.leave').tap();
      const question = login.getByRole('alertdialog', { name: 'خروج از این دستگاه' });
      await question.waitFor();
      const address = fresh.url();
      await fresh.waitForFunction(() => typeof history.state?.posOverlay === 'number');
      await fresh.goBack();
      await question.waitFor({ state: 'detached' });
      assert.equal(fresh.url(), address);
      await login.locator('button.leave').waitFor();
      await fresh.context().close();

      const page = await openRegister(screen);
      await navigateInApp(page, '/shift');
      await page.locator('app-shift-page').waitFor();
      const shift = page.url();

      for (const overlay of PAGE_OVERLAYS) {
        const shown = await overlay.open(page);
        const isShown = overlay.shown ?? (async (o: Locator) => (await o.count()) > 0);
        await waitForValue(() => isShown(shown), true);
        await page.waitForFunction(() => typeof history.state?.posOverlay === 'number');
        await page.goBack();
        await waitForValue(() => isShown(shown), false);
        assert.equal(page.url(), shift, `Back over ${overlay.name} left the page`);
        await overlay.tidy?.(page);
        await noOverlayEntry(page);
        await page.goBack();
        await page.waitForURL((url) => url.href !== shift);
        await page.goForward();
        await page.locator('app-shift-page').waitFor();
      }

      await page.context().close();
    });
  }
});
