// Prints the median and 95th percentile of a shift's local figures in headless Chromium's
// IndexedDB, beside one index read of that shift's sales in the same run.
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, figures } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const env = (key, fallback) => Number(process.env[key] ?? fallback);
const args = [env('SALES', 20000), env('DOCS', 2000), env('MOVES', 500), env('CURRENT', 200), env('RUNS', 30)];
const targetMs = 50;
const targetRatio = 3;

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'shift', fn: 'benchRun', args });
const median = at(r.compute, 0.5);
const ratio = median / at(r.floor, 0.5);
const met = median <= targetMs && ratio <= targetRatio;
console.log(
  `shift bench: ${r.sales} sales of 10 lines, ${r.docs} money documents, ${r.moves} cash movements; current shift of ${r.current} sales, headless Chromium IndexedDB`,
);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(`  computeLocalReport (${r.compute.length} runs): ${figures(r.compute, 1)}  [${r.tedadForosh} sales counted, expected cash ${r.mablaghSystem}]`);
console.log(`  floor (one index read of the shift's sales): ${figures(r.floor, 1)}`);
console.log(
  `  ratio ${ratio.toFixed(2)}x at the median (target: median <= ${targetMs} ms and <= ${targetRatio}x: ${met ? 'met' : 'NOT met'})`,
);
if (!met) process.exitCode = 1;
