// The sale page in a phone's browser (touch, upright at 390x844 and on its side at 844x390) against
// the stand-in server, measured on the drawn page: the payment panel's figures add up to the payable;
// the device's Back closes each overlay in turn and stays on the sale page; after a cash sale the
// change is wholly in sight and in front, and Back answers the receipt question without leaving; the
// held-carts button is drawn and its list laid out; every control is a finger's size, no key hint
// shows, a party's whole row picks it, and the change lies over none of the quick amounts. A touch
// tablet in the tile layout shows no key hint either, nor does the weight keypad or the card overlay.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { startCameraHarness } from './camera-harness';
import { putAll, putHeldCartPaidByCard, readDeviceMeta } from './device-db';
import type { Harness, OpenOptions } from './harness';
import { CASHIER_PIN, openSale, openShift } from './sale-steps';
import { waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

const UPRIGHT = { width: 390, height: 844 };
const SIDEWAYS = { width: 844, height: 390 };
const SCREENS = [UPRIGHT, SIDEWAYS];
/** A touch tablet on its side, as shops use one with the tile layout. */
const TABLET = { width: 1024, height: 768 };
/** The boxed cake of the demo shop, as the fake camera shows it. */
const CAKE_BARCODE = '6260300000016';

let harness: Harness;
before(async () => {
  harness = await startCameraHarness([{ code: CAKE_BARCODE, seconds: 4 }]);
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const phone = (viewport: { width: number; height: number }): OpenOptions => ({
  viewport,
  context: { hasTouch: true, isMobile: true },
});
const named = (viewport: { width: number; height: number }) => `${viewport.width}x${viewport.height}`;

function salePage(page: Page) {
  const root = page.locator('app-sale-page');
  const search = root.locator('app-product-typeahead input[type=search]');
  const panel = root.locator('app-payment-panel');
  /** The number of lines, as the phone bar or the lines table counts them. */
  const lineCount = () => root.locator('app-line-cards .line-card, tr.line-row').count();
  return {
    root,
    panel,
    lineCount,
    /** Types a code into the search box and presses Enter, as a scanner does. */
    async scan(code: string) {
      const before = await lineCount();
      await search.fill(code);
      await search.press('Enter');
      await waitForValue(lineCount, before + 1);
    },
    /** Brings the payment panel up: on the upright phone it lies behind the bar's pay button. */
    async showPanel() {
      const pay = root.locator('.phone-bar__pay');
      if (await pay.isVisible()) await pay.tap();
      await panel.locator('.payable').waitFor();
    },
  };
}

/** A rial figure as shown: Persian digits with separators, "−" for a figure taken off. */
function rials(text: string): number {
  const digits = text.replace(/[۰-۹]/g, (d) => String('۰۱۲۳۴۵۶۷۸۹'.indexOf(d))).replace(/[^0-9]/g, '');
  return (text.includes('−') ? -1 : 1) * Number(digits || '0');
}

/** Whether the element lies wholly inside the window and is the topmost thing at its centre. */
function inView(locator: Locator): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    if (box.width < 1 || box.height < 1 || box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) return false;
    const top = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    return top !== null && element.contains(top);
  });
}

/** Back over an open overlay closes it, and the page stays: same address, the sale page still drawn. */
async function backStays(page: Page, overlay: Locator): Promise<void> {
  await overlay.waitFor();
  const address = page.url();
  await page.goBack();
  await overlay.waitFor({ state: 'detached' });
  assert.equal(page.url(), address, `Back from ${overlay} left the page`);
  await page.locator('app-sale-page').waitFor();
}

/**
 * Defines in the page whether an element is the topmost thing at its centre and near each corner.
 * It is given as text: a function compiled by the test runner would carry the runner's naming helper
 * into the page, which has none.
 */
