import { computeTotals } from './totals';
import { computeTotalsWithRounding, maxDiscountPercent, toTotalsLines, type TotalsLine } from './index';
import { runTotalsSelfCheck } from './totals-self-check';

const line = (teadad: string, mablaghVahed: string, takhfif = '0', darsadeMaliat = '0'): TotalsLine => ({
  teadad,
  mablaghVahed,
  takhfif,
  darsadeMaliat,
});
const workedLines = [line('1', '100', '0', '9'), line('1', '200', '0', '9')];

describe('computeTotals', () => {
  it('computes the worked example: shares 3 and 7, tax per line, payable 315', () => {
    expect(computeTotals({ lines: workedLines, takhfifKol: '10', baMaliat: true })).toEqual({
      lineTotals: [
        { gross: '100', net: '100', taxBase: '97', tax: '8', total: '105' },
        { gross: '200', net: '200', taxBase: '193', tax: '17', total: '210' },
      ],
      mablaghKolBedoneTakhfif: '300',
      maliat: '25',
      mablaghKol: '315',
      headerTakhfifValid: true,
    });
  });

  it.each([
    ['no lines, no header discount', [], '0', false, { mablaghKol: '0', maliat: '0', mablaghKolBedoneTakhfif: '0', headerTakhfifValid: true }],
    ['no lines with a header discount', [], '10', false, { mablaghKol: '-10', headerTakhfifValid: false }],
    ['header discount equal to the net', [line('1', '100', '0', '9')], '100', true, { mablaghKol: '0', maliat: '0', headerTakhfifValid: true }],
    ['header discount over the net', [line('1', '100')], '101', false, { mablaghKol: '-1', headerTakhfifValid: false }],
    ['all lines fully discounted', [line('1', '10', '10'), line('1', '20', '20')], '5', false, { mablaghKol: '-5', headerTakhfifValid: false }],
    ['a negative header discount counts as 0', [line('1', '100')], '-50', false, { mablaghKol: '100', headerTakhfifValid: true }],
    ['a blank header discount counts as 0', [line('1', '100')], '  ', false, { mablaghKol: '100' }],
    ['fractional quantity truncates', [line('1.5', '999')], '0', false, { mablaghKol: '1498' }],
    ['quantity decimals past the sixth are dropped', [line('0.0000009', '1000000000')], '0', false, { mablaghKol: '0' }],
    ['fractions of money are dropped, never rounded', [line('1', '12.99', '0.99')], '0.5', false, { mablaghKol: '12' }],
    ['an untaxed device charges no tax', [line('1', '1000', '0', '9')], '0', false, { maliat: '0', mablaghKol: '1000' }],
    ['the integer part of the tax percent applies', [line('1', '1000', '0', '9.9')], '0', true, { maliat: '90', mablaghKol: '1090' }],
    ['a negative tax percent charges nothing', [line('1', '1000', '0', '-9')], '0', true, { maliat: '0' }],
  ])('%s', (_label, lines, takhfifKol, baMaliat, expected) => {
    expect(computeTotals({ lines, takhfifKol, baMaliat })).toMatchObject(expected);
  });

  it('gives the remainder to the first of two lines with the largest net', () => {
    const totals = computeTotals({ lines: [line('1', '50'), line('1', '50')], takhfifKol: '1', baMaliat: false });
    expect(totals.lineTotals.map((l) => l.taxBase)).toEqual(['49', '50']);
  });

  it('lets the anchor share exceed its net while still subtracting the whole header discount', () => {
    const totals = computeTotals({ lines: [line('1', '3', '0', '10'), line('1', '3', '0', '10'), line('1', '3', '0', '10')], takhfifKol: '8', baMaliat: true });
    expect(totals.lineTotals.map((l) => l.taxBase)).toEqual(['0', '1', '1']);
    expect(totals).toMatchObject({ headerTakhfifValid: true, maliat: '0', mablaghKol: '1' });
  });

  it('never makes a line net negative', () => {
    const totals = computeTotals({ lines: [line('1', '100', '150'), line('-1', '100')], takhfifKol: '0', baMaliat: false });
    expect(totals.lineTotals.map((l) => [l.gross, l.net])).toEqual([['100', '0'], ['-100', '0']]);
  });

  it('keeps exact integers far beyond floating point', () => {
    const totals = computeTotals({ lines: [line('3.333333', '900719925474099312345')], takhfifKol: '1', baMaliat: false });
    expect(totals.mablaghKol).toBe('3002399451340355883115');
  });

  it.each([
    ['a thousands separator in a price', line('1', '1,000')],
    ['a letter in a price', line('1', '12a')],
    ['a plus sign', line('1', '+5')],
    ['an inner blank', line('1 2', '5')],
    ['two dots in a quantity', line('1.2.3', '5')],
    ['a letter in a tax percent', line('1', '5', '0', '9%')],
    ['Persian digits', line('۱', '5')],
  ])('fails on %s', (_label, bad) => {
    expect(() => computeTotals({ lines: [bad], takhfifKol: '0', baMaliat: false })).toThrow();
    expect(() => computeTotalsWithRounding({ lines: [bad], takhfifKol: '0', baMaliat: false }, '1000')).toThrow();
  });
});

