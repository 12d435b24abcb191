// A shop's day at the register, end to end, through the real host: a new register enrols and its
// cashier signs in, the shift opens, the day's sales are made as a cashier makes them (keys typed,
// barcodes sent as a scanner's keyboard wedge sends them), and at the end the register's
// documents are compared with the stand-in server's, the card bridge's log with the paid card
// rows, and the receipt printer's jobs with the documents printed. The host is a copy with the
// fake card bridge beside it; its receipts go to a private cupsd whose receipt queue prints to a
// listener of this test. Each step leaves a screenshot in test-results/shop-day/; a failing one
// leaves the web view's console and the host's whole output beside it too.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it, type TestContext } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { DesktopHost, repoRoot } from './harness';
import { PrivateCups, SocketPrinter, pdfPpd, receiptPpd } from './private-cups';
import { cardSales, discountApprovedByManager, heldCartRestored, scannedAndPricedCashSale } from './shop-day/counter';
import { closeTheDay } from './shop-day/closing';
import { Day } from './shop-day/day';
import { exitSlip, moneyReceived, returnAndVoid } from './shop-day/documents';
import { cardChargesMatch, consoleLines, documentsOnServer, uncaughtErrors } from './shop-day/ledger';
import { enrolAndSignIn, openShift, saleReady, setUpCardReader } from './shop-day/opening';
import { hostKilledWhileCharging, salesWhileOffline } from './shop-day/outages';
import { tableOrder } from './shop-day/tables';

const shots = join(repoRoot, 'test-results/shop-day');

describe("a shop's day at the register", () => {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let host: DesktopHost;
  let day: Day;
  const receipts = new SocketPrinter();
  let failed: string | null = null;
  let taken = 0;

  before(async () => {
    rmSync(shots, { recursive: true, force: true });
    mkdirSync(shots, { recursive: true });
    const port = await receipts.start();
    cups = PrivateCups.start();
    const out = join(cups.dir, 'out');
    mkdirSync(out, { mode: 0o777 });
    cups.lpadmin('-p', 'receipt', '-E', '-v', `socket://127.0.0.1:${port}`, '-P', receiptPpd);
    cups.lpadmin('-p', 'office-pdf', '-E', '-v', `file://${join(out, 'office.pdf')}`, '-P', pdfPpd);
    cups.lpadmin('-d', 'receipt');
    standIn = await startStandIn();
    host = await DesktopHost.start({
      env: { CUPS_SERVER: cups.server },
      hostCopy: { bridge: { sale: 'approved', probe: 'approved' } },
    });
    day = new Day(host, standIn, receipts);
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
    cups?.stop();
    await receipts.stop();
  });

  /**
   * One step of the day, in order; once a step has failed the rest are skipped. Each leaves a
   * screenshot named after it; a failure leaves the console and the host's output beside it and
   * names the step.
   */
  const step = (name: string, file: string, body: () => Promise<void>) =>
    it(name, async (t: TestContext) => {
      if (failed) return t.skip(`the day stopped at «${failed}»`);
      const shot = join(shots, `${String(++taken).padStart(2, '0')}-${file}`);
      try {
        await body();
      } catch (error) {
        failed = name;
        await host.screenshot(`${shot}.png`).catch(() => undefined);
        writeFileSync(`${shot}.console.txt`, consoleLines(day));
        writeFileSync(`${shot}.host.txt`, host.log());
        throw new Error(`step «${name}» failed: ${error instanceof Error ? error.message : String(error)}`, { cause: error });
      }
      await host.screenshot(`${shot}.png`);
    });

  step('1. a new register enrols, and the cashier signs in after one wrong PIN', 'enrol-and-sign-in', async () => {
    await enrolAndSignIn(day);
    await setUpCardReader(day);
  });

  step('2. the shift opens with the counted float', 'shift-open', async () => {
    await openShift(day);
    await day.register.open('/sale', 'app-sale-page');
    await saleReady(day);
  });

  step('3a. scanned items merge, a scale label weighs, a price is typed, cash is paid with change', 'cash-sale', () =>
    scannedAndPricedCashSale(day),
  );
  step('3b. a card sale approved, then one declined and paid in cash', 'card-sales', () => cardSales(day));
  step("3c. a header discount over the cashier's cap, approved by the manager's PIN", 'manager-discount', () =>
    discountApprovedByManager(day),
  );
  step('3d. a cart held, another sold, the held one restored and sold', 'held-cart', () => heldCartRestored(day));

  step('4. a table order: two rounds of kitchen tickets, a move to another table, settled by card', 'table-order', () =>
    tableOrder(day),
  );

  step('5. the network goes away: sales go on, the shell counts them, the outbox empties once it is back', 'offline', () =>
    salesWhileOffline(day),
  );
  step('6. the host is killed while the bridge charges; after the restart the charge is uncertain and resolved as paid', 'killed-mid-charge', () =>
    hostKilledWhileCharging(day),
  );

  step('7. a card sale partly returned, a sale voided with the manager, money received from a party, an exit slip', 'paperwork', async () => {
    await returnAndVoid(day);
    await moneyReceived(day);
    await exitSlip(day);
  });
  step('8. cash out for errands, the X report; the shift closes with a count and the Z report prints; the day closes', 'closing', () =>
    closeTheDay(day),
  );

  step('the day adds up: documents on the server, card charges, receipts, console', 'summary', async () => {
    await day.register.waitText('app-shell .shell__pending span', '🔄 ۰');
    const documents = await documentsOnServer(day);
    const charges = await cardChargesMatch(day);
    assert.equal(receipts.jobs.length, day.printed.length, `${receipts.jobs.length} jobs for ${day.printed.length} printed documents`);
    const errors = uncaughtErrors(day);
    assert.deepEqual(errors, [], 'the web view logged uncaught errors');
    const kinds = Object.entries(documents).map(([kind, n]) => `${kind} ${n}`).join(', ');
    console.log(`shop day: ${kinds} on the server; ${charges} card charges; ${day.printed.length} receipts (${day.printed.join(', ')}); 0 uncaught errors`);
  });
});
