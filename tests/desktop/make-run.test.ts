// What `make run` puts together, through the real host: the stand-in card bridge its build places
// beside the register, a second `make run` (tools/run.sh) while the register runs, and a fresh
// demo's first card sale made by the steps the README gives.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { repoRoot, startHost, type DesktopHost } from './harness';
import { KEY, Register, rowsScript } from './shop-day/register';
import { enrolAndSignInCashier } from './sign-in-steps';

/** Runs tools/run.sh to its end with the host's display, bus and folders. */
function runScript(host: DesktopHost, env: Record<string, string>): Promise<{ code: number | null; stdout: string; stderr: string }> {
  const own: NodeJS.ProcessEnv = { ...host.env, ...env };
  delete own['SORMELIN_TEST_AUTOMATION'];
  const child = spawn('bash', [join(repoRoot, 'tools/run.sh')], { env: own, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  return new Promise((ok) => child.once('close', (code) => ok({ code, stdout, stderr })));
}

function placeStandInBridge(): void {
  const placed = spawnSync('make', ['--no-print-directory', 'stand-in-bridge'], { cwd: repoRoot, encoding: 'utf8' });
  assert.equal(placed.status, 0, placed.stderr);
}

describe('make run', () => {
  let host: DesktopHost;
  const shopDir = mkdtempSync(join(tmpdir(), 'make-run-shop-'));

  before(async () => {
    placeStandInBridge();
    host = await startHost();
  });
  after(async () => {
    await host?.stop();
    rmSync(shopDir, { recursive: true, force: true });
  });

  test('the stand-in bridge it places beside the register answers a probe and approves a 10,000 rial sale', async () => {
    assert.ok(existsSync(join(repoRoot, 'build/host/main/pos-bridge/SormelinPosBridge')));
    assert.deepEqual(await host.invoke('card_reader_probe', {}), { ok: true, value: { outcome: 'approved' } });

    const payload = {
      settings: {
        provider: 6,
        kind: 'lan',
        ip: '127.0.0.1',
        port: 18500,
        serialPort: null,
        comNumber: 0,
        timeoutMs: 120_000,
        simulatorScenario: 'SuccessfulPayment',
      },
      request: { amount: 10_000, orderId: '0123456789abcdef0123', description: 'صندوق ۱' },
    };
    const sale = await host.invoke('card_reader_sale', { payload });
    assert.equal(sale.ok, true, JSON.stringify(sale));
    const reply = (sale as { value: Record<string, string> }).value;
    assert.equal(reply['outcome'], 'approved', JSON.stringify(reply));
    assert.equal(reply['paidAmount'], '10000');
    assert.match(reply['referenceNumber']!, /^\d{12}$/);
    assert.match(reply['traceNumber']!, /^\d{6}$/);
    assert.ok(reply['terminalId']);
  });

  test('a second run while the register runs hands over to it without starting a stand-in server', async () => {
    const state = join(shopDir, 'demo-shop.json');
    const second = await runScript(host, { STAND_IN_STATE: state, STAND_IN_PORT: '0' });
    assert.equal(second.code, 0, second.stderr);
    assert.match(second.stdout, /running already/);
    assert.doesNotMatch(second.stdout, /Stand-in server listening/);
    assert.deepEqual(readdirSync(shopDir), [], 'a stand-in server started on the demo shop');
    assert.equal(await host.run('return document.location.origin'), 'app://localhost');
  });
});

/**
 * The README's one line on charging through the stand-in: the names it quotes, in its order (the
 * shell's menu, its settings link, the section, the terminal's select, the terminal, the provider,
 * the button and the terminal of the sale's card row), and the address it says the provider fills in.
 */
function readmeCardSteps() {
  const line = readFileSync(join(repoRoot, 'README.md'), 'utf8')
    .split('\n')
    .find((text) => text.includes('«اتصال کارتخوان»'));
  assert.ok(line, 'the README says nothing of connecting a card terminal');
  const names = [...line.matchAll(/«([^»]+)»/g)].map((m) => m[1]!);
  assert.equal(names.length, 8, line);
  const [menu, link, section, select, terminal, provider, button, saleTerminal] = names as [string, string, string, string, string, string, string, string];
  const address = /(\d+\.\d+\.\d+\.\d+), port (\d+)/.exec(line);
  assert.ok(address, line);
  return { menu, link, section, select, terminal, provider, button, saleTerminal, ip: address[1]!, port: address[2]! };
}

const PANEL = 'app-payment-panel';

/** Marks the first element matching the selector whose text is `name`, for a real click on it. */
async function markByText(r: Register, selector: string, name: string): Promise<string> {
  const mark = `readme-${Math.random().toString(36).slice(2)}`;
  await r.waitFor(
    `«${name}» among ${selector}`,
    `const [selector, name, mark] = args;
     const found = [...document.querySelectorAll(selector)].find((el) => el.textContent.replace(/\s+/g, ' ').trim() === name);
     found?.setAttribute('data-readme', mark);
     return !!found;`,
    selector,
    name,
    mark,
  );
  return `[data-readme="${mark}"]`;
}

/** Chooses the option of a select by its text, as the select's change does (WebDriver reaches no closed select). */
async function chooseOption(r: Register, select: string, text: string): Promise<void> {
  await r.waitFor(
    `the option «${text}» of ${select}`,
    `const [selector, text] = args;
     const select = document.querySelector(selector);
     const option = select && [...select.options].find((o) => o.textContent.trim() === text);
     if (!option) return false;
     select.value = option.value;
     select.dispatchEvent(new Event('change', { bubbles: true }));
     return true;`,
    select,
    text,
  );
}

describe("a fresh demo's first card sale, by the README's steps", () => {
  let standIn: StandIn;
  let host: DesktopHost;
  const logDir = mkdtempSync(join(tmpdir(), 'make-run-bridge-'));
  const bridgeLog = join(logDir, 'requests.log');

  before(async () => {
    placeStandInBridge();
    standIn = await startStandIn();
    host = await startHost({ env: { STAND_IN_BRIDGE_LOG: bridgeLog } });
  });
  after(async () => {
    await host?.stop();
    await standIn?.stop();
    rmSync(logDir, { recursive: true, force: true });
  });

  test('charges the stand-in bridge once, and the sale keeps what it approved', async () => {
    const steps = readmeCardSteps();
    const r = new Register(host);
    await enrolAndSignInCashier(host, standIn.url);
    await r.waitFor('the sale page', `return location.pathname === '/sale' && !document.querySelector('app-loading-overlay')`);

    await r.open('/shift', 'app-shift-page input[name=mojodiAvalie]');
    await r.fill('app-shift-page input[name=mojodiAvalie]', '0');
    await r.press('app-shift-page button', 'باز کردن شیفت');
    await r.waitFor('the open shift', `return !!document.querySelector('app-shift-page section.shift-open')`);

    // The settings, as the README says: the menu, its link, the section, the terminal's card.
    await r.click(await markByText(r, 'app-shell summary', steps.menu));
    await r.click(await markByText(r, 'app-shell a', steps.link));
    const section = await markByText(r, 'section h2', steps.section);
    const card = await r.waitFor<string>(
      `the terminal «${steps.terminal}»`,
      `const card = [...document.querySelector(args[0]).closest('section').querySelectorAll('.terminal')]
         .find((el) => el.querySelector('h3')?.textContent.trim() === args[1]);
       return card ? '.terminal[data-terminal="' + card.dataset.terminal + '"]' : null;`,
      section,
      steps.terminal,
    );
    const select = `${card} select[aria-label="${steps.select} ${steps.terminal}"]`;
    await chooseOption(r, select, steps.provider);
    await r.waitFor(
      `the address ${steps.ip}, port ${steps.port}`,
      `return document.querySelector(args[0] + ' .ip')?.value === args[1] && document.querySelector(args[0] + ' .port')?.value === args[2]`,
      card,
      steps.ip,
      steps.port,
    );
    await r.click(await markByText(r, `${card} button`, steps.button));
    await r.waitText(`${card} .note`, /^ذخیره شد\./);

    // A sale of one bottle of water, paid by card on the README's terminal.
    await r.open('/sale', 'app-sale-page app-product-typeahead input[type=search]');
    await r.click('app-sale-page app-product-typeahead input[type=search]');
    await r.scan('6260100000011');
    await r.waitFor('the water in the cart', `return document.querySelectorAll('app-sale-page tr.line-row').length === 1`);
    await r.click(`${PANEL} .chip[data-method=pos]`);
    await chooseOption(r, `${PANEL} .pay-row[data-row=pos] select.terminal`, steps.saleTerminal);
    await r.keys(KEY.f12);
    const [sale] = await r.waitFor<Array<Record<string, any>>>(
      'the card sale to be stored',
      `const all = await (${rowsScript})('sale'); return all.length === 1 ? all : null;`,
    );

    const charges = existsSync(bridgeLog)
      ? readFileSync(bridgeLog, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line)).filter((req) => req.command === 'sale')
      : [];
    assert.equal(charges.length, 1, `the stand-in bridge was asked for ${charges.length} charges`);
    const cardRow = sale!['pardakhtList'].find((p: { noe: string }) => p.noe === 'pos');
    assert.ok(cardRow, JSON.stringify(sale!['pardakhtList']));
    assert.equal(String(charges[0].request.amount), cardRow.mablagh);
    assert.equal(charges[0].settings.provider, 6);
    const txns = await r.rows('cardTxn');
    assert.deepEqual(
      txns.map((t) => [t['status'], t['terminalId'], t['saleClientUuid']]),
      [['used', 'STAND-IN', sale!['clientUuid']]],
    );
  });
});
