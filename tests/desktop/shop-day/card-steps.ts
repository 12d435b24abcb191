// What the card tests do at the register besides a day's sales: a register of the test's own on
// the sale page, F12 on a card cart until its sale is in (or until its sale could not be stored),
// a write of the page's store that fails once as a full disk fails it, and what the fake bridge
// was asked to charge.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before } from 'node:test';

import { startStandIn, type StandIn } from '../../../tools/stand-in/server';
import { bridgeRequests, DesktopHost, repoRoot } from '../harness';
import { SocketPrinter, startReceiptQueue, type PrivateCups } from '../private-cups';
import { Day } from './day';
import { enrolAndSignIn, openShift, saleReady, setUpCardReader } from './opening';
import { KEY, rowsScript } from './register';
import { consoleLines } from './ledger';
import { choose, faDigits } from './sales';

export interface StoredSale {
  clientUuid: string;
  shomareDastgah: string;
  pardakhtList: { noe: string; mablagh: string; codeRahgiri: string | null; cardTxnClientUuid?: string }[];
  kalaList: { kalaId: string }[];
}

/** The sale requests the fake bridge read, in order. */
export const saleRequests = (day: Day) => bridgeRequests(day.host.profile).filter((line) => line.includes('"command":"sale"'));

/**
 * F12 on a cart paid by card; waits until a sale more than `before` is stored, and for its receipt.
 * `meanwhile` is page code run on every look while waiting; it throws when the page went wrong.
 * `pay` sets the payment up first: one card row of the whole amount on the first terminal.
 */
export async function paidByCard(day: Day, before: number, meanwhile = '', pay = () => choose(day, 'pos')): Promise<StoredSale> {
  await pay();
  await day.register.keys(KEY.f12);
  let failed: unknown = null;
  const sale = await day.register.waitLonger<StoredSale>(
    150_000,
    'the card sale to be stored',
    `try { ${meanwhile} } catch (e) { return { failed: String(e) }; }
     const all = await (${rowsScript})('sale'); return all.length > args[0] ? all[all.length - 1] : null;`,
    before,
  );
  if ('failed' in sale) failed = (sale as { failed: string }).failed;
  assert.equal(failed, null);
  await day.receiptOut(`sale ${faDigits(sale.shomareDastgah)}`);
  return sale;
}

/** What the cashier sees when a wait ran out: the alerts, the open dialogs and the card overlay, the focus and the card log. */
const PAGE_STATE = `
  const shown = (el) => el.innerText.replace(/\\s+/g, ' ').trim();
  const seen = (selector) => [...document.querySelectorAll(selector)].map(shown).filter((t) => t !== '');
  const focus = document.activeElement;
  return JSON.stringify({
    path: location.pathname,
    alerts: seen('[role=alert]'),
    dialogs: seen('[role=dialog], [aria-modal=true]'),
    cardPhase: document.querySelector('app-card-overlay [data-phase]')?.getAttribute('data-phase') ?? null,
    loading: !!document.querySelector('app-loading-overlay'),
    focus: focus ? focus.tagName.toLowerCase() + (focus.id ? '#' + focus.id : '') + (focus.className ? '.' + String(focus.className).trim().replace(/\\s+/g, '.') : '') : null,
    cardTxn: (await (${rowsScript})('cardTxn')).map((t) => t.status + (t.saleClientUuid ? ' used' : '')),
    sales: (await (${rowsScript})('sale')).length,
  }, null, 1);`;

/**
 * Runs `body`; when it fails the page is left as evidence under test-results/`name` (a screenshot,
 * the web view's console and the host's output), and the failure says what the page showed then.
 */
