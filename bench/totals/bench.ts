// Totals of a 300-line cart recomputed after every line edit, against the floor: one pass over
// the same lines that only reads each quantity and price and adds up the gross amounts. The ratio
// is the verdict; the share of a frame, an absolute time, counts on a quiet machine.
import { Verdicts } from '../figures.mjs';
import { parseMoney, parseQty } from '../../web/text/amount-parse';
import { computeTotalsWithRounding, type TotalsLine } from '../../web/sale-core/totals';

const LINES = 300;
const EDITS = 3500;
const BATCH = 10;
const WARM_UP = 500;
const FRAME_US = 1e6 / 60;
const TARGET_RATIO = 20;

function makeCart(taxed: boolean): TotalsLine[] {
  return Array.from({ length: LINES }, (_, i) => ({
    teadad: `${1 + (i % 7)}.${String((i * 37) % 1000).padStart(3, '0')}`,
    mablaghVahed: String(12_345 + ((i * 7_919) % 2_500_000)),
    takhfif: i % 5 === 0 ? String((i * 131) % 10_000) : '0',
    darsadeMaliat: taxed ? (i % 4 === 0 ? '0' : i % 3 === 0 ? '10' : '9') : '0',
  }));
}

function floorPass(lines: readonly TotalsLine[]): bigint {
  let sum = 0n;
  for (const line of lines) sum += (parseQty(line.teadad) * parseMoney(line.mablaghVahed)) / 1_000_000n;
  return sum;
}

const median = (samples: number[]) => samples.sort((a, b) => a - b)[samples.length >> 1];

/**
 * Median microseconds of one call of each of two runs, timed in alternating batches after a
 * warm-up, so that both see the same load of a shared machine.
 */
function medianMicros(runs: [(edit: number) => unknown, (edit: number) => unknown]): [number, number] {
  const samples: [number[], number[]] = [[], []];
  for (let edit = 0; edit < EDITS; edit += BATCH) {
    runs.forEach((run, which) => {
      const start = performance.now();
      for (let j = 0; j < BATCH; j++) run(edit + j);
      if (edit >= WARM_UP) samples[which].push(((performance.now() - start) * 1000) / BATCH);
    });
  }
  return [median(samples[0]), median(samples[1])];
}

let sink: unknown;
const report: string[] = [];
const verdicts = new Verdicts();
for (const taxed of [false, true]) {
  const lines = makeCart(taxed);
  const edit = (n: number) => {
    const at = (n * 97) % LINES;
    lines[at] = { ...lines[at], teadad: `${1 + (n % 9)}.${String(n % 1000).padStart(3, '0')}` };
  };
  const [floorUs, totalsUs] = medianMicros([
    (n) => {
      edit(n);
      sink = floorPass(lines);
    },
    (n) => {
      edit(n);
      sink = computeTotalsWithRounding({ lines, takhfifKol: '125000', baMaliat: taxed }, '10000');
    },
  ]);
  const ratio = totalsUs / floorUs;
  const frame = totalsUs / FRAME_US;
  const name = taxed ? 'taxed (9 %/10 %), unit 10,000' : 'untaxed, unit 10,000';
  report.push(
    `totals ${LINES} lines, ${name}: ${totalsUs.toFixed(1)} us per recompute (median), ` +
      `floor ${floorUs.toFixed(1)} us, ratio ${ratio.toFixed(1)}x (target < ${TARGET_RATIO}x: ${verdicts.always(ratio < TARGET_RATIO)}), ` +
      `${(frame * 100).toFixed(1)} % of a 60 Hz frame (target < 100 %: ${verdicts.absolute(frame < 1)})`,
  );
}
void sink;
console.log(report.join('\n'));
console.log(verdicts.machine());
verdicts.finish();
