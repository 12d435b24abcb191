// Runs the scan page in headless Chromium and prints the entry's figures beside the store's lookup
// of the same codes and the floor; fails when a code the page's catalogue lacks takes more than
// 50 ms at the 99th percentile.
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 50000);
const targetP99 = 50;

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'scan',
  fn: 'benchRun',
  args: [count],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const pick = (q, values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const figures = (times) => `median ${pick(0.5, times).toFixed(2)} ms, p99 ${pick(0.99, times).toFixed(2)} ms`;
const all = (side, kinds = Object.keys(r[side])) => kinds.flatMap((kind) => r[side][kind]);
const lacking = ['storeBarcode', 'storeCode', 'unknown'];
const lackingP99 = pick(0.99, all('entry', lacking));
console.log(`scan bench: ${r.count} Kala records, ${r.late} of them pulled after the page read its catalogue, headless Chromium IndexedDB, ${all('entry').length} codes`);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(`  code to cart change (product entry): ${figures(all('entry'))}`);
console.log(
  `    codes the catalogue lacks (in the store only, or unknown): ${figures(all('entry', lacking))} (target p99 <= ${targetP99} ms: ${lackingP99 <= targetP99 ? 'met' : 'NOT met'})`,
);
console.log(`    codes the catalogue has: ${figures(all('entry', ['barcode', 'code']))}`);
console.log(`  store lookup, barcode then item code: ${figures(all('store'))}`);
console.log(`  floor, one bare index read per code: ${figures(all('floor'))}`);
for (const kind of Object.keys(r.entry)) {
  console.log(
    `    ${kind.padEnd(12)} entry ${figures(r.entry[kind])}; store ${figures(r.store[kind])}; floor ${figures(r.floor[kind])}`,
  );
}
if (lackingP99 > targetP99) process.exitCode = 1;
