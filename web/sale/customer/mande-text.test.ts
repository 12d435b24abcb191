// The balance lines under the party button (unit tests run in the Tehran time zone).
import { mandeLine, mandeTime, overLimitLine } from './mande-text';

describe('balance lines', () => {
  it.each([
    ['the first minute of the Persian year', '2026-03-20T20:30:00.000Z', '۱۴۰۵/۱/۱, ۰:۰۰'],
    ['a winter morning', '2026-01-01T08:00:00.000Z', '۱۴۰۴/۱۰/۱۱, ۱۱:۳۰'],
    ['a time that does not parse', 'دیروز', ''],
    ['no time', null, ''],
  ])('mandeTime: %s', (_, time, shown) => {
    expect(mandeTime(time)).toBe(shown);
  });

  it('shows the cut-off only when there is one, and the limit line only above the limit', () => {
    const over = { mande: 2_100_000, asOf: '2026-01-01T08:00:00.000Z', saghf: 2_000_000, overLimit: true };
    expect(mandeLine(over)).toBe('مانده: ۲,۱۰۰,۰۰۰ ریال (تا ۱۴۰۴/۱۰/۱۱, ۱۱:۳۰)');
    expect(overLimitLine(over)).toBe('⚠ مانده از سقف اعتبار (۲,۰۰۰,۰۰۰ ریال) بیشتر است — فروش ثبت میشود.');
    const owed = { mande: -300_000, asOf: null, saghf: null, overLimit: false };
    expect(mandeLine(owed)).toBe('مانده: -۳۰۰,۰۰۰ ریال');
    expect(overLimitLine(owed)).toBeNull();
  });
});
