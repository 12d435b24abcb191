// Prints the time from the sales route to its first rows beside a bare read of the newest rows, and
// until every sale is read beside a bare read of all, in the same run; and the time from a
// keystroke in the search box to the filtered list laid out beside the filter alone. The ratios to
// those floors are the verdicts; on a quiet machine the first rows must also come within 200 ms at
// the median and a keystroke within 30 ms at the 95th percentile.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, figures, searchKeystrokes, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sales = Number(process.env.SALES ?? 20000);
const opens = Number(process.env.OPENS ?? 10);
const passes = Number(process.env.PASSES ?? 3);
const ratioTargets = { open: 4, all: 2, type: 10 };
const verdicts = new Verdicts();

// Typing a number, taking it back, Persian digits, a party's id, a text that finds nothing, and clearing.
const keystrokes = searchKeystrokes('P1-0012', '۰۰۰۱۲۳', '0000000004', 'zz9');

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'history',
  fn: 'benchRun',
  args: [sales, opens, keystrokes, passes],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const openMedian = at(r.open, 0.5);
const openTarget = 200;
const typeP95 = at(r.type, 0.95);
const typeTarget = 30;
const openRatio = openMedian / at(r.floor, 0.5);
const allRatio = at(r.all, 0.5) / at(r.floorAll, 0.5);
const typeRatio = typeP95 / at(r.floorType, 0.95);
console.log(`history bench: ${r.count} sales of 3 lines in headless Chromium IndexedDB; ${r.open.length} opens, ${r.type.length} keystrokes`);
console.log(verdicts.machine());
console.log(`  route "sales" to first rows laid out: ${figures(r.open, 1)} (target median <= ${openTarget} ms: ${verdicts.absolute(openMedian <= openTarget)})`);
console.log(`  floor (a bare read of the newest ${r.firstRows} sales): ${figures(r.floor, 1)}`);
console.log(`  ratio ${openRatio.toFixed(2)}x at the median (target <= ${ratioTargets.open}x: ${verdicts.always(openRatio <= ratioTargets.open)})`);
console.log(`  route "sales" to every sale read and counted: ${figures(r.all, 1)}`);
console.log(`  floor (allSales alone): ${figures(r.floorAll, 1)}`);
console.log(`  ratio ${allRatio.toFixed(2)}x at the median (target <= ${ratioTargets.all}x: ${verdicts.always(allRatio <= ratioTargets.all)})`);
console.log(`  keystroke to filtered list laid out: ${figures(r.type, 1)} (target p95 <= ${typeTarget} ms: ${verdicts.absolute(typeP95 <= typeTarget)})`);
console.log(`  floor (the filter alone over the same sales): ${figures(r.floorType, 1)}`);
console.log(`  ratio ${typeRatio.toFixed(2)}x at the p95 (target <= ${ratioTargets.type}x: ${verdicts.always(typeRatio <= ratioTargets.type)})`);
console.log(`  most row elements at once ${r.shown}; last count shown ${r.heading}`);
verdicts.finish();
