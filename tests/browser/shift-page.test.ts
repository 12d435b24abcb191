// The shift page against the stand-in server: opening with a typed float, cash in and out with its
// checks and a double click, the X figures online and with a failing report, and the count that
// follows the drawer's records while it is open and closes the shift.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { putAll, readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { FIGURE_PAGE_SCREENS, figuresNotWhole, probeCall } from './sale-fit-probes';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const CASHIER_PIN = '1111';

interface StoredShift {
  clientUuid: string;
  mojodiAvalie: string;
  closedAt: string | null;
  mablaghShomaresh: string | null;
  shomaresh: Record<string, number> | null;
}
interface StoredAudit {
  action: string;
  entityClientUuid: string | null;
  after: Record<string, unknown> | null;
}
interface StoredRow {
  kind: string;
  clientUuid: string;
  status: string;
}

const audits = async (page: Page, action: string) =>
  (await readAll<StoredAudit>(page, 'auditEvent')).filter((a) => a.action === action);

function shiftPage(page: Page) {
  const root = page.locator('app-shift-page');
  const exactly = (text: string) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  const card = (name: string) => root.locator('section.pos-card').filter({ has: page.locator('h2', { hasText: exactly(name) }) });
  const tile = (section: string, caption: string) =>
    root.locator(`section.${section} .grid > div`).filter({ has: page.locator('span', { hasText: exactly(caption) }) }).locator('strong');
  return { root, card, tile };
}

/** Opens the page and a shift with the float typed key by key into the field the cashier clicked. */
async function openWithShift(page: Page, typedFloat: string) {
  await navigateInApp(page, '/shift');
  const shift = shiftPage(page);
  const opening = shift.card('باز کردن شیفت');
  const float = opening.locator('input[name=mojodiAvalie]');
  await float.click();
  await float.pressSequentially(typedFloat);
  await opening.getByRole('button', { name: 'باز کردن شیفت' }).click();
  await shift.card('شیفت باز').waitFor();
  const [stored] = await readAll<StoredShift>(page, 'shift');
  return { shift, stored };
}

type ShiftPageParts = ReturnType<typeof shiftPage>;

/** 2 × 500,000 + 3 × 100,000 and 25,000 of coins, typed into the open counting panel. */
async function countTheDrawer(shift: ShiftPageParts): Promise<void> {
  const close = shift.card('بستن شیفت');
  await close.locator('input[data-denomination="500000"]').fill('2');
  await close.locator('input[data-denomination="100000"]').fill('۳');
  await close.locator('input[name=sayer]').fill('25000');
  await close.locator('input[data-denomination="10000"]').focus();
  await waitForText(shift.tile('shift-close', 'مبلغ شمارششده'), '۱,۳۲۵,۰۰۰');
}

async function confirmClose(page: Page, shift: ShiftPageParts): Promise<void> {
  await shift.card('بستن شیفت').getByRole('button', { name: 'تأیید و بستن شیفت (برگشتناپذیر)' }).click();
  const dialog = page.locator('app-confirm-dialog [role=dialog]');
  await dialog.getByRole('button', { name: 'بله، شیفت را ببند' }).click();
  await shift.card('باز کردن شیفت').waitFor();
}

/** Opens the counting panel, counts the drawer and closes the shift. */
async function closeWithCount(page: Page, shift: ShiftPageParts): Promise<void> {
  await shift.card('بستن شیفت').getByRole('button', { name: 'شروع شمارش و بستن شیفت' }).click();
  await countTheDrawer(shift);
  await confirmClose(page, shift);
}

interface PrintedPage {
  /** The page's rows as [label, value]. */
  rows: [string, string][];
  text: string;
}

/**
 * Keeps every page the plain browser's printer writes into its hidden dialog frame. The frame is
 * read as soon as it joins the page, which is after the printer has written it and asked for the
 * dialog, and well before it is removed.
 */