const IN_FRONT = `window.wholeInFront = (element) => {
  const box = element.getBoundingClientRect();
  const points = [
    [(box.left + box.right) / 2, (box.top + box.bottom) / 2],
    [box.left + 3, box.top + 3],
    [box.right - 3, box.top + 3],
    [box.left + 3, box.bottom - 3],
    [box.right - 3, box.bottom - 3],
  ];
  return points.every(([x, y]) => {
    const top = document.elementFromPoint(x, y);
    return top !== null && element.contains(top);
  });
};`;
interface InFront {
  wholeInFront(element: Element): boolean;
}

interface Sight {
  box: { left: number; top: number; right: number; bottom: number };
  window: { width: number; height: number };
  /** The toast is the topmost thing at its centre and near each of its corners. */
  inFront: boolean;
}

/**
 * Starts watching for the sale's notice (not there yet); `shown` resolves with where it was drawn the
 * first time, so the notice's few seconds on screen never race the test. The watch holds no named
 * function: the test runner's compiler would rename it, and the page knows nothing of that.
 */
async function watchToast(page: Page): Promise<{ shown: Promise<Sight> }> {
  await page.evaluate(IN_FRONT);
  const shown = page.evaluate(
    () =>
      new Promise<Sight>((resolve) => {
        const watch = new MutationObserver(() => {
          const toast = document.querySelector('.sale-toast');
          if (!toast) return;
          watch.disconnect();
          requestAnimationFrame(() => {
            const box = toast.getBoundingClientRect();
            resolve({
              box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom },
              window: { width: document.documentElement.clientWidth, height: innerHeight },
              inFront: (window as unknown as InFront).wholeInFront(toast),
            });
          });
        });
        watch.observe(document.body, { childList: true, subtree: true });
      }),
  );
  return { shown };
}

/**
 * The controls of the sale screen and the shell's bar smaller than a finger's 40 px either way, and
 * the key hints shown: key caps, and keys named in a button's or a label's text or in the empty
 * cart's line.
 */
function touchFaults(page: Page): Promise<{ small: string[]; keys: string[] }> {
  return page.evaluate(() => {
    const small: string[] = [];
    const keys: string[] = [];
    const controls = 'button, a[href], select, summary, [role=option], input:not([type=checkbox], [type=radio])';
    for (const control of document.querySelectorAll(`app-sale-page :is(${controls}), app-shell header :is(${controls})`)) {
      if (!control.checkVisibility()) continue;
      const box = control.getBoundingClientRect();
      const name = `${control.tagName.toLowerCase()}.${[...control.classList].join('.')} «${(control.textContent || control.getAttribute('aria-label') || '').trim().slice(0, 24)}»`;
      if (box.width < 39.5 || box.height < 39.5) small.push(`${name} ${Math.round(box.width)}x${Math.round(box.height)}`);
    }
    for (const hint of document.querySelectorAll('app-sale-page :is(kbd, button, label, .empty-row), app-receipt-prompt button')) {
      if (!hint.checkVisibility()) continue;
      const text = (hint as HTMLElement).innerText;
      if (hint.tagName === 'KBD' ? text.trim() !== '' : /\b(F\d{1,2}|Esc|Enter)\b/.test(text)) keys.push(text.replace(/\s+/g, ' ').trim());
    }
    return { small, keys };
  });
}

/** Notes the touch faults of each state the test names; `faults` holds the states that had any. */
function touchNotes(page: Page) {
  const faults: Record<string, { small: string[]; keys: string[] }> = {};
  const note = async (state: string) => {
    const found = await touchFaults(page);
    if (found.small.length > 0 || found.keys.length > 0) faults[state] = found;
  };
  return { faults, note };
}

/** Sends a weighed item's code from the field, notes the keypad that asks for its weight, and cancels it. */
async function noteWeightKeypad(page: Page, field: Locator, note: (state: string) => Promise<void>): Promise<void> {
  await field.fill('303');
  await field.press('Enter');
  const keypad = page.locator('app-numeric-keypad-dialog [role=dialog]');
  await keypad.waitFor();
  await note('weight keypad');
  await keypad.locator('[data-keypad-cancel]').tap();
  await keypad.waitFor({ state: 'detached' });
}

