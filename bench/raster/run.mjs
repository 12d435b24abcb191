// Prints the median and 95th percentile time to turn a 30-line receipt into printer bytes in
// headless Chromium, beside the pixel stage alone measured in the same run.
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 20);
const lines = Number(process.env.LINES ?? 30);
const targets = { median: 60, floorRatio: 4, first: 300 };

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'raster', fn: 'benchRun', args: [rounds, lines], splitting: true });
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const median = quantile(r.times, 0.5);
const p95 = quantile(r.times, 0.95);
const floor = quantile(r.floor, 0.5);
const ratio = median / floor;
const verdicts = [r.firstMs <= targets.first, median <= targets.median, ratio <= targets.floorRatio];
const met = (ok) => (ok ? 'met' : 'NOT met');
console.log(`raster bench: ${lines}-line "jadvali" receipt, 72 mm at 203 dpi (568 dots, ${r.rows} rows, ${r.bytes} bytes), ${rounds} conversions after one warm-up, headless Chromium`);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(`  first conversion, chunk load included: ${r.firstMs.toFixed(1)} ms (target <= ${targets.first} ms: ${met(verdicts[0])})`);
console.log(`  median: ${median.toFixed(1)} ms (target <= ${targets.median} ms: ${met(verdicts[1])}); 95th percentile: ${p95.toFixed(1)} ms`);
console.log(`  floor (fresh canvas, draw the decoded picture, read back, threshold, assemble): median ${floor.toFixed(1)} ms`);
console.log(`  ratio ${ratio.toFixed(2)}x (target <= ${targets.floorRatio}x: ${met(verdicts[2])})`);
if (verdicts.includes(false)) process.exitCode = 1;
