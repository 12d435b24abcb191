// A sale is stored once, in the real host with the fake card bridge: the register dies the moment
// a sale's transaction is in (every later write of the page is lost, and the host is killed), and
// after the restart the store holds that one sale with its one outbox row, the sale page offers
// its cart no more, and the card that paid it is neither charged again nor left waiting.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { bridgeRequests, DesktopHost } from './harness';
import { SocketPrinter, startReceiptQueue, type PrivateCups } from './private-cups';
import { Day } from './shop-day/day';
import { enrolAndSignIn, openShift, saleReady, setUpCardReader } from './shop-day/opening';
import { KEY, rowsScript } from './shop-day/register';
import { choose, scan } from './shop-day/sales';

/** A 300,000 item, not taxed. */
const HERBS = '10003';

interface StoredSale {
  clientUuid: string;
  pardakhtList: { noe: string; cardTxnClientUuid?: string }[];
}

const saleRequests = (day: Day) => bridgeRequests(day.host.profile).filter((line) => line.includes('"command":"sale"'));

/**
 * From the moment the first transaction that writes a sale is in, every later write of the page
 * fails, as when the register loses its power then: what the page writes after it never lands.
 */
function dieOnceASaleIsIn(day: Day): Promise<unknown> {
  return day.host.run(`
    const write = {};
    for (const name of ['add', 'put', 'delete', 'clear']) {
      write[name] = IDBObjectStore.prototype[name];
      IDBObjectStore.prototype[name] = function (...rest) {
        if (window.__registerDead) throw new DOMException('The register has stopped.', 'UnknownError');
        if (this.name === 'sale') this.transaction.addEventListener('complete', () => (window.__registerDead = true));
        return write[name].apply(this, rest);
      };
    }`);
}

describe('a sale is stored once, whenever the register dies', () => {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let day: Day | undefined;
  const printer = new SocketPrinter();

  before(async () => {
    cups = await startReceiptQueue(printer);
    standIn = await startStandIn();
  });
  afterEach(async () => {
    await day?.host.stop();
    day = undefined;
  });
  after(async () => {
    await standIn?.stop();
    cups?.stop();
    await printer.stop();
  });

  for (const method of ['naghd', 'pos'] as const) {
    it(`the host killed the moment a ${method === 'pos' ? 'card' : 'cash'} sale is stored: after the restart one sale, its cart gone, no second charge`, async () => {
      standIn.reset();
      const host = await DesktopHost.start({ env: { CUPS_SERVER: cups!.server }, hostCopy: { bridge: { sale: 'approved', probe: 'approved' } } });
      day = new Day(host, standIn, printer);
      const { register: r } = day;
      await enrolAndSignIn(day);
      await setUpCardReader(day);
      await openShift(day);
      await r.open('/sale', 'app-sale-page');
      await saleReady(day);
      await scan(day, HERBS, (seen) => seen.length === 1, 'the herbs line');
      await choose(day, method);
      await r.waitFor('the cart kept in its tab',
        `const meta = (await (${rowsScript})('meta')).find((row) => row.key === 'device-meta');
         return meta?.value.cartTabs?.[0]?.cart.lines.length === 1;`);

      await dieOnceASaleIsIn(day);
      await r.keys(KEY.f12);
      await r.waitLonger(60_000, 'the sale stored', 'return window.__registerDead === true');
      for (const pid of host.hostPids()) process.kill(pid, 'SIGKILL');
      await host.restart();
      await r.waitLonger(60_000, 'the sign-in after the restart', `return location.pathname === '/login' && !!document.querySelector('input[name=pin]')`);
      await r.fill('app-operator-login-page input[name=pin]', `1111${KEY.enter}`);
      await saleReady(day);

      const sales = await r.rows<StoredSale>('sale');
      assert.equal(sales.length, 1);
      const rows = (await r.rows<{ kind: string; clientUuid: string }>('outbox')).filter((row) => row.kind === 'faktor');
      assert.deepEqual(rows.map((row) => row.clientUuid), [sales[0]!.clientUuid]);
      assert.equal(await host.run<number>(`return document.querySelectorAll('app-sale-page tr.line-row').length`), 0, 'the sold cart is offered again');

      // F12 on the page as it came back sells nothing and charges nothing.
      await r.keys(KEY.f12);
      await r.waitFor('the page to settle', `return !document.querySelector('app-card-overlay [role=dialog]')`);
      assert.equal((await r.rows('sale')).length, 1);
      assert.equal(saleRequests(day).length, method === 'pos' ? 1 : 0);
      if (method === 'pos') {
        const txns = await r.rows<{ clientUuid: string; status: string; saleClientUuid: string | null }>('cardTxn');
        assert.deepEqual(txns.map((t) => [t.status, t.saleClientUuid]), [['used', sales[0]!.clientUuid]]);
        assert.equal(sales[0]!.pardakhtList.find((p) => p.noe === 'pos')?.cardTxnClientUuid, txns[0]!.clientUuid);
      }
    });
  }
});
