// Runs inside headless Chromium: builds the search index of a large catalogue and times ranked
// searches over fixed queries against a plain `includes` scan of the same normalised names.
import { normalizeSearchText } from '../../web/sale/search/normalize-search-text';
import { KALA_ACCESSORS, buildProductIndex, searchProducts } from '../../web/sale/search/product-index';
import { makeBenchKala } from '../store/items';

/** One query of each kind a cashier types, against names "کالای آزمایشی شماره N". */
const QUERIES: Record<string, string> = {
  '1 letter': 'ش',
  '2 letters': 'شم',
  '3 letters': 'شما',
  '4 letters': 'شمار',
  '5 letters': 'شماره',
  '6 letters': 'آزمایش',
  'two words': 'آزمایشی 4999',
  initials: 'کآش',
  subsequence: 'کلآزش',
  miss: 'پنیر',
  code: 'K4242',
  barcode: '6260000031416',
};

function median(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function percentile(samples: number[], p: number): number {
  const s = [...samples].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
}

async function run(count: number, builds: number, repeats: number) {
  const items = makeBenchKala(count);
  const buildMs: number[] = [];
  let index = buildProductIndex(items, KALA_ACCESSORS);
  for (let b = 0; b < builds; b++) {
    const start = performance.now();
    index = buildProductIndex(items, KALA_ACCESSORS);
    buildMs.push(performance.now() - start);
  }

  const searchMs: number[] = [];
  const floorMs: number[] = [];
  const perQuery: Record<string, { medianMs: number; hits: number }> = {};
  for (const [label, query] of Object.entries(QUERIES)) {
    const own: number[] = [];
    let hits = 0;
    for (let r = 0; r < repeats; r++) {
      let start = performance.now();
      hits = searchProducts(index, query, 25).length;
      own.push(performance.now() - start);

      // The floor: the least any search over every name does, with nothing ranked.
      start = performance.now();
      const q = normalizeSearchText(query);
      const found: unknown[] = [];
      for (const entry of index) if (entry.normalizedName.includes(q)) found.push(entry.item);
      floorMs.push(performance.now() - start);
    }
    searchMs.push(...own);
    perQuery[label] = { medianMs: median(own), hits };
    // Let the page breathe between queries, as keystrokes do.
    await new Promise((r) => setTimeout(r, 0));
  }

  return {
    count,
    builds,
    repeats,
    buildMedianMs: median(buildMs),
    searchMedianMs: median(searchMs),
    searchP99Ms: percentile(searchMs, 99),
    floorMedianMs: median(floorMs),
    perQuery,
  };
}

(globalThis as unknown as { benchRun: typeof run }).benchRun = run;
