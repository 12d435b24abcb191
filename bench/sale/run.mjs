// Prints the median and 99th percentile save time of a sale finalized into headless Chromium's
// real IndexedDB, with the real sync engine (device not enrolled, so nothing leaves the machine),
// beside the floor measured in the same run: the same records written by bare IndexedDB calls in
// one transaction. The ratio of the medians is the verdict; the times count on a quiet machine.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 1000);
const targets = { median: 10, p99: 30, ratio: 4 };
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'sale', fn: 'benchRun', args: [count, process.env.FAKE_SYNC === '1'] });
const median = at(r.times, 0.5);
const p99 = at(r.times, 0.99);
const floorMedian = at(r.floor, 0.5);
const ratio = median / floorMedian;
console.log(`sale bench: ${count} sales of 10 lines finalized one after another, headless Chromium IndexedDB`);
console.log(verdicts.machine());
console.log(`  median save time per sale: ${median.toFixed(2)} ms (target < ${targets.median} ms: ${verdicts.absolute(median < targets.median)})`);
console.log(`  99th percentile save time: ${p99.toFixed(2)} ms (target < ${targets.p99} ms: ${verdicts.absolute(p99 < targets.p99)})`);
console.log(`  floor (the same records put bare in one transaction): median ${floorMedian.toFixed(2)} ms, 99th percentile ${at(r.floor, 0.99).toFixed(2)} ms`);
console.log(`  ratio ${ratio.toFixed(2)}x at the median (target <= ${targets.ratio}x: ${verdicts.always(ratio <= targets.ratio)})`);
console.log(`  slowest: ${Math.max(...r.times).toFixed(2)} ms; last sale ${r.lastNumber}, exit slip ${r.lastSlip}`);
verdicts.finish();
