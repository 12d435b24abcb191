// Prints the median and 95th percentile of a party's balance over a full store in headless
// Chromium's IndexedDB, beside one bare index read of the party's documents in the same run; fails
// when the median is above three times the floor's.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, figures, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sales = Number(process.env.SALES ?? 20000);
const docs = Number(process.env.DOCS ?? 2000);
const parties = Number(process.env.PARTIES ?? 200);
const target = 3;
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'mande', fn: 'benchRun', args: [sales, docs, parties] });
const ratio = at(r.compute, 0.5) / at(r.floor, 0.5);
console.log(`mande bench: ${r.sales} sales of 2 payments, ${r.docs} money documents, 500 parties; ${r.parties} balances, headless Chromium IndexedDB`);
console.log(verdicts.machine());
console.log(`  compute: ${figures(r.compute, 1)}`);
console.log(`  floor (one bare index read of the party's sales and money documents, ${r.perParty.toFixed(0)} records): ${figures(r.floor, 1)}`);
console.log(`  ratio ${ratio.toFixed(2)}x at the median (target <= ${target}x: ${verdicts.always(ratio <= target)})`);
verdicts.finish();
