// Prints the median and 99th percentile time from a sale's submit to its notice on the sale page's
// submission, beside the floor measured in the same run: the same carts finalized by the builder
// alone, into the same headless Chromium IndexedDB with the same sync engine.
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 300);
const targetRatio = 1.3;

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'submit', fn: 'benchRun', args: [count] });
const quantile = (times, q) => {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const median = quantile(r.submitTimes, 0.5);
const p99 = quantile(r.submitTimes, 0.99);
const floorMedian = quantile(r.floorTimes, 0.5);
const floorP99 = quantile(r.floorTimes, 0.99);
const ratio = median / floorMedian;
console.log(`submit bench: ${count} cash sales of 10 lines submitted, each beside the same cart finalized alone, headless Chromium IndexedDB`);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(`  submit to notice: median ${median.toFixed(2)} ms, 99th percentile ${p99.toFixed(2)} ms`);
console.log(`  floor (finalizeSale alone): median ${floorMedian.toFixed(2)} ms, 99th percentile ${floorP99.toFixed(2)} ms`);
console.log(`  median / floor median: ${ratio.toFixed(2)} (target ≤ ${targetRatio}: ${ratio <= targetRatio ? 'met' : 'NOT met'})`);
if (ratio > targetRatio) process.exitCode = 1;
