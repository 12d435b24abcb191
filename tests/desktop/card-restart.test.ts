// A card charge outlives the page that asked for it, in the real host with the fake card bridge
// holding its answer until the test lets it go: the page is reloaded, or its web process killed,
// while the terminal waits; the page that starts again waits for the same charge and takes the
// terminal's answer, so the cart is charged once and sold once, with no uncertain question. Back
// while the terminal waits keeps the page and its overlay, and the approval sells the cart. An
// approval that comes after an operator said "not paid" stays listed, paid and unused, with its
// reference.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { bridgeRequests, releaseBridge, setBridgeScenario, waitUntil } from './harness';
import { cardRegisters, witnessed } from './shop-day/card-steps';
import type { Day } from './shop-day/day';
import { saleReady } from './shop-day/opening';
import { KEY, rowsScript } from './shop-day/register';
import { choose, faDigits, scan } from './shop-day/sales';

/** A 300,000 item, not taxed. */
const HERBS = '10003';
const OVERLAY_TITLE = 'app-card-overlay [role=dialog] h2';
const SETTINGS = 'app-card-reader-settings';
const TERMINAL = `${SETTINGS} .terminal[data-terminal="pos-1"]`;

interface StoredSale {
  clientUuid: string;
  shomareDastgah: string;
  pardakhtList: { noe: string; mablagh: string; codeRahgiri: string | null; cardTxnClientUuid?: string }[];
}

interface StoredTxn {
  clientUuid: string;
  status: string;
  referenceNumber: string | null;
  saleClientUuid: string | null;
  message: string | null;
}

const saleRequests = (day: Day) => bridgeRequests(day.host.profile).filter((line) => line.includes('"command":"sale"'));

/**
 * From now on the page notes every time the card overlay asks whether the card was charged; the
 * note lives in the page, so it is installed again on every page that starts.
 */
async function watchForTheQuestion(day: Day): Promise<void> {
  await day.host.run(`
    if (window.__askedUncertain !== undefined) return;
    window.__askedUncertain = 0;
    const look = () => { if (document.querySelector('app-card-overlay [data-phase=uncertain]')) window.__askedUncertain++; };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true });
    look();`);
}

const timesAsked = (day: Day) => day.host.run<number>('return window.__askedUncertain ?? 0');

/** The cashier signs in again on the page that started afresh. */
async function signInAgain(day: Day): Promise<void> {
  const { register: r } = day;
  await r.waitLonger(60_000, 'the sign-in after the page started again',
    `return location.pathname === '/login' && !!document.querySelector('input[name=pin]')`);
  await r.fill('app-operator-login-page input[name=pin]', `1111${KEY.enter}`);
}

/** The web process of the window `main`. */
function webProcessOf(day: Day): number {
  const found = day.host.childProcesses('WebKitWebProcess');
  assert.equal(found.length, 1, `web processes of the host: ${found.join(' ')}`);
  return found[0]!;
}

/** F12 on a 300,000 cart paid by card; gives once the terminal has the request and holds it. */
async function chargeHeldByTheTerminal(day: Day): Promise<void> {
  const { register: r } = day;
  await r.open('/sale', 'app-sale-page');
  await saleReady(day);
  await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
  setBridgeScenario(day.host.profile, { sale: 'holdThenApproved', probe: 'approved' });
  await choose(day, 'pos');
  await r.keys(KEY.f12);
  await r.waitText(OVERLAY_TITLE, 'کارت را روی کارتخوان بکشید');
  await waitUntil('the terminal to take the request', 30_000, () => saleRequests(day).length === 1);
}

/**
 * The page that started again shows the held charge approved; the next F12 sells the cart with it.
 * A page that does not leaves itself under test-results/`evidence`.
 */
async function soldWithTheHeldCharge(day: Day, evidence: string): Promise<void> {
  const { register: r } = day;
  const shown = await r.waitLonger<string>(60_000, 'the approved charge on the sale page',
    `const box = document.querySelector('app-card-overlay [data-phase=paid]');
     return box && location.pathname === '/sale' ? box.innerText.replace(/\\s+/g, ' ').trim() : null;`);
  const [txn] = await r.rows<StoredTxn>('cardTxn');
  assert.equal(txn!.status, 'approved');
  assert.match(shown, new RegExp(`مبلغ ۳۰۰,۰۰۰ ریال با کارتخوان «.+» پرداخت شد \\(مرجع ${txn!.referenceNumber}\\)`));
  const sale = await witnessed(day, `card-restart/${evidence}`, async () => {
    await r.keys(KEY.escape);
    await r.gone('app-card-overlay [role=dialog]');
    await saleReady(day);
    await choose(day, 'pos');
    await r.keys(KEY.f12);
    return r.waitLonger<StoredSale>(60_000, 'the card sale to be stored',
      `const all = await (${rowsScript})('sale'); return all[0] ?? null;`);
  });
  await day.receiptOut(`sale ${faDigits(sale.shomareDastgah)}`);

  assert.equal(saleRequests(day).length, 1, 'the cart was charged again');
  assert.equal((await r.rows('sale')).length, 1);
  assert.deepEqual(sale.pardakhtList.map((p) => [p.noe, p.mablagh, p.codeRahgiri, p.cardTxnClientUuid]), [
    ['pos', '300000', txn!.referenceNumber, txn!.clientUuid],
  ]);
  await r.waitFor('the charge marked as used by the sale',
    `const [txn] = await (${rowsScript})('cardTxn'); return txn.status === 'used' && txn.saleClientUuid === args[0];`, sale.clientUuid);
  assert.equal((await r.rows('cardTxn')).length, 1);
  assert.equal(await timesAsked(day), 0, 'the uncertain question was asked');
}