export async function witnessed<T>(day: Day, name: string, body: () => Promise<T>): Promise<T> {
  try {
    return await body();
  } catch (error) {
    const dir = join(repoRoot, 'test-results', name);
    mkdirSync(dir, { recursive: true });
    await day.host.screenshot(join(dir, 'page.png')).catch(() => undefined);
    writeFileSync(join(dir, 'console.txt'), consoleLines(day));
    writeFileSync(join(dir, 'host.txt'), day.host.log());
    const state = await day.host.run<string>(PAGE_STATE).catch((e) => `(the page could not be read: ${String(e)})`);
    const sent = saleRequests(day).length;
    const message = error instanceof Error ? error.message : String(error);
    throw new Error(`${message}\nthe page then (see ${dir}); sale requests sent to the terminal: ${sent}\n${state}`, { cause: error });
  }
}

/** The next write of the named store that `when` (page code on `value`) picks fails once, as a full disk fails it. */
export function failNextWrite(day: Day, store: string, when = 'true'): Promise<unknown> {
  return day.host.run(`
    const write = { add: IDBObjectStore.prototype.add, put: IDBObjectStore.prototype.put };
    for (const name of ['add', 'put']) {
      IDBObjectStore.prototype[name] = function (value, ...rest) {
        if (this.name !== args[0] || !(${when})) return write[name].call(this, value, ...rest);
        Object.assign(IDBObjectStore.prototype, write);
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }`, store);
}

/** A card attempt as the register stores it. */
export interface StoredTxn {
  clientUuid: string;
  status: string;
  referenceNumber: string | null;
  saleClientUuid: string | null;
}

export const SAVE_FAILED = 'ثبت فروش ناموفق بود؛ سبد حفظ شده است. دوباره تلاش کنید.';

/**
 * F12 on the cart by card on the first terminal, which approves, and the sale cannot be stored:
 * the cart carries the charge. Gives the charge.
 */
export async function chargedNotStored(day: Day): Promise<StoredTxn> {
  const { register: r } = day;
  await failNextWrite(day, 'sale');
  await choose(day, 'pos');
  await r.keys(KEY.f12);
  await r.waitText('app-sale-page .sale-alert', SAVE_FAILED, 60_000);
  const [charged] = await r.rows<StoredTxn>('cardTxn');
  assert.equal(charged!.status, 'approved');
  return charged!;
}

/** The registers of a suite of card tests (see `cardRegisters`). */
export interface CardRegisters {
  /** Enrolled afresh, signed in, its first terminal connected. */
  enrolled(): Promise<Day>;
  /** The same, with its shift open. */
  withShift(): Promise<Day>;
  /** The same, on the sale page ready for a scan. */
  onTheSalePage(): Promise<Day>;
}

/**
 * The suite's registers, one a test: a stand-in server and a private receipt queue for the whole
 * suite, and a register of the test's own on each call. Called inside `describe`; each register
 * is stopped after its test, a failed one's too (`beforeStop` first), and the receipts it printed
 * are counted in for the next.
 */
export function cardRegisters(beforeStop: (day: Day) => void = () => undefined): CardRegisters {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let day: Day | undefined;
  const printer = new SocketPrinter();
  const printedBefore: string[] = [];

  before(async () => {
    cups = await startReceiptQueue(printer);
    standIn = await startStandIn();
  });
  afterEach(async () => {
    if (!day) return;
    beforeStop(day);
    printedBefore.splice(0, printedBefore.length, ...day.printed);
    await day.host.stop();
    day = undefined;
  });
  after(async () => {
    await standIn?.stop();
    cups?.stop();
    await printer.stop();
  });

  const registers: CardRegisters = {
    async enrolled() {
      standIn.reset();
      const host = await DesktopHost.start({ env: { CUPS_SERVER: cups!.server }, hostCopy: { bridge: { sale: 'approved', probe: 'approved' } } });
      day = new Day(host, standIn, printer);
      day.printed.push(...printedBefore);
      await enrolAndSignIn(day);
      await setUpCardReader(day);
      return day;
    },
    async withShift() {
      const started = await registers.enrolled();
      await openShift(started);
      return started;
    },
    async onTheSalePage() {
      const started = await registers.withShift();
      await started.register.open('/sale', 'app-sale-page');
      await saleReady(started);
      return started;
    },
  };
  return registers;
}
