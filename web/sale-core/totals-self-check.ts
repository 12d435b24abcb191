import type { TotalsInput, UnroundedTotals } from './totals';

type Compute = (input: TotalsInput) => UnroundedTotals;

const workedExample: TotalsInput = {
  lines: [
    { teadad: '1', mablaghVahed: '100', takhfif: '0', darsadeMaliat: '9' },
    { teadad: '1', mablaghVahed: '200', takhfif: '0', darsadeMaliat: '9' },
  ],
  takhfifKol: '10',
  baMaliat: true,
};

const line = (teadad: string, mablaghVahed: string) => ({ teadad, mablaghVahed, takhfif: '0', darsadeMaliat: '0' });

/**
 * Runs a few fixed computations and writes every mismatch to the console. Called once when the
 * engine loads in the user interface, so that a broken build shows itself in the developer console.
 */
export function runTotalsSelfCheck(compute: Compute, log: (...args: unknown[]) => void = console.error): void {
  try {
    const simple = compute({ lines: [line('2', '1000')], takhfifKol: '0', baMaliat: false });
    const worked = compute(workedExample);
    const exceeding = compute({ lines: [line('1', '100')], takhfifKol: '101', baMaliat: false });
    const fractional = compute({ lines: [line('1.5', '999')], takhfifKol: '0', baMaliat: false });
    const checks: [string, unknown, unknown][] = [
      ['simple no-discount no-tax', '2000', simple.mablaghKol],
      ['header discount split with tax + remainder', '315', worked.mablaghKol],
      ['header discount within bounds', true, worked.headerTakhfifValid],
      ['header discount exceeding net is invalid', false, exceeding.headerTakhfifValid],
      ['fractional teadad floors', '1498', fractional.mablaghKol],
    ];
    for (const [label, expected, got] of checks) {
      if (expected !== got) log(`[totals self-check] ${label}: expected ${expected}, got ${got}`);
    }
  } catch (error) {
    log('[totals self-check] threw', error);
  }
}