/** The quick amounts that something else lies over, at their centre or near a corner. */
async function coveredQuickCash(page: Page): Promise<string[]> {
  await page.evaluate(IN_FRONT);
  return page.locator('app-payment-panel .quick-cash button').evaluateAll((buttons) =>
    buttons
      .filter((button) => !(window as unknown as InFront).wholeInFront(button))
      .map((button) => button.textContent?.trim() ?? ''),
  );
}

describe('the sale page on a phone', () => {
  for (const viewport of SCREENS) {
    it(`at ${named(viewport)} the payment panel's figures add up to the payable, the tax among them`, async () => {
      const page = await openSale(harness, phone(viewport));
      const sale = salePage(page);
      // Two taxed items whose payable the device rounds down to whole thousands.
      await sale.scan('101');
      await sale.scan('104');
      await sale.showPanel();
      const figures = await sale.panel.locator('.totals .line').evaluateAll((lines) =>
        lines.map((line) => {
          const [label, value] = [...line.children];
          return {
            label: label?.textContent?.trim() ?? '',
            value: value instanceof HTMLInputElement ? value.value : (value?.textContent ?? ''),
          };
        }),
      );
      const by = new Map(figures.map(({ label, value }) => [label, rials(value)]));
      assert.ok(by.has('مالیات/عوارض'), `no tax line among ${JSON.stringify(figures)}`);
      const added =
        by.get('جمع کالاها')! - by.get('تخفیف ردیفها')! - (by.get('تخفیف کل فاکتور') ?? 0) + (by.get('گرد کردن') ?? 0) + by.get('مالیات/عوارض')!;
      assert.equal(added, by.get('قابل پرداخت'), JSON.stringify(figures));
      assert.ok(by.get('مالیات/عوارض')! > 0 && by.get('قابل پرداخت')! % 1000 === 0, JSON.stringify(figures));
      await page.context().close();
    });

    it(`at ${named(viewport)} Back closes the camera, the party picker, the display settings and the shortcuts, each in turn, on the page`, async () => {
      const page = await openSale(harness, phone(viewport));
      const sale = salePage(page);

      await sale.root.getByRole('button', { name: 'اسکن بارکد با دوربین' }).tap();
      const scanner = page.getByRole('dialog', { name: 'اسکن بارکد با دوربین' });
      await waitForText(scanner.getByRole('status'), 'کیک یزدی (بسته) · تعداد ۱', 20_000);
      await backStays(page, scanner);
      assert.equal(await sale.lineCount(), 1);

      await sale.root.locator('.customer-strip').tap();
      await backStays(page, page.getByRole('dialog', { name: 'انتخاب مشتری' }));

      await sale.root.getByRole('button', { name: 'تنظیمات نمایش صندوق' }).tap();
      await backStays(page, page.getByRole('dialog', { name: 'تنظیمات نمایش صندوق' }));

      await sale.root.getByRole('button', { name: 'کلیدهای میانبر' }).tap();
      await backStays(page, page.getByRole('dialog', { name: 'راهنمای فروش سریع' }));
      assert.equal(await sale.lineCount(), 1);
      await page.context().close();
    });

    it(`at ${named(viewport)} a cash sale shows its change whole and in front; Back answers the receipt question on the sale page`, async () => {
      const page = await openSale(harness, phone(viewport));
      // The shift is opened on the shift page, so a Back that left the sale page would land there.
      await openShift(page);
      const sale = salePage(page);
      await sale.scan('101');
      await sale.showPanel();
      const received = sale.panel.locator('#pay-vajh-daryafti');
      await received.fill('2000000');
      const { shown } = await watchToast(page);
      await received.press('Enter');
      const sight = await shown;
      await waitForText(page.locator('.sale-toast'), '✅ فروش P1-000001 ثبت شد · باقیمانده: ۱,۸۳۵,۰۰۰');
      const { box, window } = sight;
      assert.ok(
        box.left >= 0 && box.top >= 0 && box.right <= window.width && box.bottom <= window.height && sight.inFront,
        `the change is not wholly in sight: ${JSON.stringify(sight)}`,
      );

      const prompt = page.locator('app-receipt-prompt [role=dialog]');
      await prompt.waitFor();
      await backStays(page, prompt);
      assert.equal(new URL(page.url()).pathname, '/sale');
      assert.equal(await page.locator('app-shift-page').count(), 0);
      await page.context().close();
    });

    it(`at ${named(viewport)} the held-carts button shows its icon, and its count once a cart is held; its list fits the screen`, async () => {
      const page = await openSale(harness, phone(viewport));
      const sale = salePage(page);
      // Drawn: its icon (the word beside it may give way on a narrow screen, but stays its name).
      const held = sale.root.getByTitle(/^فاکتورهای معلق/);
      const shown = () => held.evaluate((button) => (button as HTMLElement).innerText.replace(/\s+/g, ' ').trim());
      assert.equal(await held.getAttribute('title'), 'فاکتورهای معلق (F8 برای معلق کردن)');
      await sale.root.getByRole('button', { name: 'معلق', exact: true }).waitFor();
      assert.match(await shown(), /^⏸/);
      assert.equal(await inView(held), true);

      await sale.scan('101');
      await sale.showPanel();
      await sale.root.getByRole('button', { name: /نگهداشتن فاکتور/ }).tap();
      const counted = sale.root.getByRole('button', { name: 'معلق ۱', exact: true });
      await counted.waitFor();
      assert.match(await shown(), /^⏸.*۱$/);
      await held.tap();
      const list = sale.root.getByRole('list', { name: 'فاکتورهای معلق' });
      const entry = list.getByRole('listitem');
      await entry.waitFor();
      assert.match((await entry.textContent()) ?? '', / — ۱ قلم$/);
      const fit = await page.evaluate(() => {
        const main = document.querySelector<HTMLElement>('.shell__main')!;
        return { document: document.documentElement.scrollWidth - innerWidth, main: main.scrollWidth - main.clientWidth };
      });
      assert.deepEqual(fit, { document: 0, main: 0 }, 'the held list widens the page');
      assert.equal(await inView(entry), true);
      // Laid out: a row across the list, high enough for a finger, the list clear of the screen's edges.
      const [listBox, entryBox] = await Promise.all([list.boundingBox(), entry.boundingBox()]);
      assert.ok(listBox && entryBox);
      assert.ok(listBox.x >= 8 && listBox.x + listBox.width <= viewport.width - 8, `the list touches the edge: ${JSON.stringify(listBox)}`);
      assert.ok(entryBox.height >= 40 && entryBox.width >= listBox.width - 24, `the entry is no row: ${JSON.stringify(entryBox)}`);
      await page.context().close();
    });

    it(`at ${named(viewport)} every control is a finger's 40 px each way and no key hint shows; a party's row picks it; the change lies over no quick amount`, async () => {
      const page = await openSale(harness, phone(viewport));
      const sale = salePage(page);
      const { faults, note } = touchNotes(page);
      await note('empty');
      await sale.scan('101');
      await note('one line');
      const search = sale.root.locator('app-product-typeahead input[type=search]');
      await noteWeightKeypad(page, search, note);
      await search.tap();
      await search.fill('آب');
      await sale.root.getByRole('option').first().waitFor();
      await note('searching');
      await search.fill('');
      await search.press('Escape');
      await sale.root.getByRole('option').first().waitFor({ state: 'detached' });

      await sale.root.locator('.customer-strip').tap();
      const picker = page.getByRole('dialog', { name: 'انتخاب مشتری' });
      await picker.waitFor();
      await note('party picker');
      assert.deepEqual(faults, {});
      // The party's name, not its button.
      await picker.locator('[data-customer] strong', { hasText: 'علی رضایی' }).tap();
      await picker.waitFor({ state: 'detached' });
      await waitForText(sale.root.locator('.customer-strip__party'), '◉ علی رضایی');

      await sale.root.getByRole('button', { name: 'تنظیمات نمایش صندوق' }).tap();
      const settings = page.getByRole('dialog', { name: 'تنظیمات نمایش صندوق' });
      await settings.waitFor();
      await note('display settings');
      await page.goBack();
      await settings.waitFor({ state: 'detached' });

      await sale.showPanel();
      await sale.panel.locator('.chip[data-method=naghd]').tap();
      await sale.panel.locator('.pay-row[data-row=naghd]').waitFor();
      await sale.panel.locator('#pay-vajh-daryafti').fill('2000000');
      await waitForText(sale.panel.locator('.pool span'), 'بقیهٔ پول:');
      await note('paying');
      assert.deepEqual(faults, {});
      assert.deepEqual(await coveredQuickCash(page), [], 'the change lies over quick amounts');
      await page.context().close();
    });
  }

  it(`at ${named(SIDEWAYS)} the question about a card payment the cart already has fits: each of its buttons is within reach`, async () => {
    const page = await openEnrolled(harness, undefined, phone(SIDEWAYS));
    await putHeldCartPaidByCard(page, '100000');
    await page.reload();
    await signIn(page, CASHIER_PIN);
    await openShift(page);
    const sale = salePage(page);
    await sale.root.getByTitle(/^فاکتورهای معلق/).tap();
    await sale.root.getByRole('list', { name: 'فاکتورهای معلق' }).getByRole('listitem').tap();
    await sale.scan('101');
    // Paid partly in cash on another terminal: the earlier charge could pay its share, so the
    // question offers all three of its answers.
    await sale.panel.locator('.chip.mixed').tap();
    await sale.panel.locator('[data-payment-amount=naghd]').fill('100000');
    await sale.panel.locator('[data-payment-amount=pos]').fill('1000');
    await sale.panel.locator('select.terminal').selectOption('pos-1');
    await sale.panel.locator('.pay-full').tap();
    await sale.root.locator('.big-btn--success').tap();
    const question = page.locator('app-card-overlay [role=dialog][data-phase=spare]');
    await question.waitFor();
    // Taller than the screen, the question scrolls in itself.
    const buttons = await question.getByRole('button').all();
    assert.equal(buttons.length, 3);
    for (const button of buttons) {
      await button.scrollIntoViewIfNeeded();
      assert.equal(await inView(button), true, `«${await button.textContent()}» is out of reach`);
    }
    await question.getByRole('button', { name: /^انصراف/ }).tap();
    await question.waitFor({ state: 'detached' });
    await page.context().close();
  });

  it(`on a touch tablet at ${named(TABLET)} in the tile layout no key hint shows: the cart panel, the weight keypad, the payment dialog, the card overlay`, async () => {
    const page = await openEnrolled(harness, undefined, phone(TABLET));
    const meta = await readDeviceMeta(page);
    await putAll(page, 'meta', [{ key: 'device-meta', value: { ...meta, saleLayout: 'tile' } }]);
    // A held cart with a card payment that no sale took: once it is restored, its payment offers
    // that charge first, on the card overlay. The held carts are read when the app starts.
    await putHeldCartPaidByCard(page, '100000');
    await page.reload();
    await signIn(page, CASHIER_PIN);
    // A sale is paid only in an open shift.
    await openShift(page);
    const root = page.locator('app-sale-page');
    await root.locator('app-product-grid').waitFor();
    const { faults, note } = touchNotes(page);

    await root.locator('app-held-strip .held__restore').tap();
    await root.locator('app-held-strip').waitFor({ state: 'detached' });
    const field = root.locator('app-product-grid input[type=search]');
    await field.fill('101');
    await field.press('Enter');
    await root.locator('app-cart-panel .panel-line').waitFor();
    await note('one line');
    await noteWeightKeypad(page, field, note);

    await root.locator('app-cart-panel .panel-pay').tap();
    const payment = page.locator('app-payment-dialog [role=dialog]');
    await payment.waitFor();
    await note('payment dialog');
    await payment.locator('.confirm').tap();
    const overlay = page.locator('app-card-overlay [role=dialog][data-phase=spare]');
    await overlay.waitFor();
    await note('card overlay');
    assert.deepEqual(faults, {});
    await overlay.locator('.cancel').tap();
    await overlay.waitFor({ state: 'detached' });
    await page.context().close();
  });
});
