// Shared harness of the browser tests: builds (or reuses) dist/web, serves it on a loopback port with an
// SPA fallback, and drives Debian's Chromium through playwright-core. Every test file starts its own
// harness and closes it; nothing listens beyond 127.0.0.1.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, statSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from 'playwright-core';

import { startStandIn, type StandIn, type StandInOptions } from '../../tools/stand-in/server';

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const WEB_DIST = join(REPO_ROOT, 'dist/web');
export const SCREENSHOT_DIR = join(REPO_ROOT, 'test-results/screenshots');
export { CHROMIUM_PATH, CHROMIUM_FLAGS } from '../../tools/test/chromium.mjs';
import { CHROMIUM_PATH, CHROMIUM_FLAGS } from '../../tools/test/chromium.mjs';

const BUILD_INPUTS = ['web', 'angular.json', 'package-lock.json', 'tsconfig.json', 'tsconfig.app.json'];

function newestMtime(path: string): number {
  const st = statSync(path, { throwIfNoEntry: false });
  if (!st) return 0;
  if (!st.isDirectory()) return st.mtimeMs;
  let newest = st.mtimeMs;
  for (const name of readdirSync(path)) {
    if (name.endsWith('.test.ts')) continue; // unit tests are not part of the bundle
    newest = Math.max(newest, newestMtime(join(path, name)));
  }
  return newest;
}

/**
 * Returns dist/web, building it first when it is missing or older than its sources.
 * WEB_DIST_REUSE=1 skips the age check (use what is there).
 */
export function ensureWebBuild(): string {
  const index = join(WEB_DIST, 'index.html');
  const built = statSync(index, { throwIfNoEntry: false })?.mtimeMs ?? 0;
  const fresh = built > 0 && (process.env['WEB_DIST_REUSE'] === '1' ||
    BUILD_INPUTS.every((p) => newestMtime(join(REPO_ROOT, p)) <= built));
  if (fresh) return WEB_DIST;
  const run = spawnSync('npx', ['ng', 'build'], { cwd: REPO_ROOT, stdio: ['ignore', 'ignore', 'inherit'] });
  if (run.status !== 0 || !existsSync(index)) throw new Error(`web build failed (exit ${run.status})`);
  return WEB_DIST;
}

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

export interface StaticServer {
  /** Base address without a trailing slash, such as http://127.0.0.1:41234. */
  readonly url: string;
  readonly port: number;
  /** Paths requested so far, in order (path and query). */
  readonly requests: readonly string[];
  close(): Promise<void>;
}

export interface ServeOptions {
  /** Extra response headers on every answer (a Content-Security-Policy, for instance). */
  headers?: Record<string, string>;
}

/**
 * Serves a directory on 127.0.0.1 and a free port. A path that names no file and whose last segment has
 * no dot is answered with index.html (the SPA fallback); any other missing path is a 404.
 */
export async function serveStatic(root: string, options: ServeOptions = {}): Promise<StaticServer> {
  const base = resolve(root);
  const requests: string[] = [];
  const server: Server = createServer(async (req, res) => {
    const target = new URL(req.url ?? '/', 'http://127.0.0.1');
    requests.push(target.pathname + target.search);
    let pathname: string;
    try {
      pathname = decodeURIComponent(target.pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    let file = normalize(join(base, pathname));
    if (file !== base && !file.startsWith(base + sep)) {
      res.writeHead(403).end();
      return;
    }
    if (statSync(file, { throwIfNoEntry: false })?.isDirectory()) file = join(file, 'index.html');
    if (!existsSync(file)) {
      const last = pathname.split('/').pop() ?? '';
      if (last.includes('.')) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      file = join(base, 'index.html');
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
        ...options.headers,
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(500).end();
    }
  });
  await new Promise<void>((ok, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => ok());
  });
  const port = (server.address() as AddressInfo).port;
  return {
    url: `http://127.0.0.1:${port}`,
    port,
    requests,
    close: () =>
      new Promise<void>((ok) => {
        server.closeAllConnections();
        server.close(() => ok());
      }),
  };
}

/** Launches /usr/bin/chromium headless with the project's flags and a fresh, temporary profile. */
export function launchChromium(extraArgs: readonly string[] = []): Promise<Browser> {
  // playwright-core gives every launch its own new --user-data-dir and removes it on close.
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...CHROMIUM_FLAGS, ...extraArgs] });
}

