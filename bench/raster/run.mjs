// Prints the median and 95th percentile time to turn a 30-line receipt into printer bytes in
// headless Chromium, beside the pixel stage alone measured in the same run: their ratio is the
// verdict, the times themselves count on a quiet machine.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 20);
const lines = Number(process.env.LINES ?? 30);
const targets = { median: 60, floorRatio: 4, first: 300 };
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'raster', fn: 'benchRun', args: [rounds, lines], splitting: true });
const median = at(r.times, 0.5);
const p95 = at(r.times, 0.95);
const floor = at(r.floor, 0.5);
const ratio = median / floor;
console.log(`raster bench: ${lines}-line "jadvali" receipt, 72 mm at 203 dpi (568 dots, ${r.rows} rows, ${r.bytes} bytes), ${rounds} conversions after one warm-up, headless Chromium`);
console.log(verdicts.machine());
console.log(`  first conversion, chunk load included: ${r.firstMs.toFixed(1)} ms (target <= ${targets.first} ms: ${verdicts.absolute(r.firstMs <= targets.first)})`);
console.log(`  median: ${median.toFixed(1)} ms (target <= ${targets.median} ms: ${verdicts.absolute(median <= targets.median)}); 95th percentile: ${p95.toFixed(1)} ms`);
console.log(`  floor (fresh canvas, draw the decoded picture, read back, threshold, assemble): median ${floor.toFixed(1)} ms`);
console.log(`  ratio ${ratio.toFixed(2)}x (target <= ${targets.floorRatio}x: ${verdicts.always(ratio <= targets.floorRatio)})`);
verdicts.finish();
