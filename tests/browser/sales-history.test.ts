// The sales history against the stand-in server: sales seeded on the device, the void behind a
// manager's approval pushed by the real sync engine, the partial return (its panel scrolled into
// sight with its refund by method before it is saved), and the list's search and local day under
// the register's own time zone.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { putAll, readAll } from './device-db';
import { startHarness, type Harness } from './harness';
import { FIGURE_PAGE_SCREENS, figuresNotWhole, probeCall } from './sale-fit-probes';
import { approveAsManager, navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());
beforeEach(() => harness.standIn!.reset());

const CASHIER = '1111';
const MANAGER = '5555';

interface Seed {
  id: number;
  shomareDastgah?: string;
  tarikh?: string;
  vaziat?: 'ghatei' | 'movaghat';
  syncStatus?: 'pending' | 'sent';
  /** [kalaId, teadad, mablaghVahed] of each line. */
  lines?: [string, string, string][];
  /** The party, and what of the total it put on the party's account (the rest is cash). */
  customerId?: string;
  nasie?: string;
}

/**
 * A sale as the register stores it; an unsent one gets its pending "faktor" row, as the sale
 * builder writes them together.
 */
async function seedSale(page: Page, seed: Seed): Promise<{ clientUuid: string; lineUuids: string[] }> {
  const clientUuid = randomUUID();
  const tarikh = seed.tarikh ?? new Date().toISOString();
  const vaziat = seed.vaziat ?? 'ghatei';
  const syncStatus = seed.syncStatus ?? 'pending';
  const kalaList = (seed.lines ?? [['101', '1.000', '150000']]).map(([kalaId, teadad, mablaghVahed]) => ({
    clientUuid: randomUUID(), kalaId, teadad, mablaghVahed, takhfif: '0', darsadeMaliat: '0', aslClientUuid: null,
  }));
  const total = kalaList.reduce((sum, l) => sum + (BigInt(l.teadad.replace('.', '')) * BigInt(l.mablaghVahed)) / 1000n, 0n).toString();
  const row = (noe: string, mablagh: string) => ({ noe, mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null });
  const nasie = BigInt(seed.nasie ?? '0');
  const pardakhtList =
    vaziat === 'movaghat' ? [] : nasie > 0n ? [row('nasie', nasie.toString()), row('naghd', (BigInt(total) - nasie).toString())] : [row('naghd', total)];
  const common = {
    clientUuid, shomareDastgah: seed.shomareDastgah ?? 'P1-000001', tarikh, noe: 'forosh', vaziat, aslClientUuid: null, karbarId: '1',
    customerId: seed.customerId ?? null, customerClientUuid: null, mizName: null, takhfif: '0', tozihat: '', shiftClientUuid: null,
  };
  await putAll(page, 'sale', [{
    id: seed.id, ...common, kalaList, pardakhtList, mablaghKolBedoneTakhfif: total, maliat: '0', mablaghKol: total, mojodiManfi: false,
    syncStatus, serverMessage: null, serverId: null, createdAt: tarikh,
  }]);
  if (syncStatus === 'pending') {
    const payload = { ...common, kalaList, pardakhtList, mablaghKolBedoneTakhfif: total, maliat: '0', mablaghKol: total, taeedKonandeKarbarId: null };
    await putAll(page, 'outbox', [{ kind: 'faktor', clientUuid, payload, status: 'pending', message: null, attempts: 0, createdAt: tarikh, updatedAt: tarikh }]);
  }
  return { clientUuid, lineUuids: kalaList.map((l) => l.clientUuid) };
}

interface StoredSale {
  id: number;
  clientUuid: string;
  noe: string;
  vaziat: string;
  syncStatus: string;
  aslClientUuid: string | null;
  batelElat?: string;
  batelTaeedKonandeKarbarId?: string;
  mablaghKol: string;
  kalaList: { teadad: string; aslClientUuid: string | null }[];
}
interface OutboxEntry {
  kind: string;
  clientUuid: string;
  status: string;
  payload: Record<string, unknown>;
}
interface ServerDoc {
  kind: string;
  clientUuid: string;
  payload: Record<string, unknown>;
  batel?: boolean;
}

const sales = (page: Page) => readAll<StoredSale>(page, 'sale');
const rows = (page: Page) => readAll<OutboxEntry>(page, 'outbox');
const saleBy = async (page: Page, clientUuid: string) => (await sales(page)).find((s) => s.clientUuid === clientUuid);

