// Runs the store page in headless Chromium and prints the figures.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 3);
const count = Number(process.env.COUNT ?? 50000);
const target = 1.3;
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'store', fn: 'benchRun', args: [rounds, count] });
const perSecond = (ms) => Math.round(r.count / (ms / 1000));
console.log(`store bench: ${r.count} Kala records, median of ${r.rounds} rounds, headless Chromium IndexedDB`);
console.log(verdicts.machine());
for (const [label, title] of [
  ['oneWrite', 'one putKala call'],
  ['pages500', 'putKala in pages of 500'],
]) {
  const ratio = r[`${label}.storeMs`] / r[`${label}.floorMs`];
  console.log(
    `  ${title}: store ${perSecond(r[`${label}.storeMs`])} records/s (${r[`${label}.storeMs`].toFixed(0)} ms), ` +
      `bare put ${perSecond(r[`${label}.floorMs`])} records/s (${r[`${label}.floorMs`].toFixed(0)} ms), ` +
      `ratio ${ratio.toFixed(2)}x (target <= ${target}x: ${verdicts.always(ratio <= target)})`,
  );
}
console.log(`  findKalaByCode: ${Math.round(r['byCode.perSecond'])} lookups/s`);
console.log(
  `  findKalaByBarcode: ${r['byBarcode.msEach'].toFixed(2)} ms per lookup, ${r['byBarcode.missMs'].toFixed(2)} ms for a barcode no item has`,
);
console.log(`  allKala: ${r['allKala.ms'].toFixed(0)} ms for ${r.count} records`);
verdicts.finish();
