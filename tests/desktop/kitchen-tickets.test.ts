// Kitchen tickets from a table inside the real host: the demo shop's two stations ("آشپزخانه" for
// group 5, "بار" for group 1) each get a raster ticket on the private cupsd's receipt queue, and a
// second send gives the spooler nothing.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { readEscPos } from '../../web/print/raster/testing/escpos-reader';
import { DesktopHost } from './harness';
import { SocketPrinter, startReceiptQueue, type PrivateCups } from './private-cups';
import { Day, RECEIPT_DOTS } from './shop-day/day';
import { enrolAndSignIn } from './shop-day/opening';
import { rowsScript } from './shop-day/register';
import { scan } from './shop-day/sales';

interface StoredOrder {
  mizName: string;
  cart: { lines: unknown[] };
  updatedAt: string;
}

describe('kitchen tickets inside the desktop host', () => {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let host: DesktopHost;
  let day: Day;
  const printer = new SocketPrinter();

  before(async () => {
    cups = await startReceiptQueue(printer);
    standIn = await startStandIn();
    host = await DesktopHost.start({ env: { CUPS_SERVER: cups.server } });
    day = new Day(host, standIn, printer);
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
    cups?.stop();
    await printer.stop();
  });

  it('prints one raster ticket per station as a raw job, and none on a second send', async () => {
    const { register: r } = day;
    await enrolAndSignIn(day);
    await r.open('/miz', 'app-miz-page .tile');
    await r.press('app-miz-page .tile', /^میز ۱(\s|$)/);
    await r.waitFor('the sale page on table 1', `return !!document.querySelector('app-sale-page .miz-bar') && !document.querySelector('app-loading-overlay')`);
    await r.click('app-sale-page app-product-typeahead input[type=search]');
    await scan(day, '501', (seen) => seen.length === 1, 'kebab line');
    await scan(day, '503', (seen) => seen.length === 2, 'coffee line');
    const order = async () => (await r.rows<StoredOrder>('tableOrder')).find((o) => o.mizName === 'میز ۱');
    /** Waits until table 1's stored order passes the check (the body gets the order as `order`). */
    const orderIs = (what: string, check: string, ...args: unknown[]) =>
      r.waitFor(what, `const order = (await (${rowsScript})('tableOrder')).find((o) => o.mizName === 'میز ۱'); return !!order && (${check});`, ...args);
    await orderIs('the order of table 1 stored with two lines', 'order.cart.lines.length === 2');

    await r.press('app-sale-page .miz-bar button', /ارسال به آشپزخانه/);
    for (const seen of [0, 1]) {
      const ticket = readEscPos(await printer.nextJob(seen));
      assert.equal(ticket.width, RECEIPT_DOTS);
      assert.ok(ticket.cut && ticket.height > 100, `ticket ${seen + 1}: ${ticket.height} rows, cut ${ticket.cut}`);
    }
    assert.equal(cups!.jobCount(), 2);

    // Every send saves the order after its tickets went to the spooler, then gives the button back.
    await r.waitFor('the send button back', `return [...document.querySelectorAll('app-sale-page .miz-bar button')].some((b) => /ارسال/.test(b.textContent) && !b.disabled)`);
    const savedAt = (await order())!.updatedAt;
    await r.press('app-sale-page .miz-bar button', /ارسال به آشپزخانه/);
    await orderIs('the second send to end', 'order.updatedAt !== args[0]', savedAt);
    assert.equal(cups!.jobCount(), 2);
  });
});