async function serverDocs(kind: string): Promise<ServerDoc[]> {
  const res = await fetch(`${harness.standIn!.url}/admin/docs?kind=${kind}`);
  return (await res.json()) as ServerDoc[];
}

async function setOffline(page: Page, offline: boolean): Promise<void> {
  await page.context().setOffline(offline);
  await page.waitForFunction((off) => navigator.onLine === !off, offline);
}

function detail(page: Page) {
  const root = page.locator('app-sale-detail-page');
  return {
    root,
    action: (name: string) => root.locator('.actions').getByRole('button', { name, exact: true }),
    notes: () => root.locator('.note').allTextContents(),
  };
}

async function openDetail(page: Page, id: number) {
  await navigateInApp(page, `/sales/${id}`);
  const d = detail(page);
  await d.root.locator('.head-row').waitFor();
  return d;
}

/** Whether the element lies wholly inside the window and inside every box around it that clips. */
function inSight(locator: Locator): Promise<boolean> {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    if (box.width < 1 || box.height < 1 || box.top < 0 || box.bottom > innerHeight) return false;
    for (let holder = element.parentElement; holder; holder = holder.parentElement) {
      if (getComputedStyle(holder).overflow === 'visible') continue;
      const clip = holder.getBoundingClientRect();
      if (box.top < clip.top - 0.5 || box.bottom > clip.bottom + 0.5) return false;
    }
    return true;
  });
}

async function startVoid(page: Page, reason: string) {
  const d = detail(page);
  await d.action('ابطال فاکتور').click();
  await d.root.locator('input[name=voidElat]').fill(reason);
  await d.root.getByRole('button', { name: 'ادامه و تأیید مدیر' }).click();
}

