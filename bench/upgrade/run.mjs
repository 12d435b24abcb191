// Runs the upgrade page in headless Chromium and prints the upgrade's time beside its floor.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env.ROUNDS ?? 3);
const count = Number(process.env.COUNT ?? 50000);
const target = 2;
const verdicts = new Verdicts();

const r = await runInChromium({ entry: join(here, 'page.ts'), name: 'upgrade', fn: 'benchRun', args: [rounds, count] });
const upgradeMs = at(r.upgrades, 0.5);
const floorMs = at(r.floors, 0.5);
const ratio = upgradeMs / floorMs;
console.log(`upgrade bench: a store of version 6 with ${r.count} items opened at the latest version, median of ${r.rounds} rounds, headless Chromium IndexedDB`);
console.log(verdicts.machine());
console.log(
  `  upgrade ${upgradeMs.toFixed(0)} ms, bare rewrite of the same records in one transaction ${floorMs.toFixed(0)} ms; ` +
    `ratio ${ratio.toFixed(2)}x (target <= ${target}x: ${verdicts.always(ratio <= target)})`,
);
verdicts.finish();
