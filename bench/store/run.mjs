// Bundles the page, serves it on loopback, runs it in headless Chromium and prints the figures.
import { build } from 'esbuild';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 3);
const count = Number(process.env.COUNT ?? 50000);
const target = 1.3;

const bundle = await build({
  entryPoints: [join(here, 'page.ts')],
  bundle: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  write: false,
  define: { ngDevMode: 'false' },
  logLevel: 'error',
});
const script = bundle.outputFiles[0].text;
const html = '<!doctype html><meta charset="utf-8"><script type="module" src="/bench.js"></script>';

const server = createServer((req, res) => {
  if (req.url === '/bench.js') res.writeHead(200, { 'content-type': 'text/javascript' }).end(script);
  else res.writeHead(200, { 'content-type': 'text/html' }).end(html);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const { port } = server.address();

const profile = mkdtempSync(join(process.env.BENCH_PROFILE_ROOT ?? tmpdir(), 'bench-store-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROME_BIN ?? '/usr/bin/chromium',
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => typeof globalThis.benchRun === 'function');
  const r = await page.evaluate(([n, c]) => globalThis.benchRun(n, c), [rounds, count]);

  const perSecond = (ms) => Math.round(r.count / (ms / 1000));
  console.log(`store bench: ${r.count} Kala records, median of ${r.rounds} rounds, headless Chromium IndexedDB`);
  console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
  for (const [label, title] of [
    ['oneWrite', 'one putKala call'],
    ['pages500', 'putKala in pages of 500'],
  ]) {
    const ratio = r[`${label}.storeMs`] / r[`${label}.floorMs`];
    console.log(
      `  ${title}: store ${perSecond(r[`${label}.storeMs`])} records/s (${r[`${label}.storeMs`].toFixed(0)} ms), ` +
        `bare put ${perSecond(r[`${label}.floorMs`])} records/s (${r[`${label}.floorMs`].toFixed(0)} ms), ` +
        `ratio ${ratio.toFixed(2)}x (target <= ${target}x: ${ratio <= target ? 'met' : 'NOT met'})`,
    );
  }
  console.log(`  findKalaByCode: ${Math.round(r['byCode.perSecond'])} lookups/s`);
  console.log(
    `  findKalaByBarcode: ${r['byBarcode.msEach'].toFixed(1)} ms per lookup, ${r['byBarcode.fullScanMs'].toFixed(0)} ms for a full scan without a hit`,
  );
  console.log(`  allKala: ${r['allKala.ms'].toFixed(0)} ms for ${r.count} records`);
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
