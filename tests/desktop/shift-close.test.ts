// A shift opened and closed on the shift page of the real host: the Z report goes to the default
// printer, an 80 mm receipt queue of a private cupsd whose printer is a loopback listener owned by
// this test, as an ESC/POS raster of the queue's printable width.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { readEscPos } from '../../web/print/raster/testing/escpos-reader';
import { DesktopHost } from './harness';
import { SocketPrinter, startReceiptQueue, type PrivateCups } from './private-cups';
import { enrolAndSignInCashier } from './sign-in-steps';

/** Clicks the first button under `scope` whose text, trimmed, is `name`. */
const clickButton = (host: DesktopHost, scope: string, name: string) =>
  host.run<void>(
    `const button = [...document.querySelectorAll(args[0] + ' button')].find((b) => b.textContent.trim() === args[1]);
     if (!button) throw new Error('no button ' + args[1]);
     button.click();`,
    scope,
    name,
  );

describe('shift close inside the desktop host', () => {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let host: DesktopHost;
  const printer = new SocketPrinter();

  before(async () => {
    cups = await startReceiptQueue(printer);
    standIn = await startStandIn();
    host = await DesktopHost.start({ env: { CUPS_SERVER: cups.server } });
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
    cups?.stop();
    await printer.stop();
  });

  it('the Z report of a closed shift reaches the receipt printer as a raster of 71 bytes a row', async () => {
    await enrolAndSignInCashier(host, standIn.url);
    await host.waitFor(`return !!document.querySelector('app-shell')`, 30_000);

    await host.run<void>(`history.pushState(null, '', '/shift'); dispatchEvent(new PopStateEvent('popstate', { state: null }));`);
    await host.waitFor(`return !!document.querySelector('app-shift-page input[name=mojodiAvalie]')`, 30_000);
    await host.click('app-shift-page input[name=mojodiAvalie]');
    await host.type('app-shift-page input[name=mojodiAvalie]', '1000000');
    await host.click('app-shift-page button.open');
    await host.waitFor(`return !!document.querySelector('app-shift-page section.shift-close button.start')`);

    await host.click('app-shift-page section.shift-close button.start');
    await host.waitFor(`return !!document.querySelector('app-shift-page input[data-denomination="500000"]')`);
    await host.click('app-shift-page input[data-denomination="500000"]');
    await host.type('app-shift-page input[data-denomination="500000"]', '2');
    await host.click('app-shift-page input[data-denomination="100000"]');
    await host.type('app-shift-page input[data-denomination="100000"]', '3');
    await host.click('app-shift-page input[name=sayer]');
    await host.type('app-shift-page input[name=sayer]', '25000');
    await host.click('app-shift-page section.shift-close button.confirm');
    await host.waitFor(`return !!document.querySelector('app-confirm-dialog [role=dialog]')`);
    await clickButton(host, 'app-confirm-dialog', 'بله، شیفت را ببند');
    await host.waitFor(`return !!document.querySelector('app-shift-page input[name=mojodiAvalie]')`, 30_000);

    const closed = await host.run<{ mojodiAvalie: string; mablaghShomaresh: string; shomaresh: Record<string, number> }>(`
      const db = await new Promise((ok, fail) => {
        const open = indexedDB.open('rilan-pos-db');
        open.onsuccess = () => ok(open.result);
        open.onerror = () => fail(open.error);
      });
      const all = db.transaction('shift', 'readonly').objectStore('shift').getAll();
      await new Promise((ok) => (all.onsuccess = ok));
      db.close();
      return all.result[0];
    `);
    // The last figure typed counts, though the engine fires its change event only after the click.
    assert.deepEqual([closed.mojodiAvalie, closed.mablaghShomaresh, closed.shomaresh], ['1000000', '1325000', { '500000': 2, '100000': 3 }]);

    const stream = await printer.nextJob(0);
    // 71.9 mm printable at 203 dpi: 568 dots, 71 bytes a row.
    assert.deepEqual([...stream.subarray(0, 8)], [0x1b, 0x40, 0x1d, 0x76, 0x30, 0x00, 0x47, 0x00]);
    const picture = readEscPos(stream);
    assert.equal(printer.jobs.length, 1, 'one job reached the printer');
    assert.equal(picture.width, 568);
    assert.ok(picture.height > 300, `a report of ${picture.height} rows`);
    assert.ok(picture.bits.some((b) => b !== 0), 'the report has ink');
  });
});
