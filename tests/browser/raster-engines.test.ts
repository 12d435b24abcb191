// The fixture pages converted in Chromium and in WebKitGTK (the desktop host's engine), each page
// served with the host's content policy. Every picture is kept as PBM and PNG under
// test-results/raster, and the two engines' pictures are compared by structure: text is drawn a
// few dots apart by each engine, so pixel counts never match exactly.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { build } from 'esbuild';
import { chromium, type Browser, type Page } from 'playwright-core';

import { readEscPos, toPbm } from '../../web/print/raster/testing/escpos-reader';
import { BLACK_SQUARE_SVG, inkBands, RASTER_FIXTURES, type FixtureUrls, type RasterOutcome } from '../../web/print/raster/testing/raster-fixtures';
import { inkOf } from '../../web/print/raster/testing/escpos-reader';
import { CHROMIUM_FLAGS, CHROMIUM_PATH, REPO_ROOT } from './harness';
import { startWebKitSession, type WebKitSession } from './webkit-session';

// The desktop host's policy for its own pages, less the bridge's scheme.
const HOST_CSP =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'";
const OUT_DIR = join(REPO_ROOT, 'test-results/raster');
const URLS: FixtureUrls = { missingImage: '/missing-logo.png', blackImage: '/black.svg' };

interface WireOutcome extends Omit<RasterOutcome, 'bytes'> {
  bytes: string | null;
}

type Engine = { name: string; run(index: number): Promise<WireOutcome> };

async function servePage(): Promise<Server> {
  const bundle = await build({
    entryPoints: [join(REPO_ROOT, 'tests/browser/raster-page.ts')],
    bundle: true,
    format: 'iife',
    write: false,
    logLevel: 'silent',
  });
  const script = bundle.outputFiles[0].text;
  const server = createServer((req, res) => {
    if (req.url === '/') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'content-security-policy': HOST_CSP });
      res.end('<!doctype html><html lang="fa" dir="rtl"><meta charset="utf-8"><body><script src="/raster.js"></script></body></html>');
    } else if (req.url === '/raster.js') res.writeHead(200, { 'content-type': 'text/javascript' }).end(script);
    else if (req.url === '/black.svg') res.writeHead(200, { 'content-type': 'image/svg+xml' }).end(BLACK_SQUARE_SVG);
    else res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  return server;
}

// ImageMagick's default policy refuses pictures metres long; those stay PBM only.
const PNG_MAX_ROWS = 10_000;

function keepPicture(engine: string, fixture: number, bytes: Uint8Array): void {
  const base = join(OUT_DIR, `${fixture + 1}-${engine.toLowerCase()}`);
  const picture = readEscPos(bytes);
  writeFileSync(`${base}.pbm`, toPbm(picture));
  if (picture.height > PNG_MAX_ROWS) return;
  const convert = spawnSync('convert', [`${base}.pbm`, `${base}.png`], { stdio: ['ignore', 'ignore', 'inherit'] });
  assert.equal(convert.status, 0, `convert ${base}.pbm failed`);
}

describe('page conversion in Chromium and WebKitGTK', () => {
  let server: Server;
  let browser: Browser;
  let webkit: WebKitSession;
  const engines: Engine[] = [];

  before(async () => {
    rmSync(OUT_DIR, { recursive: true, force: true });
    mkdirSync(OUT_DIR, { recursive: true });
    server = await servePage();
    const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;

    browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_FLAGS });
    const page: Page = await browser.newPage();
    const violations: string[] = [];
    page.on('console', (m) => m.type() === 'error' && violations.push(m.text()));
    await page.goto(url);
    await page.waitForFunction(() => 'rasterFixture' in globalThis);
    engines.push({
      name: 'Chromium',
      run: (index) => page.evaluate(([i, u]) => (globalThis as any).rasterFixture(i, u), [index, URLS] as const),
    });

    webkit = await startWebKitSession();
    await webkit.call('POST', '/timeouts', { script: 120_000 });
    await webkit.call('POST', '/url', { url });
    engines.push({
      name: 'WebKitGTK',
      run: (index) =>
        webkit.call('POST', '/execute/async', {
          script:
            'const done = arguments[arguments.length - 1];' +
            'globalThis.rasterFixture(arguments[0], arguments[1]).then(done, (e) => done({ bytes: null, error: String(e), frames: -1 }));',
          args: [index, URLS],
        }),
    });
  });

  after(async () => {
    await webkit?.close();
    await browser?.close();
    server?.close();
  });

  RASTER_FIXTURES.forEach((fixture, index) => {
    test(fixture.name, async () => {
      const pictures = new Map<string, ReturnType<typeof readEscPos>>();
      for (const engine of engines) {
        const wire = await engine.run(index);
        const bytes = wire.bytes === null ? null : Uint8Array.from(Buffer.from(wire.bytes, 'base64'));
        try {
          // Kept first, so a failing picture is there to look at.
          if (bytes) keepPicture(engine.name, index, bytes);
          fixture.check({ ...wire, bytes });
        } catch (e) {
          throw new Error(`${engine.name}: ${(e as Error).message}`);
        }
        if (bytes) pictures.set(engine.name, readEscPos(bytes));
      }
      const [a, b] = [pictures.get('Chromium'), pictures.get('WebKitGTK')];
      if (!a || !b) return;
      assert.equal(b.width, a.width, 'widths differ');
      const [bandsA, bandsB] = [inkBands(a), inkBands(b)];
      assert.equal(bandsB.length, bandsA.length, `lines of ink: Chromium ${bandsA.length}, WebKitGTK ${bandsB.length}`);
      bandsA.forEach((band, i) => {
        assert.ok(Math.abs(bandsB[i].top - band.top) <= 4, `line ${i + 1} starts at row ${band.top} and ${bandsB[i].top}`);
        assert.ok(Math.abs(bandsB[i].bottom - band.bottom) <= 4, `line ${i + 1} ends at row ${band.bottom} and ${bandsB[i].bottom}`);
      });
      const [inkA, inkB] = [inkOf(a).black, inkOf(b).black];
      assert.ok(Math.abs(inkA - inkB) <= Math.max(16, inkA * 0.05), `black dots: Chromium ${inkA}, WebKitGTK ${inkB}`);
    });
  });
});
