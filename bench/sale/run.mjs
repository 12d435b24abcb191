// Prints the median and 99th percentile save time of a sale finalized into headless Chromium's
// real IndexedDB, with the real sync engine (device not enrolled, so nothing leaves the machine).
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 1000);
const targets = { median: 10, p99: 30 };

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'sale', fn: 'benchRun', args: [count, process.env.FAKE_SYNC === '1'] });
const sorted = [...r.times].sort((a, b) => a - b);
const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
const median = at(0.5);
const p99 = at(0.99);
const verdict = (value, target) => `target < ${target} ms: ${value < target ? 'met' : 'NOT met'}`;
console.log(`sale bench: ${count} sales of 10 lines finalized one after another, headless Chromium IndexedDB`);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(`  median save time per sale: ${median.toFixed(2)} ms (${verdict(median, targets.median)})`);
console.log(`  99th percentile save time: ${p99.toFixed(2)} ms (${verdict(p99, targets.p99)})`);
console.log(`  slowest: ${sorted[sorted.length - 1].toFixed(2)} ms; last sale ${r.lastNumber}, exit slip ${r.lastSlip}`);
if (!(median < targets.median && p99 < targets.p99)) process.exitCode = 1;
