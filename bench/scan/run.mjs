// Runs the scan page in headless Chromium and prints the entry's figures beside the store's lookup
// of the same codes and the floor. The verdict is the ratio of the codes the page's catalogue lacks
// to the floor's reads of those codes at the median (a busy machine's stalls make the slowest
// percent of either side its own); on a quiet machine such a code must also take at most 50 ms at
// the 99th percentile.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 50000);
const targetP99 = 50;
const targetRatio = 15;
const verdicts = new Verdicts();

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'scan',
  fn: 'benchRun',
  args: [count],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const figures = (times) => `median ${at(times, 0.5).toFixed(2)} ms, p99 ${at(times, 0.99).toFixed(2)} ms`;
const all = (side, kinds = Object.keys(r[side])) => kinds.flatMap((kind) => r[side][kind]);
const lacking = ['storeBarcode', 'storeCode', 'unknown'];
const lackingP99 = at(all('entry', lacking), 0.99);
const ratio = at(all('entry', lacking), 0.5) / at(all('floor', lacking), 0.5);
console.log(`scan bench: ${r.count} Kala records, ${r.late} of them pulled after the page read its catalogue, headless Chromium IndexedDB, ${all('entry').length} codes`);
console.log(verdicts.machine());
console.log(`  code to cart change (product entry): ${figures(all('entry'))}`);
console.log(
  `    codes the catalogue lacks (in the store only, or unknown): ${figures(all('entry', lacking))} (target p99 <= ${targetP99} ms: ${verdicts.absolute(lackingP99 <= targetP99)})`,
);
console.log(`    codes the catalogue has: ${figures(all('entry', ['barcode', 'code']))}`);
console.log(`  store lookup, barcode then item code: ${figures(all('store'))}`);
console.log(`  floor, one bare index read per code: ${figures(all('floor'))}`);
for (const kind of Object.keys(r.entry)) {
  console.log(
    `    ${kind.padEnd(12)} entry ${figures(r.entry[kind])}; store ${figures(r.store[kind])}; floor ${figures(r.floor[kind])}`,
  );
}
console.log(
  `  codes the catalogue lacks beside the floor's reads of them: ratio ${ratio.toFixed(2)}x at the median (target <= ${targetRatio}x: ${verdicts.always(ratio <= targetRatio)})`,
);
verdicts.finish();
