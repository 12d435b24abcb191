// Prints the median and 95th percentile of a shift's local figures in headless Chromium's
// IndexedDB, beside one index read of that shift's sales in the same run: their ratio is the
// verdict, the median itself counts on a quiet machine.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, figures, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const env = (key, fallback) => Number(process.env[key] ?? fallback);
const args = [env('SALES', 20000), env('DOCS', 2000), env('MOVES', 500), env('CURRENT', 200), env('RUNS', 30)];
const targetMs = 50;
const targetRatio = 3;
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'shift', fn: 'benchRun', args });
const median = at(r.compute, 0.5);
const ratio = median / at(r.floor, 0.5);
console.log(
  `shift bench: ${r.sales} sales of 10 lines, ${r.docs} money documents, ${r.moves} cash movements; current shift of ${r.current} sales, headless Chromium IndexedDB`,
);
console.log(verdicts.machine());
console.log(`  computeLocalReport (${r.compute.length} runs): ${figures(r.compute, 1)}  [${r.tedadForosh} sales counted, expected cash ${r.mablaghSystem}]`);
console.log(`  floor (one index read of the shift's sales): ${figures(r.floor, 1)}`);
console.log(`  ratio ${ratio.toFixed(2)}x at the median (target <= ${targetRatio}x: ${verdicts.always(ratio <= targetRatio)})`);
console.log(`  median ${median.toFixed(1)} ms (target <= ${targetMs} ms: ${verdicts.absolute(median <= targetMs)})`);
verdicts.finish();
