// Prints the median and 95th percentile of a party's balance over a full store in headless
// Chromium's IndexedDB, beside one bare index read of the party's documents in the same run; fails
// when the median is above three times the floor's.
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sales = Number(process.env.SALES ?? 20000);
const docs = Number(process.env.DOCS ?? 2000);
const parties = Number(process.env.PARTIES ?? 200);
const target = 3;

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'mande', fn: 'benchRun', args: [sales, docs, parties] });
const at = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const figures = (label, values) => `${label} median ${at(values, 0.5).toFixed(1)} ms, p95 ${at(values, 0.95).toFixed(1)} ms`;
const ratio = at(r.compute, 0.5) / at(r.floor, 0.5);
const met = ratio <= target;
console.log(`mande bench: ${r.sales} sales of 2 payments, ${r.docs} money documents, 500 parties; ${r.parties} balances, headless Chromium IndexedDB`);
console.log(`  machine load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(`  compute: ${figures('', r.compute)}`);
console.log(`  floor (one bare index read of the party's sales and money documents, ${r.perParty.toFixed(0)} records): ${figures('', r.floor)}`);
console.log(`  ratio ${ratio.toFixed(2)}x at the median (target <= ${target}x: ${met ? 'met' : 'NOT met'})`);
if (!met) process.exitCode = 1;
