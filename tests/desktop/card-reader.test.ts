// The card-reader section against the real host: a copy of the host in the profile, with or without
// the fake card bridge beside it. The register is enrolled with the demo code and a cashier signed
// in; the section shows in the settings route.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { bridgeDir, bridgeRequests, setBridgeScenario, startHost, type DesktopHost } from './harness';

const SECTION = 'app-card-reader-settings';
const TERMINAL = `${SECTION} .terminal[data-terminal="pos-1"]`;
const ENTER = '\uE007';

async function enrolAndSignIn(host: DesktopHost, standIn: StandIn): Promise<void> {
  await host.waitFor(`return location.pathname === '/activation' && !!document.querySelector('form.activation')`, 30_000);
  await host.type('input[name=serverUrl]', `${standIn.url}/`, { clear: true });
  await host.type('input[name=code]', 'SORM2025DEV1');
  await host.click('button[type=submit]');
  await host.waitFor(`return location.pathname === '/login'`, 60_000);
  await signIn(host);
}

/** Signs the cashier in: picks her from the list unless she is already the one shown. */
async function signIn(host: DesktopHost): Promise<void> {
  await host.waitFor(`
    if (document.querySelector('input[name=pin]')) return true;
    const pick = [...document.querySelectorAll('.operators .operator')].find((b) => b.textContent.includes('سارا صندوقدار'));
    pick?.click();
    return false;`, 30_000);
  await host.type('input[name=pin]', `1111${ENTER}`);
  await host.waitFor(`return !location.pathname.endsWith('/login') && !!document.querySelector('a[href="/settings"]')`, 30_000);
}

async function openSettings(host: DesktopHost): Promise<void> {
  await host.run(`document.querySelector('a[href="/settings"]').click()`);
  await host.waitFor(`return !!document.querySelector(${JSON.stringify(TERMINAL)})`, 20_000);
}

const note = (host: DesktopHost) =>
  host.run<string | null>(`return document.querySelector(${JSON.stringify(`${TERMINAL} .note`)})?.textContent.trim() ?? null`);

/** Waits for the terminal's note to start so; fails naming the note it last showed. */
async function noteStartsWith(host: DesktopHost, start: string, timeoutMs = 30_000): Promise<string> {
  try {
    return await host.waitFor<string>(
      `const text = document.querySelector(${JSON.stringify(`${TERMINAL} .note`)})?.textContent.trim() ?? '';
       return text.startsWith(${JSON.stringify(start)}) ? text : null;`,
      timeoutMs,
    );
  } catch (e) {
    throw new Error(`the note never started with «${start}»; it read ${JSON.stringify(await note(host).catch(() => null))}`, { cause: e });
  }
}

/**
 * Presses a button of the card-reader section through the page. The sections above it fill in
 * as their answers come (the printers, the driver, the update check), and a pointer click aimed
 * before such a change lands beside the button.
 */
async function press(host: DesktopHost, selector: string): Promise<void> {
  await host.waitFor(`const button = document.querySelector(${JSON.stringify(selector)});
    if (!button || button.disabled) return false;
    button.click();
    return true;`);
}

/** Card attempts as the page stored them, newest first. */
function cardTxns(host: DesktopHost) {
  return host.run<Array<Record<string, string | null>>>(`
    const db = await new Promise((ok, fail) => {
      const open = indexedDB.open('rilan-pos-db');
      open.onsuccess = () => ok(open.result);
      open.onerror = () => fail(open.error);
    });
    const all = db.transaction('cardTxn', 'readonly').objectStore('cardTxn').getAll();
    await new Promise((ok) => (all.onsuccess = ok));
    db.close();
    return all.result.reverse();`);
}

describe('card-reader section without a bridge program', () => {
  let standIn: StandIn;
  let host: DesktopHost;

  before(async () => {
    standIn = await startStandIn();
    host = await startHost({ hostCopy: {} });
  });
  after(async () => {
    await host?.stop();
    await standIn?.stop();
  });

  test('the missing-program alert shows when no pos-bridge folder lies beside the host', async () => {
    await enrolAndSignIn(host, standIn);
    await openSettings(host);
    const alert = await host.waitFor<string>(`return document.querySelector('${SECTION} .helper-missing')?.textContent.trim()`);
    assert.equal(alert, 'برنامهٔ اتصال کارتخوان کنار برنامه پیدا نشد؛ نسخهٔ تازهٔ برنامه را نصب کنید.');
  });
});

const bridgePid = (host: DesktopHost): number | null => {
  const file = join(bridgeDir(host.profile), 'bridge.pid');
  return existsSync(file) ? Number(readFileSync(file, 'utf8')) : null;
};