describe('computeTotalsWithRounding', () => {
  it.each([
    ['12,345 comes down to 12,000', '12345', '0', { mablaghKol: '12000', roundingAmount: '345', effectiveTakhfifKol: '345' }],
    ['the extra discount adds to the header discount', '12445', '100', { mablaghKol: '12000', roundingAmount: '345', effectiveTakhfifKol: '445' }],
    ['a multiple stays, the header discount in plain digits', '12000', '', { mablaghKol: '12000', roundingAmount: '0', effectiveTakhfifKol: '0' }],
    ['a payable below the unit becomes 0', '500', '0', { mablaghKol: '0', roundingAmount: '500', effectiveTakhfifKol: '500' }],
  ])('untaxed, unit 1,000: %s', (_label, price, takhfifKol, expected) => {
    expect(computeTotalsWithRounding({ lines: [line('1', price)], takhfifKol, baMaliat: false }, '1000')).toMatchObject(expected);
  });

  it.each([['0'], [''], [undefined], [null], ['-1000'], ['1000.5'], ['abc'], ['1,000']])('leaves the totals unrounded for unit %j', (unit) => {
    expect(computeTotalsWithRounding({ lines: [line('1', '12345')], takhfifKol: '5', baMaliat: false }, unit)).toMatchObject({
      mablaghKol: '12340',
      roundingAmount: '0',
      effectiveTakhfifKol: '5',
    });
  });

  it('leaves an invalid header discount unrounded, keeping its text', () => {
    expect(computeTotalsWithRounding({ lines: [line('1', '100')], takhfifKol: '101', baMaliat: false }, '1000')).toMatchObject({
      mablaghKol: '-1',
      headerTakhfifValid: false,
      roundingAmount: '0',
      effectiveTakhfifKol: '101',
    });
  });

  it('lands a taxed cart exactly on the multiple: three at 12,345 with 9 % tax', () => {
    const totals = computeTotalsWithRounding({ lines: [line('3', '12345', '0', '9')], takhfifKol: '0', baMaliat: true }, '1000');
    expect(totals).toMatchObject({ mablaghKol: '40000', roundingAmount: '337', effectiveTakhfifKol: '337', maliat: '3302' });
  });

  it('takes the payable just below the multiple when no whole discount reaches it', () => {
    // With 9 % tax on one line the payable goes 13, 11 as the discount goes 8, 9: 12 is skipped.
    const totals = computeTotalsWithRounding({ lines: [line('1', '20', '0', '9')], takhfifKol: '0', baMaliat: true }, '12');
    expect(totals).toMatchObject({ mablaghKol: '11', roundingAmount: '9', effectiveTakhfifKol: '9' });
  });

  it('treats a taxed device whose lines have no tax as untaxed', () => {
    const totals = computeTotalsWithRounding({ lines: [line('1', '12345', '0', '0')], takhfifKol: '0', baMaliat: true }, '1000');
    expect(totals).toMatchObject({ mablaghKol: '12000', roundingAmount: '345' });
  });
});

describe('maxDiscountPercent', () => {
  const lines = [line('1', '100', '30'), line('1', '300')];
  const totals = computeTotals({ lines, takhfifKol: '0', baMaliat: false });

  it.each([
    ['a line discount larger than the header share', '10', 30],
    ['the header discount against the gross sum', '200', 50],
    ['an empty header discount', '', 30],
  ])('takes %s', (_label, header, expected) => {
    expect(maxDiscountPercent(lines, totals, header)).toBeCloseTo(expected, 10);
  });

  it('gives 0 for an empty cart and for lines without gross', () => {
    const free = [line('0', '100', '10')];
    expect(maxDiscountPercent([], computeTotals({ lines: [], takhfifKol: '5', baMaliat: false }), '5')).toBe(0);
    expect(maxDiscountPercent(free, computeTotals({ lines: free, takhfifKol: '0', baMaliat: false }), '0')).toBe(0);
  });
});

describe('toTotalsLines', () => {
  it('copies the four fields the totals depend on and nothing else', () => {
    const cartLine = { clientUuid: 'u', kalaName: 'x', ...line('2.000', '1500', '100', '9') };
    expect(toTotalsLines([cartLine])).toEqual([line('2.000', '1500', '100', '9')]);
  });
});

describe('runTotalsSelfCheck', () => {
  it('stays silent for the real engine', () => {
    const log = vi.fn();
    runTotalsSelfCheck(computeTotals, log);
    expect(log).not.toHaveBeenCalled();
  });

  it('reports each mismatch and a failure in the console format', () => {
    const log = vi.fn();
    runTotalsSelfCheck((input) => ({ ...computeTotals(input), mablaghKol: '7', headerTakhfifValid: true }), log);
    expect(log.mock.calls.map((c) => c[0])).toEqual([
      '[totals self-check] simple no-discount no-tax: expected 2000, got 7',
      '[totals self-check] header discount split with tax + remainder: expected 315, got 7',
      '[totals self-check] header discount exceeding net is invalid: expected false, got true',
      '[totals self-check] fractional teadad floors: expected 1498, got 7',
    ]);
    const error = new Error('broken');
    runTotalsSelfCheck(() => {
      throw error;
    }, log);
    expect(log).toHaveBeenLastCalledWith('[totals self-check] threw', error);
  });
});
