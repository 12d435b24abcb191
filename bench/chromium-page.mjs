// Bundles a benchmark page, serves it on loopback, opens it in headless Chromium with a fresh
// profile and gives the result of the page's global function; everything is stopped afterwards.
import { build } from 'esbuild';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../tools/test/chromium.mjs';

/**
 * `tsconfigRaw` is handed to esbuild for pages whose imports need particular compiler options;
 * `extraArgs` are further Chromium flags and `contextOptions` further browser-context options.
 * With `splitting`, dynamic imports become chunks of their own that the page fetches when it
 * reaches them, as the app's build does.
 */
export async function runInChromium({ entry, name, fn, args, tsconfigRaw, extraArgs = [], contextOptions = {}, splitting = false }) {
  const bundle = await build({
    entryPoints: { bench: entry },
    bundle: true,
    format: 'esm',
    target: 'es2022',
    minify: true,
    write: false,
    splitting,
    outdir: '/',
    chunkNames: 'chunk-[hash]',
    tsconfigRaw,
    define: { ngDevMode: 'false' },
    logLevel: 'error',
  });
  const scripts = new Map(bundle.outputFiles.map((file) => [file.path, file.text]));
  const html = '<!doctype html><meta charset="utf-8"><script type="module" src="/bench.js"></script>';

  // A page isolated from other origins reads the clock in steps of microseconds rather than a
  // tenth of a millisecond, which is the whole of a fast floor.
  const isolated = { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' };
  const server = createServer((req, res) => {
    const script = scripts.get(req.url);
    if (script !== undefined) res.writeHead(200, { ...isolated, 'content-type': 'text/javascript' }).end(script);
    else res.writeHead(200, { ...isolated, 'content-type': 'text/html' }).end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();

  const profile = mkdtempSync(join(process.env.BENCH_PROFILE_ROOT ?? tmpdir(), `bench-${name}-`));
  const context = await chromium.launchPersistentContext(profile, {
    ...contextOptions,
    executablePath: CHROMIUM_PATH,
    args: [...CHROMIUM_FLAGS, ...extraArgs],
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    page.on('pageerror', (error) => console.error(`[bench ${name}] page error:`, error));
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction((f) => typeof globalThis[f] === 'function', fn);
    return await page.evaluate(([f, a]) => globalThis[f](...a), [fn, args]);
  } finally {
    await context.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}