describe('card-reader section with the fake bridge', () => {
  let standIn: StandIn;
  let host: DesktopHost;
  /** The bridge left sleeping when the host was killed. */
  let orphan: number | null = null;

  before(async () => {
    standIn = await startStandIn();
    host = await startHost({ hostCopy: { bridge: { sale: 'approved', probe: 'approved' } } });
    await enrolAndSignIn(host, standIn);
    await openSettings(host);
    await host.run(`
      const select = document.querySelector(${JSON.stringify(`${TERMINAL} select.provider`)});
      select.value = '6';
      select.dispatchEvent(new Event('change', { bubbles: true }));`);
    await host.waitFor(`return document.querySelector(${JSON.stringify(`${TERMINAL} .ip`)})?.value === '127.0.0.1'`);
    await press(host, `${TERMINAL} .save`);
    await noteStartsWith(host, 'ذخیره شد.');
  });
  after(async () => {
    // The bridge the killed host left sleeping is ended by its recorded id, if it still runs.
    if (orphan && existsSync(`/proc/${orphan}/cmdline`) && readFileSync(`/proc/${orphan}/cmdline`, 'utf8').includes('SormelinPosBridge')) {
      process.kill(orphan, 'SIGKILL');
    }
    await host?.stop();
    await standIn?.stop();
  });

  test('a simulator test charge sends exactly its request, is approved and stays out of the history', async () => {
    assert.equal(await host.run(`return !!document.querySelector('${SECTION} .helper-missing')`), false);
    await press(host, `${TERMINAL} .test`);
    const shown = await noteStartsWith(host, 'موفق ✓ ترمینال');
    assert.match(shown, /^موفق ✓ ترمینال FAKE-T1 · مرجع REF\d+ · پیگیری TR\d+ — با رسید کارتخوان مقایسه کنید\.$/);

    const sales = bridgeRequests(host.profile).filter((line) => !line.includes('"probe"'));
    assert.equal(sales.length, 1);
    const expected =
      '{"command":"sale","request":{"amount":10000,"description":"صندوق ۱","orderId":"ORDER"},' +
      '"settings":{"comNumber":0,"ip":"127.0.0.1","kind":"lan","port":18500,"provider":6,"serialPort":null,' +
      '"simulatorScenario":"SuccessfulPayment","timeoutMs":120000}}';
    const [before, afterId] = expected.split('ORDER');
    assert.ok(sales[0]!.startsWith(before!) && sales[0]!.endsWith(afterId!), sales[0]);
    assert.match(sales[0]!.slice(before!.length, sales[0]!.length - afterId!.length), /^[0-9a-f]{20}$/);

    await host.waitFor(`return !document.querySelector(${JSON.stringify(`${TERMINAL} .test`)}).disabled`);
    assert.equal(await host.run(`return document.querySelectorAll('${SECTION} .recent-line').length`), 0);
    const [txn] = await cardTxns(host);
    assert.deepEqual([txn!['status'], txn!['saleClientUuid']], ['used', 'test']);
  });

  test('a banner and no reply is uncertain; the review box lists it and "کسر شده" settles it with the typed reference', async () => {
    setBridgeScenario(host.profile, { sale: 'bannerThenExit', probe: 'approved' });
    await press(host, `${TERMINAL} .test`);
    const shown = await noteStartsWith(host, 'نتیجه نامشخص:');
    assert.equal(
      shown,
      'نتیجه نامشخص: پاسخ کارتخوان دریافت نشد (پاسخ نامعتبر از برنامهٔ کارتخوان)؛ پیش از هر تلاش دوباره، آخرین تراکنش را روی خود کارتخوان بررسی کنید. — در فهرست «پرداختهای نیازمند بررسی» تکلیفش را روشن کنید.',
    );
    const line = await host.waitFor<string>(`return document.querySelector('${SECTION} .review .open-txn p')?.textContent`);
    assert.match(line, /^۱۰,۰۰۰ ریال، کارتخوان ملت ۱، .+ — نامشخص: پاسخ کارتخوان دریافت نشد/);

    await host.type(`${SECTION} .review .open-txn input`, '778899');
    await press(host, `${SECTION} .review .open-txn .paid`);
    // Paid and taken by nothing, the test charge is listed at once, to refund.
    await host.waitFor(`return !document.querySelector('${SECTION} .review .open-txn')
      && /\\(مرجع 778899\\)\\.$/.test(document.querySelector('${SECTION} .review .unused-paid p')?.textContent ?? '')`);
    const [txn] = await cardTxns(host);
    assert.deepEqual([txn!['status'], txn!['referenceNumber']], ['resolvedPaid', '778899']);
  });

  test('a host killed while the bridge waits leaves the charge listed as uncertain after the restart', async () => {
    setBridgeScenario(host.profile, { sale: 'sleepThenApproved', sleepMs: 60_000, probe: 'approved' });
    const earlier = bridgePid(host);
    await press(host, `${TERMINAL} .test`);
    await noteStartsWith(host, 'مبلغ به کارتخوان فرستاده شد');
    await waitUntil(() => bridgePid(host) !== earlier);
    orphan = bridgePid(host);
    const [pending] = await cardTxns(host);
    assert.equal(pending!['status'], 'pending');

    for (const pid of host.hostPids()) process.kill(pid, 'SIGKILL');
    await host.restart();
    await host.waitFor(`return location.pathname === '/login'`, 30_000);
    await signIn(host);
    await openSettings(host);
    const line = await host.waitFor<string>(`return document.querySelector('${SECTION} .review .open-txn p')?.textContent`);
    assert.match(line, / — نامشخص: برنامه هنگام پرداخت بسته شد؛ نتیجه را روی کارتخوان بررسی کنید\.$/);
    assert.equal(await note(host), null);
  });
});

async function waitUntil(check: () => boolean, timeoutMs = 20_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 100));
  }
}
