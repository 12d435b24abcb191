import fc from 'fast-check';

import { computeTotals } from './totals';
import { computeTotalsWithRounding, type TotalsInput, type TotalsLine } from './index';

const money = (max: number) => fc.integer({ min: 0, max }).map(String);
const qty = fc.integer({ min: 0, max: 20_000 }).map((milli) => (milli / 1000).toFixed(3));
const lineArb = (rates: fc.Arbitrary<string>): fc.Arbitrary<TotalsLine> =>
  fc.record({ teadad: qty, mablaghVahed: money(200_000), takhfif: money(5_000), darsadeMaliat: rates });
const cart = (rates: fc.Arbitrary<string>, maxLines = 8) =>
  fc.array(lineArb(rates), { maxLength: maxLines }).chain((lines) => {
    const sumNet = Number(computeTotals({ lines, takhfifKol: '0', baMaliat: false }).mablaghKol);
    return fc.record({
      lines: fc.constant(lines),
      takhfifKol: fc.integer({ min: 0, max: sumNet }).map(String),
      baMaliat: fc.boolean(),
    });
  });
const taxRates = fc.constantFrom('0', '9', '10', '9.5', '1', '23');
const unitArb = fc.constantFrom('10', '100', '1000', '5000', '10000', '7');

const sum = (values: string[]) => values.reduce((a, b) => a + BigInt(b), 0n);

describe('totals invariants', () => {
  it('spreads exactly the header discount over the lines', () => {
    fc.assert(
      fc.property(cart(taxRates), (input) => {
        const totals = computeTotals(input);
        const spread = sum(totals.lineTotals.map((l) => String(BigInt(l.net) - BigInt(l.taxBase))));
        const clamped = totals.lineTotals.some((l) => l.taxBase === '0' && l.net !== '0');
        if (input.lines.length > 0 && !clamped && totals.mablaghKolBedoneTakhfif !== '0') {
          expect(spread).toBe(BigInt(input.takhfifKol as string));
        }
        expect(spread <= BigInt(input.takhfifKol as string)).toBe(true);
        expect(BigInt(totals.mablaghKol)).toBe(sum(totals.lineTotals.map((l) => l.net)) - BigInt(input.takhfifKol as string) + BigInt(totals.maliat));
      }),
    );
  });

  it('rounds an untaxed payable down to the largest multiple of the unit', () => {
    fc.assert(
      fc.property(cart(fc.constant('0')), unitArb, (input, unit) => {
        const plain = BigInt(computeTotals(input).mablaghKol);
        const rounded = computeTotalsWithRounding(input, unit);
        const payable = BigInt(rounded.mablaghKol);
        expect(payable % BigInt(unit)).toBe(0n);
        expect(plain - payable).toBe(BigInt(rounded.roundingAmount));
        expect(BigInt(rounded.roundingAmount) < BigInt(unit)).toBe(true);
      }),
    );
  });

  it('reproduces the rounded result when recomputed with the returned discount', () => {
    fc.assert(
      fc.property(cart(taxRates), unitArb, (input, unit) => {
        const rounded = computeTotalsWithRounding(input, unit);
        const again = computeTotalsWithRounding({ ...input, takhfifKol: rounded.effectiveTakhfifKol }, '0');
        const { roundingAmount: _r, effectiveTakhfifKol: _e, ...figures } = rounded;
        expect(again).toMatchObject(figures);
        expect(BigInt(rounded.effectiveTakhfifKol) - BigInt(rounded.roundingAmount)).toBe(BigInt(input.takhfifKol as string));
      }),
    );
  });

  it('finds for a taxed cart the discount a full search finds, never raising the payable', () => {
    // The full search tries every header discount from the current one up to the lines' net.
    const search = (input: TotalsInput, unit: bigint) => {
      const header = BigInt(input.takhfifKol as string);
      const plain = computeTotals(input);
      const net = sum(plain.lineTotals.map((l) => l.net));
      const target = BigInt(plain.mablaghKol) - (BigInt(plain.mablaghKol) % unit);
      if (target === BigInt(plain.mablaghKol)) return header;
      let best: bigint | null = null;
      let bestPayable = 0n;
      for (let d = header; d <= net; d++) {
        const payable = BigInt(computeTotals({ ...input, takhfifKol: String(d) }).mablaghKol);
        if (payable === target) return d;
        if (payable < target && (best === null || payable > bestPayable)) [best, bestPayable] = [d, payable];
      }
      return best ?? header;
    };
    const smallLine = fc.record({
      teadad: fc.integer({ min: 1, max: 3 }).map(String),
      mablaghVahed: money(150),
      takhfif: money(20),
      darsadeMaliat: fc.constantFrom('0', '9', '10', '23', '100'),
    });
    // Lines of one price move their shares at the same discount, the hardest case for the search.
    const samePrice = fc
      .tuple(money(150), fc.array(smallLine, { minLength: 1, maxLength: 16 }))
      .map(([price, lines]) => lines.map((l) => ({ ...l, mablaghVahed: price, takhfif: '0' })));
    const smallCart = fc.oneof(fc.array(smallLine, { minLength: 1, maxLength: 10 }), samePrice);
    const smallUnit = fc.constantFrom('7', '10', '25', '50', '100', '1000');
    fc.assert(
      fc.property(smallCart, fc.integer({ min: 0, max: 100 }), smallUnit, (lines, header, unit) => {
        const input: TotalsInput = { lines, takhfifKol: String(header), baMaliat: true };
        const plain = computeTotals(input);
        fc.pre(plain.headerTakhfifValid);
        const rounded = computeTotalsWithRounding(input, unit);
        expect(rounded.effectiveTakhfifKol).toBe(String(search(input, BigInt(unit))));
        expect(BigInt(rounded.mablaghKol) <= BigInt(plain.mablaghKol)).toBe(true);
      }),
      { numRuns: 200 },
    );
  }, 60_000);
});
