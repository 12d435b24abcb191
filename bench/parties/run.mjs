// Prints the time from the parties route to its first rows laid out beside a bare read of the
// first parties, and until every party is read and counted beside a bare read of all, in the same
// run; and the time from a keystroke in its search box to the list laid out beside the search
// alone on the same ready index. The verdicts are the ratios to those floors at the median (a 95th
// percentile of a floor of a few milliseconds is set by the machine rather than the page, so it is
// printed only); on a quiet machine the first rows must also come within 200 ms at the median, and
// a keystroke within the floor's median and 16 ms at its own.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, figures, searchKeystrokes, spread, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 50000);
const opens = Number(process.env.OPENS ?? 10);
const passes = Number(process.env.PASSES ?? 3);
const openTarget = 200;
const margin = 16;
// The first rows' floor is a read of a few milliseconds, and the page adds a fixed cost of its own (the
// route, the page, its first layout) of some tens, so their ratio sits at 5-8x; a page that read every
// party before it drew one would be at hundreds.
const ratioTargets = { open: 15, all: 2, type: 6 };
const verdicts = new Verdicts();

// A name typed and taken back, a mobile in Persian digits, a code, a miss, and clearing after each.
const keystrokes = searchKeystrokes('طرف حساب آزمایشی ۴۲', '۰۹۱۲۰۰۴۲', 'p4321', 'zzq');

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'parties',
  fn: 'benchRun',
  args: [count, opens, keystrokes, passes],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const openMedian = at(r.open, 0.5);
const typeMedian = at(r.type, 0.5);
const floorMedian = at(r.floor, 0.5);
const openRatio = openMedian / at(r.floorOpen, 0.5);
const allRatio = at(r.all, 0.5) / at(r.floorAll, 0.5);
const typeRatio = typeMedian / floorMedian;
console.log(`parties bench: ${r.count} parties in headless Chromium IndexedDB, ${r.open.length} opens, ${r.type.length} keystrokes`);
console.log(verdicts.machine());
console.log(`  route "customer" to first rows laid out: ${figures(r.open)} (target median <= ${openTarget} ms: ${verdicts.absolute(openMedian <= openTarget)})`);
console.log(`  floor (a bare read of the first ${r.firstRows} parties): ${figures(r.floorOpen)}`);
console.log(`  ratio ${openRatio.toFixed(2)}x at the median (target <= ${ratioTargets.open}x: ${verdicts.always(openRatio <= ratioTargets.open)})`);
console.log(`  route "customer" to every party read and counted: ${figures(r.all)}`);
console.log(`  floor (allCustomer alone): ${figures(r.floorAll)}`);
console.log(`  ratio ${allRatio.toFixed(2)}x at the median (target <= ${ratioTargets.all}x: ${verdicts.always(allRatio <= ratioTargets.all)})`);
console.log(`  keystroke to list laid out: ${figures(r.type)}`);
console.log(`  floor (the search alone on the ready index): ${figures(r.floor)}`);
console.log(`  floor spread: ${spread(r.floor)}`);
console.log(`  ratio ${typeRatio.toFixed(2)}x at the median (target <= ${ratioTargets.type}x: ${verdicts.always(typeRatio <= ratioTargets.type)}); at the p95 ${(at(r.type, 0.95) / at(r.floor, 0.95)).toFixed(2)}x, printed only`);
console.log(`  target median <= floor median + ${margin} ms = ${(floorMedian + margin).toFixed(2)} ms: ${verdicts.absolute(typeMedian <= floorMedian + margin)}`);
console.log(`  index builds while typing: ${r.rebuilds} (target 0: ${verdicts.always(r.rebuilds === 0)})`);
console.log(`  most row elements at once ${r.shown}; last count shown ${r.heading}`);
verdicts.finish();
