// Prints the time from the sales route to its first rows beside a bare read of the newest rows, and
// until every sale is read beside a bare read of all, in the same run; and the time from a
// keystroke in the search box to the filtered list laid out. Fails when the first rows take more
// than 200 ms at the median or a keystroke more than 30 ms at the 95th percentile.
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sales = Number(process.env.SALES ?? 20000);
const opens = Number(process.env.OPENS ?? 10);
const passes = Number(process.env.PASSES ?? 3);

// Typing a number, taking it back, Persian digits, a party's id, a text that finds nothing, and clearing.
const typed = (text) => [...text].map((_, i) => text.slice(0, i + 1));
const keystrokes = [
  ...typed('P1-0012'),
  ...typed('P1-0012').reverse().slice(1),
  '',
  ...typed('۰۰۰۱۲۳'),
  '',
  ...typed('0000000004'),
  '',
  ...typed('zz9'),
  '',
];

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'history',
  fn: 'benchRun',
  args: [sales, opens, keystrokes, passes],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const at = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const figures = (values) => `median ${at(values, 0.5).toFixed(1)} ms, p95 ${at(values, 0.95).toFixed(1)} ms`;
const openMedian = at(r.open, 0.5);
const openTarget = 200;
const typeP95 = at(r.type, 0.95);
const typeTarget = 30;
console.log(`history bench: ${r.count} sales of 3 lines in headless Chromium IndexedDB; ${r.open.length} opens, ${r.type.length} keystrokes`);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(`  route "sales" to first rows laid out: ${figures(r.open)} (target median <= ${openTarget} ms: ${openMedian <= openTarget ? 'met' : 'NOT met'})`);
console.log(`  floor (a bare read of the newest ${r.firstRows} sales): ${figures(r.floor)}`);
console.log(`  route "sales" to every sale read and counted: ${figures(r.all)}`);
console.log(`  floor (allSales alone): ${figures(r.floorAll)}`);
console.log(`  keystroke to filtered list laid out: ${figures(r.type)} (target p95 <= ${typeTarget} ms: ${typeP95 <= typeTarget ? 'met' : 'NOT met'})`);
console.log(`  most row elements at once ${r.shown}; last count shown ${r.heading}`);
if (openMedian > openTarget || typeP95 > typeTarget) process.exitCode = 1;
