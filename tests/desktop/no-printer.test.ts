// A register on a machine without a single print queue, in the real host (its own cupsd, with no
// queue at all): the settings page says no printer was found; a card sale is stored and its receipt
// question says the receipt was not printed, where the print dialog used to open, and its
// «چاپ رسید» still takes the dialog; the shift's close says the same of its Z report, which stays
// on the shift page with its figures and whose «چاپ گزارش Z» takes the dialog. The README's word
// to a newcomer on a machine without a printer names that message and that button.
//
// A web view under automation drops the print dialog without showing it, so the test watches the
// dialog path itself: the hidden frame the printer adds for the dialog, and its print calls.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { build } from 'esbuild';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { formatRial } from '../../web/text/amount-text';
import { DesktopHost, repoRoot } from './harness';
import { PrivateCups, SocketPrinter } from './private-cups';
import { Day } from './shop-day/day';
import { enrolAndSignIn, openShift, saleReady, setUpCardReader } from './shop-day/opening';
import { KEY } from './shop-day/register';
import { choose, lines, scan } from './shop-day/sales';

const CAN = '6260100000028';
const NO_PRINTER_FOUND = 'چاپگری پیدا نشد؛ رسید چاپ نشد.';
const NO_PRINTER_FOR_Z = 'چاپگری پیدا نشد؛ گزارش Z چاپ نشد.';
const NO_PRINTER_INSTALLED = 'چاپگری روی این دستگاه پیدا نشد؛ رسیدها با پنجرهٔ چاپ سیستم چاپ میشوند.';

/** The names the README quotes where it says what a print does on a machine without a printer. */
function readmeOnPrinting(): string[] {
  const paragraph = readFileSync(join(repoRoot, 'README.md'), 'utf8')
    .split('\n\n')
    .find((text) => text.includes('Print to File'));
  assert.ok(paragraph, 'the README says nothing of printing without a printer');
  return [...paragraph.replace(/\s+/g, ' ').matchAll(/«([^»]+)»/g)].map((m) => m[1]!);
}

describe('a register without any printer', () => {
  let standIn: StandIn;
  let cups: PrivateCups | undefined;
  let host: DesktopHost;
  let day: Day;

  const dialogPrints = () => host.run<number[]>('return globalThis.dialogPrints.slice();');
  const watchDialog = async () => {
    const bundle = await build({
      entryPoints: [join(repoRoot, 'tests/desktop/dialog-watch.ts')],
      bundle: true,
      format: 'iife',
      globalName: 'dialogWatch',
      write: false,
      logLevel: 'silent',
    });
    await host.run(`${bundle.outputFiles[0]!.text}\ndialogWatch.watchDialogPrints();\nreturn true;`);
  };

  before(async () => {
    cups = PrivateCups.start();
    standIn = await startStandIn();
    host = await DesktopHost.start({
      env: { CUPS_SERVER: cups.server },
      hostCopy: { bridge: { sale: 'approved', probe: 'approved' } },
    });
    // Nothing is printed here, so the receipt listener never starts.
    day = new Day(host, standIn, new SocketPrinter());
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
    cups?.stop();
  });

  it('the settings page says no printer was found and offers no printer list', async () => {
    await enrolAndSignIn(day);
    await setUpCardReader(day);
    await day.register.waitText('app-settings-page .no-printer', NO_PRINTER_INSTALLED);
    assert.equal(await host.run<boolean>("return !!document.querySelector('app-settings-page select.printer-name')"), false);
  });

  it('a card sale is stored and says its receipt was not printed, without opening the print dialog', async () => {
    await openShift(day);
    await watchDialog();
    await day.register.open('/sale', 'app-sale-page app-product-typeahead input[type=search]');
    await saleReady(day);
    await scan(day, CAN, (seen) => seen.length === 1, 'the can line');
    await choose(day, 'pos');
    await day.register.keys(KEY.f12);
    // The README tells a newcomer this message, and the button that takes the dialog.
    const [said, button] = readmeOnPrinting();
    assert.equal(said, NO_PRINTER_FOUND);
    await day.register.waitText('app-receipt-prompt [role=dialog] .alert', NO_PRINTER_FOUND);

    const [sale] = await day.register.rows('sale');
    assert.deepEqual(
      (sale?.['pardakhtList'] as { noe: string }[] | undefined)?.map((p) => p.noe),
      ['pos'],
      'the card sale was not stored',
    );
    assert.deepEqual(await lines(day), [], 'the cart was not emptied');
    assert.deepEqual(await dialogPrints(), [], 'the print dialog was opened');

    // Asked for, the receipt still goes to the system's print dialog.
    await day.register.press('app-receipt-prompt [role=dialog] button', new RegExp(button!));
    await day.register.waitFor('the receipt handed to the print dialog', 'return globalThis.dialogPrints.join() === "1"');
    await day.register.gone('app-receipt-prompt [role=dialog]');
  });

  it("the shift's close says its Z report was not printed and keeps it on the page, printed on request through the dialog", async () => {
    const shift = 'app-shift-page';
    await day.register.open('/shift', `${shift} section.shift-close`);
    await day.register.press(`${shift} section.shift-close button`, 'شروع شمارش و بستن شیفت');
    await day.register.press(`${shift} section.shift-close button`, /تأیید و بستن شیفت/);
    await day.register.press('app-confirm-dialog [role=dialog] button', 'بله، شیفت را ببند');
    await day.register.waitText(`${shift} section.z-report .z-report-notice`, NO_PRINTER_FOR_Z);
    assert.deepEqual(await dialogPrints(), [1], 'the print dialog was opened for the Z report');

    // The figures of the closed shift, as the report prints them: the card sale and no cash.
    const [sale] = await day.register.rows('sale');
    const figures = new Map(
      await host.run<[string, string][]>(
        `return [...document.querySelectorAll('app-shift-page section.z-report dl > div')]
           .map((line) => [line.querySelector('dt').innerText.trim(), line.querySelector('dd').innerText.trim()]);`,
      ),
    );
    assert.equal(figures.get('تعداد فروش'), '۱');
    assert.equal(figures.get('جمع فروش'), formatRial(String(sale?.['mablaghKol'])));
    assert.equal(figures.get('نقد فروش'), '۰');
    assert.equal(await day.register.text(`${shift} section.z-report h2`), 'گزارش Z (پایان شیفت)');

    await day.register.press(`${shift} section.z-report button`, 'چاپ گزارش Z');
    await day.register.waitFor('the Z report handed to the print dialog', 'return globalThis.dialogPrints.join() === "1,1"');
    await day.register.waitFor(
      'the Z report printed',
      `const button = document.querySelector('app-shift-page section.z-report button.print-z');
       return !!button && !button.disabled;`,
    );
    assert.deepEqual(await dialogPrints(), [1, 1], 'the Z report went to the dialog more than once');
    assert.equal(await day.register.text(`${shift} section.z-report .z-report-notice`), null);

    await day.register.press(`${shift} section.z-report button`, 'بستن');
    await day.register.gone(`${shift} section.z-report`);
  });
});
