// Runs the search page in headless Chromium and prints the figures beside the floor.
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 50000);
const builds = Number(process.env.BUILDS ?? 5);
const repeats = Number(process.env.REPEATS ?? 40);
const targets = { buildMs: 300, p99Ms: 16, ratio: 2 };

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'search',
  fn: 'benchRun',
  args: [count, builds, repeats],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const met = (ok) => (ok ? 'met' : 'NOT met');
const ratio = r.searchMedianMs / r.floorMedianMs;
const verdicts = [r.buildMedianMs <= targets.buildMs, r.searchP99Ms <= targets.p99Ms, ratio <= targets.ratio];
console.log(`search bench: ${r.count} Kala records, headless Chromium, limit 25`);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(
  `  index build: ${r.buildMedianMs.toFixed(0)} ms (median of ${r.builds}; target <= ${targets.buildMs} ms: ${met(verdicts[0])})`,
);
console.log(
  `  searchProducts over ${Object.keys(r.perQuery).length} queries x ${r.repeats}: median ${r.searchMedianMs.toFixed(2)} ms, ` +
    `p99 ${r.searchP99Ms.toFixed(2)} ms (target <= ${targets.p99Ms} ms: ${met(verdicts[1])})`,
);
console.log(
  `  floor (includes scan of the normalised names): median ${r.floorMedianMs.toFixed(2)} ms; ` +
    `ratio ${ratio.toFixed(2)}x (target <= ${targets.ratio}x: ${met(verdicts[2])})`,
);
for (const [label, q] of Object.entries(r.perQuery)) {
  console.log(`    ${label.padEnd(12)} ${q.medianMs.toFixed(2).padStart(7)} ms, ${q.hits} results`);
}
if (verdicts.includes(false)) process.exitCode = 1;
