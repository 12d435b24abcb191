// The register's desktop printer in the real host, driven from the main window against a private
// cupsd on the standard endpoints (where GTK's print backend looks): a receipt printer whose
// driver reports 80 mm paper and 71.9 mm printable at 203 dpi, on a listener this test owns; the
// same driver writing PDF files; a raw queue without a driver, under "escpos" and "auto"; and a printer
// that does not exist.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { build } from 'esbuild';

import { isBlack, readEscPos } from '../../web/print/raster/testing/escpos-reader';
import { makeLogoPng } from '../../tools/stand-in/logo-png';
import { DesktopHost, repoRoot } from './harness';
import { PrivateCups, SocketPrinter, pdfPpd, receiptPpd } from './private-cups';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const points = (mm: number) => Math.round((mm / 25.4) * 72 * 100) / 100;

const RASTER_FAILED = '[desktop-print] ESC/POS raster failed, printing through the driver';
const SILENT_FAILED = '[desktop-print] silent print failed, using the print dialog';

/** `pdfinfo` of the file once the spooler has written all of it, or '' after a minute. */
async function writtenPdf(file: string): Promise<string> {
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    if (existsSync(file) && statSync(file).size > 0) {
      try {
        return execFileSync('pdfinfo', [file], { encoding: 'utf8', stdio: 'pipe' });
      } catch {
        // Still being written.
      }
    }
    await sleep(100);
  }
  return '';
}

type Picture = { width: number; height: number; dark(x: number, y: number): boolean };

/** The first page of a PDF drawn at 203 dpi in grey, dark where it would print black. */
function pdfPicture(file: string): Picture {
  const pgm = execFileSync('pdftoppm', ['-r', '203', '-gray', '-singlefile', '-f', '1', file]);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString('latin1'))!;
  const [width, height, start] = [Number(header[1]), Number(header[2]), header[0].length];
  return { width, height, dark: (x, y) => pgm[start + y * width + x]! < 128 };
}

/**
 * The first thing printed at the top of a receipt, the logo: its box and how much of it is black,
 * all of it and in its middle. The test logo is a dark ring on white.
 */
function logoInk(picture: Picture) {
  const inkRow = (y: number) => Array.from({ length: picture.width }, (_, x) => picture.dark(x, y)).some(Boolean);
  let top = 0;
  while (top < picture.height && !inkRow(top)) top++;
  let bottom = top;
  for (let y = top; y < picture.height && y - bottom <= 2; y++) if (inkRow(y)) bottom = y;
  let [left, right] = [picture.width, -1];
  for (let y = top; y <= bottom; y++) {
    for (let x = 0; x < picture.width; x++) {
      if (picture.dark(x, y)) [left, right] = [Math.min(left, x), Math.max(right, x)];
    }
  }
  const share = (x0: number, x1: number, y0: number, y1: number) => {
    let black = 0;
    for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) if (picture.dark(x, y)) black++;
    return black / ((x1 - x0 + 1) * (y1 - y0 + 1));
  };
  const [w, h] = [right - left + 1, bottom - top + 1];
  const middle = share(left + Math.round(w * 0.35), right - Math.round(w * 0.35), top + Math.round(h * 0.35), bottom - Math.round(h * 0.35));
  return { w, h, black: share(left, right, top, bottom), middle };
}