describe('a card charge outlives the page that asked for it, in the desktop host', () => {
  // A test that failed leaves its register: the held terminal answers, so its host can end.
  const { withShift } = cardRegisters((day) => releaseBridge(day.host.profile));

  it('a reload while the terminal waits: the page waits for the same charge, and its approval sells the cart once', async () => {
    const day = await withShift();
    await chargeHeldByTheTerminal(day);

    await day.host.execute('setTimeout(() => location.reload(), 0); return true;');
    await signInAgain(day);
    await day.register.waitText(OVERLAY_TITLE, 'کارت را روی کارتخوان بکشید');
    await watchForTheQuestion(day);
    assert.equal((await day.register.rows<StoredTxn>('cardTxn'))[0]!.status, 'pending');

    releaseBridge(day.host.profile);
    await soldWithTheHeldCharge(day, 'reload');
  });

  it('a web process killed while the terminal waits: the page that starts again takes the answer the host kept', async () => {
    const day = await withShift();
    await chargeHeldByTheTerminal(day);

    // The page is held still while the terminal answers and its bridge ends, so the answer reaches
    // only the host; then the page dies without having taken it.
    const web = webProcessOf(day);
    assert.equal(day.host.childProcesses('PosBridge').length, 1, 'the bridge runs the sale');
    process.kill(web, 'SIGSTOP');
    releaseBridge(day.host.profile);
    await waitUntil('the bridge to give the host its answer and end', 30_000, () => day.host.childProcesses('PosBridge').length === 0);
    process.kill(web, 'SIGKILL');
    await day.host.reattach();
    await signInAgain(day);
    await watchForTheQuestion(day);
    await soldWithTheHeldCharge(day, 'web-process-killed');
  });

  it('Back while the terminal waits keeps the sale page and its overlay, and the approval sells the cart once', async () => {
    const day = await withShift();
    const { register: r } = day;
    await chargeHeldByTheTerminal(day);

    // Back is taken at once: the overlay, which cannot close while the terminal works, takes a new
    // place on the back stack, and the page stays where it is.
    const before = await day.host.run<unknown>('return history.state?.posOverlay ?? null');
    await day.host.execute('history.back(); return true;');
    await r.waitFor('Back to be taken by the card overlay',
      `const mark = history.state?.posOverlay; return typeof mark === 'number' && mark !== args[0];`, before);
    assert.equal(await day.host.run<string>('return location.pathname'), '/sale');
    await r.waitText(OVERLAY_TITLE, 'کارت را روی کارتخوان بکشید');

    releaseBridge(day.host.profile);
    const sale = await r.waitLonger<StoredSale>(60_000, 'the card sale to be stored',
      `const all = await (${rowsScript})('sale'); return all[0] ?? null;`);
    await day.receiptOut(`sale ${faDigits(sale.shomareDastgah)}`);
    assert.equal(await day.host.run<string>('return location.pathname'), '/sale');
    assert.equal(saleRequests(day).length, 1);
    assert.deepEqual(sale.pardakhtList.map((p) => [p.noe, p.mablagh]), [['pos', '300000']]);
  });

  it('"not paid" given in the review list before the terminal approves: the approval is listed, paid and unused, with its reference', async () => {
    const day = await withShift();
    const { register: r } = day;
    setBridgeScenario(day.host.profile, { sale: 'holdThenApproved', probe: 'approved' });
    await r.open('/settings', TERMINAL);
    await r.click(`${TERMINAL} .test`);
    await waitUntil('the terminal to take the test charge', 30_000, () => saleRequests(day).length === 1);

    // While the terminal waits, the operator says in the review list that nothing was taken.
    await r.waitText(`${SETTINGS} .review .open-txn p`, /— در جریان$/);
    await r.press(`${SETTINGS} .review .open-txn button`, 'کسر نشده');
    await r.gone(`${SETTINGS} .review`);
    assert.equal((await r.rows<StoredTxn>('cardTxn'))[0]!.status, 'resolvedNotPaid');

    releaseBridge(day.host.profile);
    const line = await r.waitText(`${SETTINGS} .review .unused-paid p`, /— از کارت کسر شده ولی فاکتوری با آن ثبت نشده \(مرجع REF\d+\)\.$/, 60_000);
    const [txn] = await r.rows<StoredTxn>('cardTxn');
    assert.equal(txn!.status, 'approved');
    assert.equal(txn!.saleClientUuid, null);
    assert.ok(txn!.referenceNumber && line.includes(`(مرجع ${txn!.referenceNumber})`), line);
    assert.equal(saleRequests(day).length, 1);
  });
});
