// Silent HTML printing from the page of the real host, through WebKitGTK's print operation and
// GTK's CUPS backend, to a private cupsd on the standard endpoints (where that backend looks; the
// harness lets one such cupsd run at a time). Its queues turn each job into a PDF file, which is
// measured with pdfinfo.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { DesktopHost, repoRoot } from './harness';

const cupsdScript = join(repoRoot, 'tools/test/cupsd/private-cupsd.sh');
const pdfPpd = join(repoRoot, 'host/printing/tests/fixtures/receipt-80mm-pdf.ppd');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// A receipt-like document: the body has a fixed width (or, fluid, none) and a known height.
const documentOf = (widthMm: number, heightPx: number, fluid = false) =>
  `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8"><style>` +
  `html, body { margin: 0; } body { ${fluid ? '' : `width: ${widthMm}mm; `}height: ${heightPx}px; }` +
  `</style></head><body><div style="height: 100%; background: #000">رسید</div></body></html>`;

const points = (inches: number) => Math.round(inches * 72 * 100) / 100;
const pageHeightPts = (heightPx: number) => points(Math.max(1, heightPx / 96 + 0.2));

interface PdfPage {
  pages: number;
  width: number;
  height: number;
}

describe('print_html on a PDF printer', () => {
  let cupsDir = '';
  let outDir = '';
  let host: DesktopHost;

  const output = (queue: string) => join(outDir, `${queue}.pdf`);

  // The PDF of the next job of a queue, once the scheduler has written all of it.
  async function readPdf(queue: string): Promise<PdfPage> {
    const file = output(queue);
    const deadline = Date.now() + 60_000;
    while (Date.now() < deadline) {
      if (existsSync(file) && statSync(file).size > 0) {
        try {
          const info = execFileSync('pdfinfo', [file], { encoding: 'utf8', stdio: 'pipe' });
          const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info)!;
          return { pages: Number(/Pages:\s+(\d+)/.exec(info)![1]), width: Number(size[1]), height: Number(size[2]) };
        } catch {
          // Still being written.
        }
      }
      await sleep(100);
    }
    throw new Error(`no PDF from queue ${queue}`);
  }

  // The web processes of the host: one for the window main, one more for each print window.
  function webProcesses(): number {
    let count = 0;
    for (const pid of host.hostPids()) {
      const children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
      for (const child of children) {
        try {
          if (readFileSync(`/proc/${child}/cmdline`, 'utf8').includes('WebKitWebProcess')) count++;
        } catch {
          // Gone meanwhile.
        }
      }
    }
    return count;
  }

  async function printWindowsGone(): Promise<boolean> {
    const deadline = Date.now() + 30_000;
    while (Date.now() < deadline) {
      if (webProcesses() === 1) return true;
      await sleep(100);
    }
    return false;
  }

  before(async () => {
    cupsDir = mkdtempSync(join(tmpdir(), 'cupsd-'));
    outDir = join(cupsDir, 'out');
    mkdirSync(outDir, { mode: 0o777 });
    const out = execFileSync(cupsdScript, ['start', cupsDir, '--standard-endpoints'], { encoding: 'utf8' });
    const cupsServer = /CUPS_SERVER=(.*)/.exec(out)![1]!;
    const lpadmin = (...args: string[]) =>
      execFileSync('lpadmin', args, { env: { ...process.env, CUPS_SERVER: cupsServer }, stdio: 'pipe' });
    for (const queue of ['receipt', 'second']) lpadmin('-p', queue, '-E', '-v', `file://${output(queue)}`, '-P', pdfPpd);
    lpadmin('-d', 'receipt');
    host = await DesktopHost.start({ env: { CUPS_SERVER: cupsServer } });
  });

  after(async () => {
    await host?.stop();
    if (cupsDir) {
      execFileSync(cupsdScript, ['stop', cupsDir]);
      rmSync(cupsDir, { recursive: true, force: true });
    }
  });

  it('prints one page as wide as the content or the paper and as high as the page measured itself', async () => {
    // The driver reports 80.0 mm of paper.
    const cases = [
      { printerName: 'receipt', widthMm: 72, height: 1000, widthPts: points(72 / 25.4) },
      { printerName: '  ', widthMm: 104, height: 600, widthPts: points(80 / 25.4) },
      { printerName: null, widthMm: 48, height: 50, widthPts: points(48 / 25.4) },
      // Printed at true size: 6.7 % larger, it would run onto a second page.
      { printerName: 'receipt', widthMm: 72, height: 1000, widthPts: points(72 / 25.4), fluid: true },
    ];
    for (const c of cases) {
      rmSync(output('receipt'), { force: true });
      const answer = await host.invoke('print_html', {
        html: documentOf(c.widthMm, c.height, c.fluid),
        printerName: c.printerName,
        widthMm: c.widthMm,
      });
      assert.deepEqual(answer, { ok: true, value: null });
      const pdf = await readPdf('receipt');
      assert.deepEqual(pdf, { pages: 1, width: c.widthPts, height: pageHeightPts(c.height) }, JSON.stringify(c));
    }
    assert.ok(await printWindowsGone(), 'a print window is left');
  });

  it('gives two jobs started together each their own height', async () => {
    rmSync(output('receipt'), { force: true });
    rmSync(output('second'), { force: true });
    const answers = await Promise.all([
      host.invoke('print_html', { html: documentOf(72, 400), printerName: 'receipt', widthMm: 72 }),
      host.invoke('print_html', { html: documentOf(72, 1400), printerName: 'second', widthMm: 72 }),
    ]);
    assert.deepEqual(answers, [
      { ok: true, value: null },
      { ok: true, value: null },
    ]);
    assert.equal((await readPdf('receipt')).height, pageHeightPts(400));
    assert.equal((await readPdf('second')).height, pageHeightPts(1400));
  });

  it('answers "printer unavailable" for an unknown printer and leaves no window', async () => {
    assert.deepEqual(
      await host.invoke('print_html', { html: documentOf(72, 300), printerName: 'nowhere', widthMm: 72 }),
      { ok: false, error: 'printer unavailable' },
    );
    assert.ok(await printWindowsGone(), 'the print window is left');
  });

  it('gives up on a page that never reports its height after 15 s and leaves no window', async () => {
    // A frame named documentElement shadows the root element, so the page measures no height.
    const started = Date.now();
    const pending = host.invoke('print_html', { html: '<iframe name="documentElement"></iframe>', widthMm: 72 });
    let settled = false;
    void pending.finally(() => (settled = true));
    while (webProcesses() !== 2 && !settled) await sleep(100);
    assert.equal(webProcesses(), 2, 'no print window while the job waits');
    assert.deepEqual(await pending, { ok: false, error: 'print page did not render in time' });
    // The limit is 15 s; a loaded machine may answer some seconds after it, never before.
    const elapsed = Date.now() - started;
    assert.ok(elapsed >= 15_000 && elapsed < 40_000, `answered after ${elapsed} ms`);
    assert.ok(await printWindowsGone(), 'the print window is left');
  });
});
