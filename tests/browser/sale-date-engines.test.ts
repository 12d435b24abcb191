// The sales history's date text in headless Chromium and in WebKitGTK, the desktop host's engine:
// both write the Solar Hijri date and 24-hour time alike, whatever their locale data puts between
// the parts.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { build } from 'esbuild';
import type { Browser } from 'playwright-core';

import { REPO_ROOT, launchChromium } from './harness';
import { startWebKitSession, type WebKitSession } from './webkit-session';

const ZONE = 'Asia/Tehran';
const CASES: [string, string][] = [
  ['2026-03-01T20:31:00.000Z', '۱۴۰۴/۱۲/۱۱ ۰۰:۰۱'],
  ['2026-03-01T20:29:00.000Z', '۱۴۰۴/۱۲/۱۰ ۲۳:۵۹'],
  ['2025-03-20T20:30:00.000Z', '۱۴۰۴/۰۱/۰۱ ۰۰:۰۰'],
  ['2025-06-15T09:05:00.000Z', '۱۴۰۴/۰۳/۲۵ ۱۲:۳۵'],
  ['2026-09-22T11:59:00.000Z', '۱۴۰۵/۰۶/۳۱ ۱۵:۲۹'],
];

let script: string;
let browser: Browser;
let webkit: WebKitSession;

before(async () => {
  const out = await build({
    entryPoints: [join(REPO_ROOT, 'web/history/sale-text.ts')],
    bundle: true,
    format: 'iife',
    globalName: 'saleText',
    write: false,
    logLevel: 'silent',
  });
  script = out.outputFiles[0].text;
  browser = await launchChromium();
  // MiniBrowser takes its time zone from the environment it is started in.
  process.env['TZ'] = ZONE;
  webkit = await startWebKitSession();
});
after(async () => {
  await webkit?.close();
  await browser?.close();
});

const expression = (times: string[]) => `(() => { ${script}; return ${JSON.stringify(times)}.map((t) => saleText.formatSaleDate(t)); })()`;

describe('sale dates in both engines', () => {
  const times = CASES.map(([t]) => t);
  const expected = CASES.map(([, shown]) => shown);

  it('Chromium', async () => {
    const context = await browser.newContext({ timezoneId: ZONE, locale: 'fa-IR' });
    const page = await context.newPage();
    assert.deepEqual(await page.evaluate(expression(times)), expected);
    await context.close();
  });

  it('WebKitGTK', async () => {
    const shown = await webkit.call('POST', '/execute/sync', { script: `return ${expression(times)};`, args: [] });
    assert.deepEqual(shown, expected);
  });
});