export interface HarnessOptions {
  /** Directory to serve; default dist/web, built first when stale. */
  root?: string;
  /** Extra response headers of the web server. */
  headers?: Record<string, string>;
  /** Also starts the stand-in back-office server in-process (true, or its options); see `standIn`. */
  standIn?: boolean | StandInOptions;
  /** Further Chromium flags, such as a fake camera's video file. */
  chromiumArgs?: readonly string[];
}

export interface OpenOptions {
  viewport?: { width: number; height: number };
  colorScheme?: 'light' | 'dark';
  reducedMotion?: 'reduce' | 'no-preference';
  /** Local-storage entries of the app's origin present before the page's first script. */
  localStorage?: Record<string, string>;
  /** Makes every access to window.localStorage throw, as a browser that refuses storage does. */
  blockStorage?: boolean;
  /** Further options of the browser context. */
  context?: BrowserContextOptions;
}

export interface Harness {
  readonly browser: Browser;
  readonly server: StaticServer;
  /** Base address of the web UI, such as http://127.0.0.1:41234. */
  readonly baseUrl: string;
  /** The stand-in server started with the `standIn` option (its `url` is the register's server address). */
  readonly standIn: StandIn | undefined;
  /** A new isolated browser context (own storage) set up from the options. */
  newContext(options?: OpenOptions): Promise<BrowserContext>;
  /** Opens `path` (relative to the base address) in a new isolated context and waits for the load event. */
  open(path?: string, options?: OpenOptions): Promise<Page>;
  /**
   * Opens a page of the app's origin made of the start page's head (the theme script and the global
   * stylesheet, no app module) and the given body markup: for checking styles on hand-written markup.
   */
  openFixture(bodyHtml: string, options?: OpenOptions): Promise<Page>;
  /** Saves a full-page PNG under test-results/screenshots/NAME.png and returns its path. */
  screenshot(page: Page, name: string): Promise<string>;
  /** Closes every context, the browser, the web server and the stand-in server. */
  close(): Promise<void>;
}

export async function startHarness(options: HarnessOptions = {}): Promise<Harness> {
  const root = options.root ?? ensureWebBuild();
  const started: Array<() => Promise<void>> = [];
  try {
    const server = await serveStatic(root, { headers: options.headers });
    started.push(() => server.close());
    const standIn = options.standIn
      ? await startStandIn(options.standIn === true ? {} : options.standIn)
      : undefined;
    if (standIn) started.push(() => standIn.stop());
    const browser = await launchChromium(options.chromiumArgs);
    started.push(() => browser.close());

    const newContext = async (o: OpenOptions = {}): Promise<BrowserContext> => {
      const context = await browser.newContext({
        viewport: o.viewport ?? { width: 1280, height: 800 },
        colorScheme: o.colorScheme ?? 'light',
        reducedMotion: o.reducedMotion ?? 'no-preference',
        locale: 'fa-IR',
        storageState: o.localStorage
          ? {
              cookies: [],
              origins: [
                {
                  origin: server.url,
                  localStorage: Object.entries(o.localStorage).map(([name, value]) => ({ name, value })),
                },
              ],
            }
          : undefined,
        ...o.context,
      });
      if (o.blockStorage) {
        await context.addInitScript(() => {
          Object.defineProperty(window, 'localStorage', {
            configurable: true,
            get() {
              throw new DOMException('Access is denied for this document.', 'SecurityError');
            },
          });
        });
      }
      return context;
    };

    return {
      browser,
      server,
      baseUrl: server.url,
      standIn,
      newContext,
      async open(path = '/', o = {}) {
        const context = await newContext(o);
        const page = await context.newPage();
        await page.goto(new URL(path, server.url + '/').href, { waitUntil: 'load' });
        return page;
      },
      async openFixture(bodyHtml, o = {}) {
        const index = await readFile(join(root, 'index.html'), 'utf8');
        const html = index
          .replace(/<script\b[^>]*type="module"[^>]*><\/script>/g, '')
          .replace(/<body>[\s\S]*<\/body>/, () => `<body>${bodyHtml}</body>`);
        const context = await newContext(o);
        const page = await context.newPage();
        const address = `${server.url}/__fixture`;
        await page.route(address, (route) =>
          route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html }),
        );
        await page.goto(address, { waitUntil: 'load' });
        return page;
      },
      async screenshot(page, name) {
        mkdirSync(SCREENSHOT_DIR, { recursive: true });
        const path = join(SCREENSHOT_DIR, `${name}.png`);
        await page.screenshot({ path, fullPage: true });
        return path;
      },
      async close() {
        for (const stop of started.reverse()) await stop().catch(() => {});
      },
    };
  } catch (err) {
    for (const stop of started.reverse()) await stop().catch(() => {});
    throw err;
  }
}
