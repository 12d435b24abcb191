// Printers for desktop tests: a private cupsd (tools/test/cupsd/private-cupsd.sh) in a temporary
// folder, and printers on loopback sockets that keep each job's bytes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { repoRoot } from './harness';

const cupsdScript = join(repoRoot, 'tools/test/cupsd/private-cupsd.sh');
export const receiptPpd = join(repoRoot, 'host/printing/tests/fixtures/receipt-80mm.ppd');
export const pdfPpd = join(repoRoot, 'host/printing/tests/fixtures/receipt-80mm-pdf.ppd');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** A printer on a loopback socket: each job's bytes, in order of arrival. */
export class SocketPrinter {
  readonly jobs: Buffer[] = [];
  private server?: Server;

  async start(): Promise<number> {
    const server = createServer((socket) => {
      const chunks: Buffer[] = [];
      socket.on('data', (c) => chunks.push(c));
      socket.on('end', () => {
        this.jobs.push(Buffer.concat(chunks));
        socket.end();
      });
    });
    this.server = server;
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    return (server.address() as { port: number }).port;
  }

  /** The job after the first `seen`, waited for up to 30 s (a loaded spooler is slow to send). */
  async nextJob(seen: number): Promise<Buffer> {
    for (let i = 0; i < 300 && this.jobs.length <= seen; i++) await sleep(100);
    assert.ok(this.jobs.length > seen, 'no job arrived at the printer');
    return this.jobs[seen]!;
  }

  stop(): Promise<void> {
    return new Promise((ok) => (this.server ? this.server.close(() => ok()) : ok()));
  }
}

/** A cupsd of the test's own; `server` is the CUPS_SERVER the host and lpadmin are given. */
export class PrivateCups {
  private constructor(
    readonly dir: string,
    readonly server: string,
  ) {}

  /** `standardEndpoints`: listen where GTK's print backend looks, too. */
  static start(options: { standardEndpoints?: boolean } = {}): PrivateCups {
    const dir = mkdtempSync(join(tmpdir(), 'cupsd-'));
    const args = ['start', dir, ...(options.standardEndpoints ? ['--standard-endpoints'] : [])];
    const out = execFileSync(cupsdScript, args, { encoding: 'utf8' });
    return new PrivateCups(dir, /CUPS_SERVER=(.*)/.exec(out)![1]!);
  }

  lpadmin(...args: string[]): void {
    execFileSync('lpadmin', args, { env: { ...process.env, CUPS_SERVER: this.server }, stdio: 'pipe' });
  }

  /** Every job the spooler was given so far, printed or not. */
  jobCount(): number {
    const out = execFileSync('lpstat', ['-W', 'all', '-o'], { env: { ...process.env, CUPS_SERVER: this.server }, encoding: 'utf8' });
    return out.split('\n').filter((line) => line.trim()).length;
  }

  stop(): void {
    execFileSync(cupsdScript, ['stop', this.dir]);
    rmSync(this.dir, { recursive: true, force: true });
  }
}

/** A private cupsd whose default queue "receipt" has the 80 mm driver and prints to the listener. */
export async function startReceiptQueue(printer: SocketPrinter): Promise<PrivateCups> {
  const port = await printer.start();
  const cups = PrivateCups.start();
  cups.lpadmin('-p', 'receipt', '-E', '-v', `socket://127.0.0.1:${port}`, '-P', receiptPpd);
  cups.lpadmin('-d', 'receipt');
  return cups;
}
