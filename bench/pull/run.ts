// Seeds the stand-in server with a large shop, bundles the page, serves it on loopback, runs full
// pulls in headless Chromium and prints records per second against the bulk-write floor.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../chromium-page.mjs';
import { Verdicts } from '../figures.mjs';
import { makeBenchKala } from '../store/items';
import { startStandIn } from '../../tools/stand-in/server';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.env['ROUNDS'] ?? 3);
const products = Number(process.env['PRODUCTS'] ?? 50_000);
const parties = Number(process.env['PARTIES'] ?? 20_000);
const target = 1.5;
const verdicts = new Verdicts();

async function main(): Promise<void> {
  const srv = await startStandIn();
  const tables = srv.shop.companies[0].tables;
  // The stand-in's demo shop has groups 1 to 5.
  for (const kala of makeBenchKala(products, (i) => String(1 + (i % 5)))) tables.kala.put({ ...kala });
  for (let i = 0; i < parties; i++) {
    const id = `p${200000 + i}`;
    tables.customer.put({ id, code: `C${i}`, name: `طرف حساب ${i}`, mobile: `0912${String(i).padStart(7, '0')}`, saghfEtebar: '50000000' });
    tables.customerMande.put({ customerId: id, mande: String((i % 41) * 10000 - 200000) });
  }

  try {
    const r = await runInChromium({
      entry: join(here, 'page.ts'),
      name: 'pull',
      fn: 'benchRun',
      args: [srv.url, 'SORM-2025-DEV1', rounds],
      tsconfigRaw: { compilerOptions: { experimentalDecorators: true, useDefineForClassFields: false } },
    });
    const records = Object.values(r.counts as Record<string, number>).reduce((a, b) => a + b, 0);
    const perSecond = (ms: number) => Math.round(records / (ms / 1000));
    const ratio = r.pullMs / r.floorMs;
    console.log(`pull bench: full pull of ${records} records, median of ${r.rounds} rounds, stand-in on loopback, headless Chromium IndexedDB`);
    console.log(`  records: ${Object.entries(r.counts).map(([k, v]) => `${k} ${v}`).join(', ')}`);
    console.log(verdicts.machine());
    console.log(`  pullAll: ${perSecond(r.pullMs)} records/s (${r.pullMs.toFixed(0)} ms; rounds ${r.pulls.map((m: number) => m.toFixed(0)).join(', ')} ms)`);
    console.log(`  bulk-write floor (bare put, pages of 500): ${perSecond(r.floorMs)} records/s (${r.floorMs.toFixed(0)} ms)`);
    for (const [store, [pullMs, floorMs]] of Object.entries(r.byStore as Record<string, [number, number]>)) {
      console.log(`    ${store}: pull ${pullMs.toFixed(0)} ms, floor ${floorMs.toFixed(0)} ms (${(pullMs / floorMs).toFixed(2)}x)`);
    }
    console.log(`  ratio ${ratio.toFixed(2)}x (target <= ${target}x: ${verdicts.always(ratio <= target)})`);
    verdicts.finish();
  } finally {
    await srv.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
