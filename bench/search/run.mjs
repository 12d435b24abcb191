// Runs the search page in headless Chromium and prints the figures beside the floor.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 50000);
const builds = Number(process.env.BUILDS ?? 5);
const repeats = Number(process.env.REPEATS ?? 40);
const targets = { buildMs: 300, p99Ms: 16, ratio: 2 };
const verdicts = new Verdicts();

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'search',
  fn: 'benchRun',
  args: [count, builds, repeats],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const ratio = r.searchMedianMs / r.floorMedianMs;
console.log(`search bench: ${r.count} Kala records, headless Chromium, limit 25`);
console.log(verdicts.machine());
console.log(
  `  index build: ${r.buildMedianMs.toFixed(0)} ms (median of ${r.builds}; target <= ${targets.buildMs} ms: ${verdicts.absolute(r.buildMedianMs <= targets.buildMs)})`,
);
console.log(
  `  searchProducts over ${Object.keys(r.perQuery).length} queries x ${r.repeats}: median ${r.searchMedianMs.toFixed(2)} ms, ` +
    `p99 ${r.searchP99Ms.toFixed(2)} ms (target <= ${targets.p99Ms} ms: ${verdicts.absolute(r.searchP99Ms <= targets.p99Ms)})`,
);
console.log(
  `  floor (includes scan of the normalised names): median ${r.floorMedianMs.toFixed(2)} ms; ` +
    `ratio ${ratio.toFixed(2)}x (target <= ${targets.ratio}x: ${verdicts.always(ratio <= targets.ratio)})`,
);
for (const [label, q] of Object.entries(r.perQuery)) {
  console.log(`    ${label.padEnd(12)} ${q.medianMs.toFixed(2).padStart(7)} ms, ${q.hits} results`);
}
verdicts.finish();
