// One page of bundled test code, served with the desktop host's content policy and opened in
// Chromium and in WebKitGTK (the host's engine), so a test can run the same function in both.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';

import { build } from 'esbuild';
import { chromium, type Browser } from 'playwright-core';

import { CHROMIUM_FLAGS, CHROMIUM_PATH, REPO_ROOT } from './harness';
import { startWebKitSession, type WebKitSession } from './webkit-session';

// The desktop host's policy for its own pages, less the bridge's scheme.
export const HOST_CSP =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'";

export interface Engine {
  readonly name: 'Chromium' | 'WebKitGTK';
  /** Awaits the page's global function `name` called with `args` (JSON values) and gives its answer. */
  call<T>(name: string, ...args: unknown[]): Promise<T>;
}

export interface EnginePages {
  readonly engines: readonly Engine[];
  close(): Promise<void>;
}

/** Files besides the page and its script, by address. */
export type ExtraFiles = Record<string, { type: string; body: string }>;

async function servePage(entry: string, files: ExtraFiles): Promise<Server> {
  const bundle = await build({
    entryPoints: [join(REPO_ROOT, entry)],
    bundle: true,
    format: 'iife',
    write: false,
    logLevel: 'silent',
  });
  const script = bundle.outputFiles[0]!.text;
  const server = createServer((req, res) => {
    const extra = files[req.url ?? ''];
    if (req.url === '/') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'content-security-policy': HOST_CSP });
      res.end('<!doctype html><html lang="fa" dir="rtl"><meta charset="utf-8"><body><script src="/page.js"></script></body></html>');
    } else if (req.url === '/page.js') res.writeHead(200, { 'content-type': 'text/javascript' }).end(script);
    else if (extra) res.writeHead(200, { 'content-type': extra.type }).end(extra.body);
    else res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  return server;
}

/**
 * Bundles `entry` (a path from the repository root) into a page and opens it in both engines;
 * `ready` is a global the script sets once it has loaded.
 */
export async function openInBothEngines(entry: string, ready: string, files: ExtraFiles = {}): Promise<EnginePages> {
  const server = await servePage(entry, files);
  let browser: Browser | undefined;
  let webkit: WebKitSession | undefined;
  const close = async () => {
    await webkit?.close();
    await browser?.close();
    server.close();
  };
  try {
    const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_FLAGS });
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction((name) => name in globalThis, ready);

    webkit = await startWebKitSession();
    await webkit.call('POST', '/timeouts', { script: 120_000 });
    await webkit.call('POST', '/url', { url });
    const session = webkit;

    const engines: Engine[] = [
      {
        name: 'Chromium',
        call: (name, ...args) =>
          page.evaluate(([n, a]) => (globalThis as any)[n as string](...(a as unknown[])), [name, args] as const),
      },
      {
        name: 'WebKitGTK',
        call: async (name, ...args) => {
          const answer = await session.call('POST', '/execute/async', {
            script:
              'const done = arguments[arguments.length - 1];' +
              'globalThis[arguments[0]](...arguments[1]).then((value) => done({ value }), (e) => done({ error: String(e) }));',
            args: [name, args],
          });
          if ('error' in answer) throw new Error(answer.error);
          return answer.value;
        },
      },
    ];
    return { engines, close };
  } catch (error) {
    await close();
    throw error;
  }
}