describe('sales history', () => {
  it('voids an unsent sale with a manager\'s approval; one push carries the sale before its void and the server voids it', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER);
    await setOffline(page, true);
    const { clientUuid } = await seedSale(page, { id: 41, shomareDastgah: 'P1-000041' });
    const d = await openDetail(page, 41);
    await startVoid(page, 'مشتری منصرف شد');
    await approveAsManager(page, MANAGER);
    await waitForText(d.root.locator('.voided'), 'این فاکتور باطل شده است — دلیل: مشتری منصرف شد');
    assert.deepEqual(await d.root.locator('.actions button').allTextContents(), ['چاپ دوباره']);

    const voided = (await saleBy(page, clientUuid))!;
    assert.equal(voided.vaziat, 'batel');
    assert.equal(voided.batelTaeedKonandeKarbarId, '5');
    const ebtal = (await rows(page)).filter((r) => r.kind === 'ebtal');
    assert.equal(ebtal.length, 1);
    assert.notEqual(ebtal[0].clientUuid, clientUuid);
    assert.equal(ebtal[0].payload['faktorClientUuid'], clientUuid);
    const audit = (await readAll<{ action: string; entityClientUuid: string; taeedKonandeKarbarId: string }>(page, 'auditEvent')).filter((e) => e.action === 'void');
    assert.deepEqual(audit.map((e) => [e.entityClientUuid, e.taeedKonandeKarbarId]), [[clientUuid, '5']]);

    await setOffline(page, false);
    await waitForValue(async () => (await rows(page)).filter((r) => r.status !== 'sent').map((r) => r.kind), []);
    const pushes = harness.standIn!.requests.list('push').map((r) => r.body as { faktors?: { clientUuid: string }[]; ebtalha?: { clientUuid: string }[] });
    const saleAt = pushes.findIndex((b) => b.faktors?.some((f) => f.clientUuid === clientUuid));
    const voidAt = pushes.findIndex((b) => b.ebtalha?.some((e) => e.clientUuid === ebtal[0].clientUuid));
    assert.ok(saleAt >= 0 && saleAt <= voidAt, `the sale went in push ${saleAt}, its void in push ${voidAt}`);
    const onServer = (await serverDocs('faktor')).find((doc) => doc.clientUuid === clientUuid);
    assert.equal(onServer?.batel, true);
  });

  it('a refused approval leaves the sale final and writes nothing', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER);
    const { clientUuid } = await seedSale(page, { id: 42, syncStatus: 'sent' });
    const d = await openDetail(page, 42);
    await startVoid(page, 'اشتباه');
    const dialog = page.locator('app-manager-approval-dialog [role=dialog]');
    await dialog.getByRole('button', { name: 'انصراف (Esc)' }).click();
    await waitForText(d.root.locator('.void-panel .alert'), 'ابطال بدون تأیید مدیر لغو شد.');
    assert.equal((await saleBy(page, clientUuid))?.vaziat, 'ghatei');
    assert.deepEqual((await rows(page)).filter((r) => r.kind === 'ebtal'), []);
    const audit = await readAll<{ action: string }>(page, 'auditEvent');
    assert.deepEqual(audit.filter((e) => e.action === 'void'), []);
  });

  it('a partial return is pushed as a return of the sale, and the sale can no longer be voided', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER);
    const { clientUuid, lineUuids } = await seedSale(page, { id: 43, shomareDastgah: 'P1-000043', lines: [['101', '3.000', '50000'], ['102', '1.000', '20000']] });
    // The seeded sale reaches the server first, as it would have long before a return.
    await setOffline(page, true);
    await setOffline(page, false);
    await waitForValue(async () => (await saleBy(page, clientUuid))?.syncStatus, 'sent');

    const d = await openDetail(page, 43);
    await d.action('برگشت جزئی').click();
    const panel = d.root.locator('.return-panel');
    await panel.locator('.return-pick input').first().check();
    await panel.locator('input.return-qty').first().fill('1');
    await panel.getByRole('button', { name: 'ثبت برگشت' }).click();
    await panel.waitFor({ state: 'detached' });

    assert.match((await d.root.locator('.return-notice').textContent()) ?? '', /ثبت شد · بازپرداخت: ۵۰,۰۰۰ نقد$/);
    assert.equal(await d.action('ابطال فاکتور').isDisabled(), true);
    assert.deepEqual(await d.notes(), ['این فاکتور برگشت دارد و دیگر ابطال نمیشود.']);
    const ret = (await sales(page)).find((s) => s.noe === 'bargasht')!;
    assert.equal(ret.aslClientUuid, clientUuid);
    assert.equal(ret.mablaghKol, '50000');
    assert.deepEqual(ret.kalaList.map((l) => [l.teadad, l.aslClientUuid]), [['1.000', lineUuids[0]]]);
    await waitForValue(async () => (await saleBy(page, ret.clientUuid))?.syncStatus, 'sent');
    const onServer = (await serverDocs('faktor')).find((doc) => doc.clientUuid === ret.clientUuid);
    assert.equal(onServer?.payload['aslClientUuid'], clientUuid);

    await d.action('برگشت جزئی').click();
    await waitForValue(() => panel.locator('.remaining').allTextContents(), ['باقی قابل برگشت: ۲.۰۰۰', 'باقی قابل برگشت: ۱.۰۰۰']);
    await harness.screenshot(page, 'sale-detail-return');
  });

  it('at 1366x768 the return panel opens in sight and shows its refund by method before «ثبت برگشت», the figures the notice then gives', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER, { viewport: { width: 1366, height: 768 } });
    const lines: [string, string, string][] = ['101', '102', '103', '104', '201', '202', '301', '302'].map((id) => [id, '1.000', '10000']);
    lines[0] = ['101', '3.000', '50000'];
    // 150,000 + 7 × 10,000 = 220,000, of which 30,000 on the party's account.
    await seedSale(page, { id: 44, shomareDastgah: 'P1-000044', lines, customerId: '101', nasie: '30000', syncStatus: 'sent' });
    const d = await openDetail(page, 44);
    await d.action('برگشت جزئی').click();
    const panel = d.root.locator('.return-panel');
    const submit = panel.getByRole('button', { name: 'ثبت برگشت' });
    for (const part of [panel.locator('h2'), submit]) await waitForValue(() => inSight(part), true);

    await panel.locator('.return-pick input').first().check();
    await panel.locator('input.return-qty').first().fill('1');
    const preview = panel.locator('.refund-preview');
    await waitForText(preview, 'بازپرداخت: ۳۰,۰۰۰ نسیه + ۲۰,۰۰۰ نقد');
    for (const part of [preview, submit]) assert.equal(await inSight(part), true);
    await panel.locator('select[name=refundMethod]').selectOption('pos');
    await waitForText(preview, 'بازپرداخت: ۳۰,۰۰۰ نسیه + ۲۰,۰۰۰ کارتخوان');
    await panel.locator('select[name=refundMethod]').selectOption('naghd');
    await waitForText(preview, 'بازپرداخت: ۳۰,۰۰۰ نسیه + ۲۰,۰۰۰ نقد');

    await submit.click();
    await panel.waitFor({ state: 'detached' });
    assert.match((await d.root.locator('.return-notice').textContent()) ?? '', /ثبت شد · بازپرداخت: ۳۰,۰۰۰ نسیه \+ ۲۰,۰۰۰ نقد$/);
  });

  it('finds invoices typed in Persian digits, and "today" is the local day of Tehran', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER, { context: { timezoneId: 'Asia/Tehran' } });
    // 08:00 in Tehran on 1404/12/11; local midnight was 20:30 UTC the evening before.
    await page.clock.setFixedTime(new Date('2026-03-02T04:30:00.000Z'));
    await seedSale(page, { id: 51, shomareDastgah: 'P1-000051', tarikh: '2026-03-01T20:31:00.000Z', syncStatus: 'sent' });
    await seedSale(page, { id: 52, shomareDastgah: 'P1-000052', tarikh: '2026-03-01T20:29:00.000Z', syncStatus: 'sent' });
    await seedSale(page, { id: 53, shomareDastgah: 'P1-000153', tarikh: '2026-02-20T10:00:00.000Z', syncStatus: 'sent', vaziat: 'movaghat' });
    await navigateInApp(page, '/sales');
    const list = page.locator('app-sales-list-page');
    const shown = () => list.locator('button.row .number').allTextContents();
    await waitForValue(shown, ['P۱-۰۰۰۰۵۱', 'P۱-۰۰۰۰۵۲', 'P۱-۰۰۰۱۵۳']);
    assert.deepEqual(await list.locator('button.row .row-meta').allTextContents(), ['۱۴۰۴/۱۲/۱۱ ۰۰:۰۱', '۱۴۰۴/۱۲/۱۰ ۲۳:۵۹', '۱۴۰۴/۱۲/۰۱ ۱۳:۳۰']);

    await harness.screenshot(page, 'sales-list');
    await list.locator('input[name=q]').fill('۰۰۵۲');
    await waitForValue(shown, ['P۱-۰۰۰۰۵۲']);
    await list.locator('input[name=q]').fill('p1-000');
    await list.locator('input[name=todayOnly]').check();
    await waitForValue(shown, ['P۱-۰۰۰۰۵۱']);
    await list.locator('input[name=todayOnly]').uncheck();
    await list.locator('input[name=movaghatOnly]').check();
    await waitForValue(shown, ['P۱-۰۰۰۱۵۳']);
    assert.equal((await list.locator('label:has(input[name=movaghatOnly])').textContent())?.trim(), 'فقط موقت (۱)');

    await list.locator('button.row').first().click();
    await page.waitForURL(/\/sales\/53$/);
    await detail(page).root.locator('.head-row').waitFor();
  });
});