async function capturePrintFrames(page: Page): Promise<void> {
  await page.evaluate(() => {
    const kept: PrintedPage[] = [];
    (globalThis as unknown as { printedPages: PrintedPage[] }).printedPages = kept;
    new MutationObserver((records) => {
      for (const node of records.flatMap((r) => [...r.addedNodes])) {
        const doc = node instanceof HTMLIFrameElement ? node.contentDocument : null;
        if (!doc?.body) continue;
        const rows = [...doc.querySelectorAll('.row')].map((row) => [...row.children].map((c) => c.textContent ?? '') as [string, string]);
        kept.push({ rows, text: (doc.body.textContent ?? '').replace(/\s+/g, ' ') });
      }
    }).observe(document.body, { childList: true });
  });
}

async function printedPages(page: Page): Promise<PrintedPage[]> {
  return page.evaluate(() => (globalThis as unknown as { printedPages: PrintedPage[] }).printedPages);
}

const Z_TITLE = 'گزارش Z (پایان شیفت)';
const LOCAL_ONLY = 'موقت تا همگامسازی (محلی)';

describe('shift page', () => {
  it('a float typed in Persian digits and separators opens the shift with one audit event and one queued row', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
    const { shift, stored } = await openWithShift(page, '۵۰۰٬۰۰۰');

    assert.equal(stored.mojodiAvalie, '500000');
    assert.equal(await shift.tile('shift-open', 'موجودی اولیه').textContent(), '۵۰۰,۰۰۰');
    assert.equal(await shift.tile('shift-open', 'اپراتور').textContent(), 'سارا صندوقدار');
    const opened = await audits(page, 'shift_open');
    assert.deepEqual(opened.map((a) => [a.entityClientUuid, a.after]), [[stored.clientUuid, { mojodiAvalie: '500000' }]]);
    const rows = (await readAll<StoredRow>(page, 'outbox')).filter((r) => r.kind === 'shift');
    assert.deepEqual(rows.map((r) => r.clientUuid), [stored.clientUuid]);
    await page.context().close();
  });

  it('a cash movement of 0 or with a blank reason is refused; a double click records one movement and one audit event', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
    const { shift, stored } = await openWithShift(page, '0');
    const form = shift.card('ورود/خروج وجه');
    const amount = form.locator('input[name=jabejaeiAmount]');
    const reason = form.locator('input[name=jabejaeiElat]');
    const submit = form.getByRole('button', { name: 'ثبت' });

    await reason.fill('تنخواه');
    await amount.fill('0');
    await submit.click();
    await waitForText(form.locator('.alert'), 'مبلغ را وارد کنید.');
    await amount.fill('۱۲۰٬۰۰۰');
    await reason.fill('   ');
    await submit.click();
    await waitForText(form.locator('.alert'), 'علت را وارد کنید.');
    assert.deepEqual(await readAll(page, 'jabejaeiVajh'), []);

    await form.getByRole('button', { name: 'خروج وجه' }).click();
    await reason.fill(' خرید لوازم ');
    await submit.dblclick();
    await waitForValue(() => reason.inputValue(), '');
    assert.equal(await amount.inputValue(), '۰');
    assert.equal(await form.locator('.alert').count(), 0);
    await waitForText(form.locator('[role=status]'), 'خروج وجه به مبلغ ۱۲۰,۰۰۰ ریال ثبت شد.');
    const moves = await readAll<{ clientUuid: string; shiftClientUuid: string; noe: string; mablagh: string; elat: string }>(page, 'jabejaeiVajh');
    assert.deepEqual(moves.map((m) => [m.shiftClientUuid, m.noe, m.mablagh, m.elat]), [[stored.clientUuid, 'khorooj', '120000', 'خرید لوازم']]);
    const events = await audits(page, 'cash_out');
    assert.deepEqual(events.map((a) => [a.entityClientUuid, a.after]), [[moves[0].clientUuid, { mablagh: '120000', elat: 'خرید لوازم' }]]);
    await page.context().close();
  });

  it("the X report shows the server's line once the shift is on the server, and the offline line when its report fails", async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
    const { shift, stored } = await openWithShift(page, '۱۰۰۰۰۰۰');
    const shiftRow = async () => (await readAll<StoredRow>(page, 'outbox')).find((r) => r.clientUuid === stored.clientUuid)?.status;
    await waitForValue(shiftRow, 'sent');

    const x = shift.card('گزارش X (میانی)');
    const show = x.getByRole('button', { name: 'نمایش گزارش X' });
    await show.click();
    await waitForText(x.locator('.server-line'), 'سرور: مبلغ سیستمی ۱,۰۰۰,۰۰۰');
    assert.equal(await shift.tile('x-report', 'مبلغ سیستمی (محلی)').textContent(), '۱,۰۰۰,۰۰۰');
    assert.equal(await x.locator('.methods li').count(), 4);

    standIn.faults.add({ path: 'shift/*/report', status: 500 });
    await show.click();
    await waitForText(x.locator('.server-line'), 'گزارش سرور در دسترس نیست (آفلاین) — فقط محاسبهٔ محلی نشان داده شده.');
    await page.context().close();
  });

  it('while counting, a movement stored meanwhile reaches the expected cash; the close stores the count and audits it', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
    const { shift, stored } = await openWithShift(page, '1000000');
    const close = shift.card('بستن شیفت');
    await close.getByRole('button', { name: 'شروع شمارش و بستن شیفت' }).click();
    await waitForText(shift.tile('shift-close', 'مبلغ سیستمی'), '۱,۰۰۰,۰۰۰');
    // One denomination a row: each label shares its row with its own field and no other.
    const rows = await close.locator('.count-line').evaluateAll((lines) =>
      lines.map((line) => {
        const [label, field] = [line.querySelector('span')!, line.querySelector('input')!].map((el) => el.getBoundingClientRect());
        return { top: Math.round(line.getBoundingClientRect().top), sameRow: label.top < field.bottom && field.top < label.bottom };
      }),
    );
    assert.equal(new Set(rows.map((r) => r.top)).size, rows.length);
    assert.deepEqual(rows.filter((r) => !r.sameRow), []);

    const now = new Date().toISOString();
    await putAll(page, 'jabejaeiVajh', [{
      clientUuid: '01900000-0000-7000-8000-0000000bb001', shiftClientUuid: stored.clientUuid, karbarId: '1', noe: 'vorood',
      mablagh: '200000', elat: 'از صندوق دیگر', tarikh: now, syncStatus: 'pending', serverMessage: null, createdAt: now,
    }]);
    await waitForText(shift.tile('shift-close', 'مبلغ سیستمی'), '۱,۲۰۰,۰۰۰', 4_500);

    await countTheDrawer(shift);
    assert.equal(await shift.tile('shift-close', 'اضافه').textContent(), '۱۲۵,۰۰۰');
    await confirmClose(page, shift);

    const [closed] = await readAll<StoredShift>(page, 'shift');
    assert.ok(closed.closedAt);
    assert.deepEqual([closed.mablaghShomaresh, closed.shomaresh], ['1325000', { '500000': 2, '100000': 3 }]);
    const events = await audits(page, 'shift_close');
    assert.deepEqual(events.map((a) => [a.entityClientUuid, a.after]), [
      [stored.clientUuid, { mablaghShomaresh: '1325000', shomareshKor: false, sayer: 25000 }],
    ]);
    await page.context().close();
  });

  it('closed offline, the Z report prints at once from the local figures', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
    const { shift } = await openWithShift(page, '1000000');
    await capturePrintFrames(page);
    await page.context().setOffline(true);
    await page.waitForFunction(() => !navigator.onLine);
    await closeWithCount(page, shift);

    await waitForValue(async () => (await printedPages(page)).length, 1);
    const [z] = await printedPages(page);
    assert.ok(z.text.includes(Z_TITLE), z.text);
    assert.ok(z.text.includes(LOCAL_ONLY), z.text);
    const row = (label: string) => z.rows.find(([l]) => l === label)?.[1];
    assert.deepEqual(
      [row('اپراتور'), row('موجودی اولیه'), row('مبلغ سیستمی'), row('مبلغ شمارششده'), row('اضافه')],
      ['سارا صندوقدار', '۱,۰۰۰,۰۰۰', '۱,۰۰۰,۰۰۰', '۱,۳۲۵,۰۰۰', '۳۲۵,۰۰۰'],
    );
    await page.context().close();
  });

  it('closed while the server is slow to take the close, the Z report is the whole local one and its difference is that of its own figures', async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
    const { shift, stored } = await openWithShift(page, '1000000');
    const shiftRow = async () => (await readAll<StoredRow>(page, 'outbox')).find((r) => r.clientUuid === stored.clientUuid)?.status;
    await waitForValue(shiftRow, 'sent');
    // A cash-in the server has from elsewhere and the device has not, so the two sets of figures differ.
    const device = standIn.shop.devices().find((d) => d.docsOf('shift').has(stored.clientUuid));
    assert.ok(device, 'the shift is on the server');
    const cashIn = 'cash-in-known-to-the-server-only';
    device.docsOf('jabejaei').set(cashIn, {
      kind: 'jabejaei', clientUuid: cashIn, serverId: 'J-1', receivedAt: new Date().toISOString(),
      payload: { clientUuid: cashIn, shiftClientUuid: stored.clientUuid, noe: 'vorood', mablagh: '100000' },
    });
    await capturePrintFrames(page);
    standIn.faults.add({ path: 'push', delayMs: 5_000 });
    await closeWithCount(page, shift);

    await waitForValue(async () => (await printedPages(page)).length, 1);
    const [z] = await printedPages(page);
    assert.ok(z.text.includes(Z_TITLE), z.text);
    assert.ok(z.text.includes(LOCAL_ONLY), 'printed from the local figures');
    const row = (label: string) => z.rows.find(([l]) => l === label)?.[1];
    // Nothing of the server's figures (its cash-in, its expected cash) beside the local count.
    assert.deepEqual([row('ورود وجه'), row('مبلغ سیستمی'), row('مبلغ شمارششده'), row('اضافه')], ['۰', '۱,۰۰۰,۰۰۰', '۱,۳۲۵,۰۰۰', '۳۲۵,۰۰۰']);
    const asked = standIn.requests.list().filter((r) => r.path === `shift/${stored.clientUuid}/report`);
    assert.equal(asked.at(-1)?.status, 200);
    await page.context().close();
  });
  it('a float of 16 digits opens nothing and says why by the field\'s name', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
    await navigateInApp(page, '/shift');
    const shift = shiftPage(page);
    const opening = shift.card('باز کردن شیفت');
    await opening.locator('input[name=mojodiAvalie]').fill('1234567890123456');
    await opening.getByRole('button', { name: 'باز کردن شیفت' }).click();
    await waitForText(opening.locator('.alert'), '«موجودی اولیهٔ نقد» بیش از ۱۵ رقم است؛ عدد را دوباره وارد کنید.');
    assert.deepEqual(await readAll(page, 'shift'), []);
    assert.deepEqual((await readAll<StoredRow>(page, 'outbox')).filter((r) => r.kind === 'shift'), []);
    await page.context().close();
  });

  // What a scanner or a stuck key puts into a banknote count: the close is refused by the note's
  // name, nothing is stored or sent, and the same panel closes once the count is mended.
  const counts: [string, string, string][] = [
    ['a barcode scanned into the count', '6260100000011', 'بیش از ۶ رقم است؛ عدد را دوباره وارد کنید.'],
    ['22 digits', '1234567890123456789012', 'بیش از ۶ رقم است؛ عدد را دوباره وارد کنید.'],
    ['400 nines', '9'.repeat(400), 'بیش از ۶ رقم است؛ عدد را دوباره وارد کنید.'],
    ['a decimal point', '2.7', 'باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.'],
  ];
  for (const [label, typed, why] of counts) {
    it(`${label} in the count of 2,000,000 notes refuses the close by that note\'s name`, async () => {
      const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN);
      const errors: string[] = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      const { shift, stored } = await openWithShift(page, '1000000');
      const close = shift.card('بستن شیفت');
      await close.getByRole('button', { name: 'شروع شمارش و بستن شیفت' }).click();
      await countTheDrawer(shift);
      const field = close.locator('input[data-denomination="2000000"]');
      await field.fill(typed);
      await close.locator('input[data-denomination="10000"]').focus();
      const refusal = `«تعداد اسکناس ۲,۰۰۰,۰۰۰» ${why}`;
      await waitForText(close.locator('.field-error[data-denomination="2000000"]'), refusal);
      assert.equal(await field.inputValue(), typed, 'the count stays as typed');
      await waitForText(shift.tile('shift-close', 'مبلغ شمارششده'), '۱,۳۲۵,۰۰۰');

      await close.getByRole('button', { name: 'تأیید و بستن شیفت (برگشتناپذیر)' }).click();
      await waitForText(close.locator('.alert'), refusal);
      assert.equal(await page.locator('app-confirm-dialog').count(), 0, 'no question before the count reads');
      const [kept] = await readAll<StoredShift>(page, 'shift');
      assert.deepEqual([kept.closedAt, kept.mablaghShomaresh], [null, null]);
      assert.equal((await audits(page, 'shift_close')).length, 0);

      await field.fill('1');
      await close.locator('input[data-denomination="10000"]').focus();
      await waitForText(shift.tile('shift-close', 'مبلغ شمارششده'), '۳,۳۲۵,۰۰۰');
      await confirmClose(page, shift);
      const [closed] = await readAll<StoredShift>(page, 'shift');
      assert.deepEqual([closed.clientUuid, closed.mablaghShomaresh, closed.shomaresh], [
        stored.clientUuid, '3325000', { 2000000: 1, 500000: 2, 100000: 3 },
      ]);
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }
});

