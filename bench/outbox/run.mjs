// Runs the outbox page in headless Chromium and prints the push figure beside its floor.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 5);
const sent = Number(process.env.SENT ?? 100000);
const target = 1.5;
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'outbox', fn: 'benchRun', args: [rounds, sent] });
const ratio = r.historyMs / r.floorMs;
console.log(`outbox bench: push of 50 pending money documents and the recount, median of ${r.rounds} rounds, headless Chromium IndexedDB`);
console.log(verdicts.machine());
console.log(
  `  beside ${r.sent} sent rows: ${r.historyMs.toFixed(1)} ms; with none sent (floor): ${r.floorMs.toFixed(1)} ms; ` +
    `ratio ${ratio.toFixed(2)}x (target <= ${target}x: ${verdicts.always(ratio <= target)})`,
);
verdicts.finish();
