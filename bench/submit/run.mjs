// Prints the median and 99th percentile time from a sale's submit to its notice on the sale page's
// submission, beside the floor measured in the same run: the same carts finalized by the builder
// alone, into the same headless Chromium IndexedDB with the same sync engine.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 300);
const targetRatio = 1.3;
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'submit', fn: 'benchRun', args: [count] });
const median = at(r.submitTimes, 0.5);
const p99 = at(r.submitTimes, 0.99);
const floorMedian = at(r.floorTimes, 0.5);
const floorP99 = at(r.floorTimes, 0.99);
const ratio = median / floorMedian;
console.log(`submit bench: ${count} cash sales of 10 lines submitted, each beside the same cart finalized alone, headless Chromium IndexedDB`);
console.log(verdicts.machine());
console.log(`  submit to notice: median ${median.toFixed(2)} ms, 99th percentile ${p99.toFixed(2)} ms`);
console.log(`  floor (finalizeSale alone): median ${floorMedian.toFixed(2)} ms, 99th percentile ${floorP99.toFixed(2)} ms`);
console.log(`  median / floor median: ${ratio.toFixed(2)} (target ≤ ${targetRatio}: ${verdicts.always(ratio <= targetRatio)})`);
verdicts.finish();
