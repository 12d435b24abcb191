// Prints the time from a keystroke in the catalogue's search box to the list laid out, beside the
// search alone on the same ready index, and the index builds that typing caused. The keystroke's
// ratio to the search alone is the verdict; the frame's time it may add counts on a quiet machine.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { at, figures, searchKeystrokes, Verdicts } from '../figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.env.COUNT ?? 10000);
const passes = Number(process.env.PASSES ?? 3);
const margin = 16;
const ratioTarget = 10;
const verdicts = new Verdicts();

// A name typed and taken back, an item code, a bar code in Persian digits, a miss, and clearing.
const keystrokes = searchKeystrokes('کالای آزمایشی ۱۲', 'K4321', '۶۲۶۰۰۰۰۰۰۰۰۰۷', 'zzq');

const r = await runInChromium({
  entry: join(here, 'page.ts'),
  name: 'catalogue',
  fn: 'benchRun',
  args: [count, keystrokes, passes],
  tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
});
const typeP95 = at(r.type, 0.95);
const floorP95 = at(r.floor, 0.95);
const ratio = typeP95 / floorP95;
console.log(`catalogue bench: ${r.count} products in headless Chromium IndexedDB, ${r.type.length} keystrokes`);
console.log(verdicts.machine());
console.log(`  keystroke to list laid out: ${figures(r.type)}`);
console.log(`  floor (searchProducts alone on the ready index, no limit): ${figures(r.floor)}`);
console.log(`  ratio ${ratio.toFixed(2)}x at the p95 (target <= ${ratioTarget}x: ${verdicts.always(ratio <= ratioTarget)})`);
console.log(`  target p95 <= floor p95 + ${margin} ms = ${(floorP95 + margin).toFixed(2)} ms: ${verdicts.absolute(typeP95 <= floorP95 + margin)}`);
console.log(`  index builds while typing: ${r.rebuilds} (target 0: ${verdicts.always(r.rebuilds === 0)})`);
console.log(`  most row elements at once ${r.shown}; last count shown ${r.heading}`);
verdicts.finish();
