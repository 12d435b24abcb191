// The printer commands from the page of the real host, against a private cupsd: an 80 mm receipt
// queue (PPD, 203 dpi) and a raw queue whose printer is a loopback listener owned by this test.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { DesktopHost, repoRoot } from './harness';

const cupsdScript = join(repoRoot, 'tools/test/cupsd/private-cupsd.sh');
const receiptPpd = join(repoRoot, 'host/printing/tests/fixtures/receipt-80mm.ppd');

describe('printer commands on a private cupsd', () => {
  let cupsDir = '';
  let cupsServer = '';
  let host: DesktopHost;
  let printer: Server;
  const received: Buffer[] = [];
  let onReceived: () => void = () => {};

  before(async () => {
    printer = createServer((socket) => {
      const chunks: Buffer[] = [];
      socket.on('data', (c) => chunks.push(c));
      socket.on('end', () => {
        received.push(Buffer.concat(chunks));
        socket.end();
        onReceived();
      });
    });
    await new Promise<void>((ok) => printer.listen(0, '127.0.0.1', ok));
    const port = (printer.address() as { port: number }).port;

    cupsDir = mkdtempSync(join(tmpdir(), 'cupsd-'));
    const out = execFileSync(cupsdScript, ['start', cupsDir], { encoding: 'utf8' });
    cupsServer = /CUPS_SERVER=(.*)/.exec(out)![1]!;
    const lpadmin = (...args: string[]) =>
      execFileSync('lpadmin', args, { env: { ...process.env, CUPS_SERVER: cupsServer }, stdio: 'pipe' });
    lpadmin('-p', 'receipt', '-E', '-v', 'file:///dev/null', '-P', receiptPpd);
    lpadmin('-p', 'kitchen', '-E', '-v', `socket://127.0.0.1:${port}`);
    lpadmin('-d', 'receipt');

    host = await DesktopHost.start({ env: { CUPS_SERVER: cupsServer } });
  });

  after(async () => {
    await host?.stop();
    if (cupsDir) {
      execFileSync(cupsdScript, ['stop', cupsDir]);
      rmSync(cupsDir, { recursive: true, force: true });
    }
    await new Promise((ok) => printer?.close(ok));
  });

  it('lists the queues and measures the receipt printer', async () => {
    assert.deepEqual(await host.invoke('list_printers'), { ok: true, value: ['kitchen', 'receipt'] });
    // The members arrive in their fixed order; read in the page, since WebDriver reorders objects.
    const info = await host.run<string>(
      "return JSON.stringify(await window.__SORMELIN__.invoke('printer_info', { printerName: ' receipt ' }))",
    );
    assert.equal(info, '{"name":"receipt","paperWidthMm":80,"printableWidthMm":71.9,"offsetLeftMm":4,"dpi":203}');
    assert.deepEqual(await host.invoke('printer_info', { printerName: 'kitchen' }), {
      ok: false,
      error: 'printer reported no resolution',
    });
  });

  it('prints raw bytes exactly and refuses bad ones before the spooler', async () => {
    const bytes = Array.from({ length: 256 }, (_, i) => 255 - i);
    const arrived = new Promise<void>((ok) => (onReceived = ok));
    assert.deepEqual(await host.invoke('print_raw', { printerName: 'kitchen', data: bytes }), {
      ok: true,
      value: null,
    });
    await arrived;
    assert.deepEqual([...received[0]!], bytes);

    assert.deepEqual(await host.invoke('print_raw', { printerName: 'kitchen', data: [1, 256] }), {
      ok: false,
      error: 'invalid args `data` for command `print_raw`: invalid value: integer `256`, expected u8',
    });
    assert.deepEqual(await host.invoke('list_printer'), { ok: false, error: 'Command list_printer not found' });
    assert.equal(received.length, 1);
  });
});