describe('long figures on the shift page', () => {
  // A 15-digit float and cash-in make a 16-digit expected cash; the count is 15 digits.
  for (const screen of FIGURE_PAGE_SCREENS) {
    it(`at ${screen.width}x${screen.height} the close panel shows its 15- and 16-digit figures whole, none over another`, async () => {
      const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER_PIN, {
        viewport: { width: screen.width, height: screen.height },
        context: screen.phone ? { hasTouch: true, isMobile: true } : {},
      });
      const { shift } = await openWithShift(page, '999999999999999');
      const form = shift.card('ورود/خروج وجه');
      await form.locator('input[name=jabejaeiAmount]').fill('999999999999999');
      await form.locator('input[name=jabejaeiElat]').fill('تنخواه');
      await form.getByRole('button', { name: 'ثبت' }).click();
      await waitForValue(async () => (await readAll(page, 'jabejaeiVajh')).length, 1);

      const close = shift.card('بستن شیفت');
      await close.getByRole('button', { name: 'شروع شمارش و بستن شیفت' }).click();
      await close.locator('input[data-denomination="2000000"]').fill('999999');
      await close.locator('input[name=sayer]').fill('123456789012345');
      await close.locator('input[data-denomination="10000"]').focus();
      await waitForText(shift.tile('shift-close', 'مبلغ سیستمی'), '۱,۹۹۹,۹۹۹,۹۹۹,۹۹۹,۹۹۸');
      await waitForText(shift.tile('shift-close', 'مبلغ شمارششده'), '۱۲۵,۴۵۶,۷۸۷,۰۱۲,۳۴۵');

      const problems = await page.evaluate<string[]>(
        probeCall(figuresNotWhole, null, ['app-shift-page .grid strong', 'app-shift-page section.shift-close input'], '.grid > div, .count-line'),
      );
      assert.deepEqual(problems, []);
      await page.context().close();
    });
  }
});
