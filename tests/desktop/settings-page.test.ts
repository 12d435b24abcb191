// The settings page's printer section in the real host against a private cupsd: the queues listed,
// the receipt queue's driver figures, the warning for the other paper with its suggested queue, the
// driver error of a raw queue.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { DesktopHost } from './harness';
import { PrivateCups, receiptPpd } from './private-cups';
import { enrolAndSignInCashier } from './sign-in-steps';

const PAGE = 'app-settings-page';

/** Sets a select of the page as the operator does, with the change event the page listens to. */
const choose = (host: DesktopHost, selector: string, value: string) =>
  host.run<void>(
    `const select = document.querySelector(args[0]);
     select.value = args[1];
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    `${PAGE} ${selector}`,
    value,
  );

const textOf = (host: DesktopHost, selector: string) =>
  host.run<string | null>(`return document.querySelector(args[0])?.textContent.trim() ?? null`, `${PAGE} ${selector}`);

/** Waits until the element's trimmed text is the expected one. */
const waitForText = (host: DesktopHost, selector: string, text: string) =>
  host.waitFor(
    `return document.querySelector(${JSON.stringify(`${PAGE} ${selector}`)})?.textContent.trim() === ${JSON.stringify(text)}`,
    20_000,
  );

describe('settings page printers inside the desktop host', () => {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let host: DesktopHost;

  before(async () => {
    cups = PrivateCups.start();
    cups.lpadmin('-p', 'receipt', '-E', '-v', 'file:///dev/null', '-P', receiptPpd);
    // Queue names cannot hold spaces, so the series name is written with "_".
    for (const name of ['POS-58_Series', 'POS-58_Copy', 'XP-580']) cups.lpadmin('-p', name, '-E', '-v', 'file:///dev/null');
    cups.lpadmin('-p', 'raw', '-E', '-v', 'socket://127.0.0.1:9');
    cups.lpadmin('-d', 'receipt');
    standIn = await startStandIn();
    host = await DesktopHost.start({ env: { CUPS_SERVER: cups.server } });

    await enrolAndSignInCashier(host, standIn.url);
    await host.waitFor(`return !!document.querySelector('app-shell')`, 30_000);
    await host.run<void>(`history.pushState(null, '', '/settings'); dispatchEvent(new PopStateEvent('popstate', { state: null }));`);
    await host.waitFor(`return document.querySelectorAll('${PAGE} select.printer-name option').length > 1`, 30_000);
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
    cups?.stop();
  });

  it("lists the cupsd's queues and shows the receipt queue's driver and width in force", async () => {
    const options = await host.run<string[]>(
      `return [...document.querySelectorAll(args[0])].map((o) => o.textContent.trim())`,
      `${PAGE} select.printer-name option`,
    );
    assert.deepEqual(options.slice(1).sort(), ['POS-58_Copy', 'POS-58_Series', 'XP-580', 'raw', 'receipt']);
    await choose(host, 'select.printer-name', 'receipt');
    await waitForText(host, '.driver-line', 'درایور «receipt»: عرض کاغذ ۸۰ میلیمتر، ناحیهٔ چاپ ۷۱.۹ میلیمتر');
    assert.equal(await textOf(host, '.width-in-force'), '۷۱.۹ میلیمتر');
    assert.equal(await textOf(host, '.driver-mismatch'), null);
  });

  it('58 mm paper brings the warning naming ۸۰ and offers the 58 series queue only', async () => {
    await choose(host, 'select.paper-width', '58');
    await host.waitFor(`return !!document.querySelector('${PAGE} .driver-mismatch')`, 20_000);
    const warning = await textOf(host, '.driver-mismatch p');
    assert.ok(warning?.startsWith('درایور انتخابشده برای کاغذ ۸۰ میلیمتری است'), warning ?? '');
    const buttons = await host.run<string[]>(
      `return [...document.querySelectorAll(args[0])].map((b) => b.textContent.trim())`,
      `${PAGE} .driver-mismatch button`,
    );
    assert.deepEqual(buttons, ['انتخاب «POS-58_Series»']);
    await choose(host, 'select.paper-width', '80');
  });

  it('a raw queue gives the driver error and the receipt queue its figures again', async () => {
    await choose(host, 'select.printer-name', 'raw');
    await waitForText(host, '.driver-line', 'مشخصات درایور این چاپگر خوانده نشد؛ عرض را دستی تنظیم کنید.');
    await choose(host, 'select.printer-name', 'receipt');
    await waitForText(host, '.driver-line', 'درایور «receipt»: عرض کاغذ ۸۰ میلیمتر، ناحیهٔ چاپ ۷۱.۹ میلیمتر');
  });
});