describe('desktop printer routing on a private cupsd', () => {
  let cups: PrivateCups | undefined;
  let pdfFile = '';
  let host: DesktopHost;
  const receipt = new SocketPrinter();
  const kitchen = new SocketPrinter();

  const printReceipt = (record: Record<string, unknown>, logo: string | null = null) =>
    host.run<number>('return await globalThis.printerHarness.printReceipt(args[0], args[1]);', record, logo);

  before(async () => {
    const [receiptPort, kitchenPort] = [await receipt.start(), await kitchen.start()];
    cups = PrivateCups.start({ standardEndpoints: true });
    const outDir = join(cups.dir, 'out');
    mkdirSync(outDir, { mode: 0o777 });
    pdfFile = join(outDir, 'office.pdf');
    cups.lpadmin('-p', 'receipt', '-E', '-v', `socket://127.0.0.1:${receiptPort}`, '-P', receiptPpd);
    cups.lpadmin('-p', 'office-pdf', '-E', '-v', `file://${pdfFile}`, '-P', pdfPpd);
    cups.lpadmin('-p', 'kitchen', '-E', '-v', `socket://127.0.0.1:${kitchenPort}`);
    cups.lpadmin('-d', 'receipt');
    host = await DesktopHost.start({ env: { CUPS_SERVER: cups.server } });

    const bundle = await build({
      entryPoints: [join(repoRoot, 'tests/desktop/printer-page.ts')],
      bundle: true,
      format: 'iife',
      minify: true,
      write: false,
      logLevel: 'silent',
    });
    await host.run(`${bundle.outputFiles[0]!.text}\nreturn true;`);
  });

  after(async () => {
    await host?.stop();
    cups?.stop();
    await receipt.stop();
    await kitchen.stop();
  });

  const warnings = () => host.run<string[]>('return globalThis.printerHarness.warnings.slice();');

  it('"auto" sends a receipt printer the raster of its printable width', async () => {
    const contentMm = await printReceipt({ printerName: 'receipt', printMode: 'auto', printerWidthMm: 80 });
    assert.equal(contentMm, 71.9);
    const job = await receipt.nextJob(0);
    // 71.9 mm at 203 dpi is 574 dots, 568 once whole bytes: 71 (0x47) a row.
    assert.deepEqual([...job.subarray(0, 8)], [0x1b, 0x40, 0x1d, 0x76, 0x30, 0x00, 0x47, 0x00]);
    const picture = readEscPos(job);
    assert.equal(picture.width, 568);
    assert.ok(picture.height > 200 && picture.cut, `a ${picture.height}-row picture, cut ${picture.cut}`);
    assert.deepEqual(await warnings(), []);
  });

  it('"auto" prints through the driver on a PDF printer, a page as wide as its printable width', async () => {
    rmSync(pdfFile, { force: true });
    assert.equal(await printReceipt({ printerName: 'office-pdf', printMode: 'auto' }), 71.9);
    const info = await writtenPdf(pdfFile);
    assert.ok(info, 'no PDF from the office printer');
    assert.equal(Number(/Page size:\s+([\d.]+) x/.exec(info)![1]), points(71.9));
    assert.equal(receipt.jobs.length, 1, 'the raster went to the receipt printer too');
    assert.deepEqual(await warnings(), []);
  });

  // The logo is 48 px (12.7 mm, about 101 dots at 203 dpi) square: a dark ring, white inside.
  it('the company logo prints as its own grey pixels through the driver and as raster, never as a black block', async () => {
    const logo = `data:image/png;base64,${makeLogoPng().toString('base64')}`;
    rmSync(pdfFile, { force: true });
    await printReceipt({ printerName: 'office-pdf', printMode: 'driver' }, logo);
    assert.ok(await writtenPdf(pdfFile), 'no PDF from the office printer');
    const seen = receipt.jobs.length;
    await printReceipt({ printerName: 'receipt', printMode: 'escpos' }, logo);
    const raster = readEscPos(await receipt.nextJob(seen));
    const pictures: [string, Picture][] = [
      ['driver', pdfPicture(pdfFile)],
      ['raster', { width: raster.width, height: raster.height, dark: (x, y) => isBlack(raster, x, y) }],
    ];
    for (const [path, picture] of pictures) {
      const ink = logoInk(picture);
      const what = `${path}: a ${ink.w} × ${ink.h} logo, ${Math.round(ink.black * 100)}% black, its middle ${Math.round(ink.middle * 100)}%`;
      assert.ok(Math.abs(ink.w - 101) <= 12 && Math.abs(ink.h - 101) <= 12, what);
      assert.ok(ink.black > 0.2 && ink.black < 0.6, what);
      assert.ok(ink.middle < 0.05, what);
    }
    assert.deepEqual(await warnings(), []);
  });

  // The host reports a raw queue as a printer without a resolution: "auto" takes the raster for it
  // as "escpos" does, never a page for a driver the queue does not have.
  for (const printMode of ['escpos', 'auto']) {
    it(`"${printMode}" sends a raster at 72 mm to a raw queue without a driver`, async () => {
      const seen = kitchen.jobs.length;
      assert.equal(await printReceipt({ printerName: 'kitchen', printMode }), 72);
      const picture = readEscPos(await kitchen.nextJob(seen));
      assert.equal(picture.width, 568);
      assert.deepEqual(await warnings(), []);
    });
  }

  // A web view controlled by automation drops window.print without a dialog, so the test sees
  // the dialog path taken (the frame's print called once) rather than a dialog window.
  it('"escpos" on a printer that does not exist warns twice and falls through to the print dialog', async () => {
    const before = new Set((await host.windows()).map((w) => w.id));
    const started = Date.now();
    assert.equal(await printReceipt({ printerName: 'nowhere', printMode: 'escpos' }), 72);
    const elapsed = Date.now() - started;
    const seen = await warnings();
    assert.deepEqual(
      seen.map((w, i) => w.slice(0, [RASTER_FAILED, SILENT_FAILED][i]?.length)),
      [RASTER_FAILED, SILENT_FAILED],
      seen.join('\n'),
    );
    assert.match(seen[0]!, /printer «nowhere» not found/);
    assert.match(seen[1]!, /printer unavailable/);
    assert.deepEqual(await host.run<number[]>('return globalThis.printerHarness.dialogPrints.slice();'), [1]);
    assert.ok(elapsed >= 4000, `the dialog path completed after ${elapsed} ms, before its 4 s wait`);
    await host.waitFor('return document.querySelectorAll("iframe").length === 0;');
    const left = (await host.windows()).filter((w) => !before.has(w.id) && w.title.startsWith('print-'));
    assert.deepEqual(left, []);
  });
});
