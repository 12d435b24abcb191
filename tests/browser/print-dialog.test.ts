// The print dialog path in Chromium, on a page under the host's content policy and on one without
// any: the dialog is opened exactly once either way, the print completes about 4 s after the page
// was written (or at "afterprint"), and the hidden frame goes 300 ms after that.
import assert from 'node:assert/strict';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { build } from 'esbuild';
import { chromium, type Browser } from 'playwright-core';

import { HOST_CSP } from './engine-page';
import { CHROMIUM_FLAGS, CHROMIUM_PATH, REPO_ROOT } from './harness';

interface DialogOutcome {
  prints: number;
  completedAfterMs: number;
  frameAtCompletion: boolean;
  frameGoneAfterMs: number;
}

async function servePages(): Promise<Server> {
  const bundle = await build({
    entryPoints: [join(REPO_ROOT, 'tests/browser/print-dialog-page.ts')],
    bundle: true,
    format: 'iife',
    write: false,
    logLevel: 'silent',
  });
  const script = bundle.outputFiles[0]!.text;
  const page = '<!doctype html><html lang="fa" dir="rtl"><meta charset="utf-8"><body><script src="/dialog.js"></script></body></html>';
  const server = createServer((req, res) => {
    if (req.url === '/csp' || req.url === '/plain') {
      const headers: Record<string, string> = { 'content-type': 'text/html; charset=utf-8' };
      if (req.url === '/csp') headers['content-security-policy'] = HOST_CSP;
      res.writeHead(200, headers).end(page);
    } else if (req.url === '/dialog.js') res.writeHead(200, { 'content-type': 'text/javascript' }).end(script);
    else res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  return server;
}

describe('print dialog path in Chromium', () => {
  let server: Server;
  let browser: Browser;
  let base = '';

  before(async () => {
    server = await servePages();
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_FLAGS });
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  async function printOn(path: string, afterprint: boolean): Promise<DialogOutcome> {
    const page = await browser.newPage();
    try {
      await page.goto(base + path);
      await page.waitForFunction(() => 'printDialog' in globalThis);
      return await page.evaluate((a) => (globalThis as any).printDialog(a), afterprint);
    } finally {
      await page.close();
    }
  }

  for (const path of ['/csp', '/plain']) {
    test(`${path}: opens the dialog once, completes within 4.3 s, and the frame goes 300 ms later`, async () => {
      const outcome = await printOn(path, false);
      assert.equal(outcome.prints, 1, JSON.stringify(outcome));
      assert.ok(outcome.completedAfterMs >= 3990 && outcome.completedAfterMs <= 4300, JSON.stringify(outcome));
      assert.ok(outcome.frameAtCompletion, 'the frame went before the print completed');
      assert.ok(outcome.frameGoneAfterMs >= 290 && outcome.frameGoneAfterMs <= 600, JSON.stringify(outcome));
    });

    test(`${path}: completes at "afterprint" without waiting out the 4 s`, async () => {
      const outcome = await printOn(path, true);
      assert.equal(outcome.prints, 1, JSON.stringify(outcome));
      assert.ok(outcome.completedAfterMs < 1000, JSON.stringify(outcome));
      assert.ok(outcome.frameGoneAfterMs >= 290 && outcome.frameGoneAfterMs <= 600, JSON.stringify(outcome));
    });
  }
});