describe('long figures on the sale detail page', () => {
  for (const screen of FIGURE_PAGE_SCREENS) {
    it(`at ${screen.width}x${screen.height} the return panel shows a quantity of 99999.999 and a 15-digit refund whole`, async () => {
      const page = await openSignedIn(harness, 'SORM2025DEV1', CASHIER, {
        viewport: { width: screen.width, height: screen.height },
        context: screen.phone ? { hasTouch: true, isMobile: true } : {},
      });
      await seedSale(page, { id: 45, lines: [['101', '99999.999', '1234567890']], syncStatus: 'sent' });
      const d = await openDetail(page, 45);
      await d.action('برگشت جزئی').click();
      const panel = d.root.locator('.return-panel');
      await panel.locator('.return-pick input').first().check();
      await panel.locator('input.return-qty').first().fill('99999.999');
      await waitForValue(async () => /بازپرداخت: [۰-۹,]{19} نقد/.test((await panel.locator('.refund-preview').textContent()) ?? ''), true);

      const problems = await page.evaluate<string[]>(
        probeCall(
          figuresNotWhole,
          null,
          ['app-sale-detail-page :is(.line-detail, .line-amount, .mablagh-kol)', 'app-sale-detail-page .return-panel :is(input.return-qty, .remaining, .refund-preview)'],
          '.line-row, .total-row, .return-row, .return-panel',
        ),
      );
      assert.deepEqual(problems, []);
      await page.context().close();
    });
  }
});
