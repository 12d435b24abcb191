// Prints the time from a keystroke in the catalogue's search box to the list laid out, beside the
// search alone on the same ready index, and the index builds that typing caused.
//
// The verdict is the ratio of the two medians. The search alone takes a few milliseconds, and the
// 95th percentile of a figure that small is set by whatever else the machine did in the worst few
// of those milliseconds: between two runs of the same code it moved by a factor of two, and a
// ratio of two such tails flipped its verdict with the machine's load. A median moves little, so
// its ratio says how much the page adds to the search. Both 95th percentiles are printed beside it,
// over enough keystrokes (some hundreds) that each rests on a score of the slowest, and the
// floor's own spread is printed so that a noisy run shows itself. The frame's time the page may
// add over the search is judged at the median too, on a quiet machine.
//
// Each keystroke costs the page some milliseconds of its own (change detection, a dozen rows, the
// layout) against half a millisecond of search, and that cost grows faster with the machine's load
// than the search does: the ratio sits at 6-10x. A page that built its index again on a key press
// is caught by the count of builds.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, figures, searchKeystrokes, spread, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 10000);
const passes = Number(process.env.PASSES ?? 8);
const margin = 16;
const ratioTarget = 15;
const verdicts = new Verdicts();

// A name typed and taken back, an item code, a bar code in Persian digits, a miss, and clearing.
const keystrokes = searchKeystrokes('کالای آزمایشی ۱۲', 'K4321', '۶۲۶۰۰۰۰۰۰۰۰۰۷', 'zzq');

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'catalogue',
  fn: 'benchRun',
  args: [count, keystrokes, passes],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const typeMedian = at(r.type, 0.5);
const floorMedian = at(r.floor, 0.5);
const ratio = typeMedian / floorMedian;
console.log(`catalogue bench: ${r.count} products in headless Chromium IndexedDB, ${r.type.length} keystrokes`);
console.log(verdicts.machine());
console.log(`  keystroke to list laid out: ${figures(r.type)}`);
console.log(`  floor (searchProducts alone on the ready index, no limit): ${figures(r.floor)}`);
console.log(`  floor spread: ${spread(r.floor)}`);
console.log(`  ratio ${ratio.toFixed(2)}x at the median (target <= ${ratioTarget}x: ${verdicts.always(ratio <= ratioTarget)}); at the p95 ${(at(r.type, 0.95) / at(r.floor, 0.95)).toFixed(2)}x, printed only`);
console.log(`  target median <= floor median + ${margin} ms = ${(floorMedian + margin).toFixed(2)} ms: ${verdicts.absolute(typeMedian <= floorMedian + margin)}`);
console.log(`  index builds while typing: ${r.rebuilds} (target 0: ${verdicts.always(r.rebuilds === 0)})`);
console.log(`  most row elements at once ${r.shown}; last count shown ${r.heading}`);
verdicts.finish();
