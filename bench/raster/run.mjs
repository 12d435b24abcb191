// Prints the median and 95th percentile time to turn a 30-line receipt into printer bytes in
// headless Chromium, beside the pixel stage alone measured in the same run: their ratio is the
// verdict. The first conversion's time counts on a quiet machine.
//
// A conversion is two stages: the receipt laid out in a frame and decoded as a picture, then the
// picture drawn, read back and thresholded (the pixel stage, the floor). Both are printed apart.
// On a quiet machine the floor alone takes about 40 ms and the layout stage about 30, so a fixed
// target of 60 ms asked for less than the two stages cost however the code around them was
// written. The median's target is therefore set from the floor of the same run: at most three
// times it. The two stages come to under twice the floor on a quiet machine, and on a loaded one
// the whole conversion slows more than the floor does (2.3x at a load of 15 on 8 cores).
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 20);
const lines = Number(process.env.LINES ?? 30);
const targets = { floorRatio: 3, first: 300 };
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'raster', fn: 'benchRun', args: [rounds, lines], splitting: true });
const median = at(r.times, 0.5);
const p95 = at(r.times, 0.95);
const floor = at(r.floor, 0.5);
const ratio = median / floor;
console.log(`raster bench: ${lines}-line "jadvali" receipt, 72 mm at 203 dpi (568 dots, ${r.rows} rows, ${r.bytes} bytes), ${rounds} conversions after one warm-up, headless Chromium`);
console.log(verdicts.machine());
console.log(`  first conversion, chunk load included: ${r.firstMs.toFixed(1)} ms (target <= ${targets.first} ms: ${verdicts.absolute(r.firstMs <= targets.first)})`);
console.log(`  median: ${median.toFixed(1)} ms; 95th percentile: ${p95.toFixed(1)} ms`);
console.log(`  floor (fresh canvas, draw the decoded picture, read back, threshold, assemble): median ${floor.toFixed(1)} ms`);
console.log(`  layout stage alone (the receipt laid out in a frame and decoded as a picture): median ${at(r.layout, 0.5).toFixed(1)} ms`);
console.log(`  pixel stage on a picture never drawn before: median ${at(r.firstDraw, 0.5).toFixed(1)} ms`);
console.log(`  ratio ${ratio.toFixed(2)}x at the median (target <= ${targets.floorRatio}x: ${verdicts.always(ratio <= targets.floorRatio)})`);
verdicts.finish();
