import { isJalaliLeapYear, jalaliMonthLength, jalaliToGregorian, parseSarresidDate } from './jalali';

describe('parseSarresidDate', () => {
  it.each([
    ['1405/08/15', '2026-11-06T12:00:00.000Z'],
    ['1403/12/30', '2025-03-20T12:00:00.000Z'],
    ['۱۴۰۵-۸-۱۵', '2026-11-06T12:00:00.000Z'],
    ['1405/08-15', '2026-11-06T12:00:00.000Z'],
    ['  ١٤٠٥/٠٨/١٥ ', '2026-11-06T12:00:00.000Z'],
    ['1300/01/01', '1921-03-21T12:00:00.000Z'],
    ['1404/01/01', '2025-03-21T12:00:00.000Z'],
    ['1405/06/31', '2026-09-22T12:00:00.000Z'],
  ])('reads %s as %s', (typed, stored) => {
    expect(parseSarresidDate(typed)).toBe(stored);
  });

  it.each(['1404/12/30', '1299/12/29', '1601/01/01', '1405/13/01', '1405/00/10', '1405/07/31', '1405/08/00', '05/08/15', '1405/8', '1405.08.15', '1405/08/15x', '14050/08/15', ''])(
    'refuses %j',
    (typed) => {
      expect(parseSarresidDate(typed)).toBeNull();
    },
  );
});

describe('Solar Hijri calendar', () => {
  const dayNumber = (jy: number) => {
    const { gy, gm, gd } = jalaliToGregorian(jy, 1, 1);
    return { gy, gm, gd, utc: Date.UTC(gy, gm - 1, gd) };
  };

  it('puts every 1 Farvardin of 1300-1599 on 20-22 March, a year after the last by the leap test', () => {
    for (let jy = 1300; jy < 1600; jy++) {
      const start = dayNumber(jy);
      const next = dayNumber(jy + 1);
      expect({ jy, gm: start.gm, inRange: start.gd >= 20 && start.gd <= 22 }).toEqual({ jy, gm: 3, inRange: true });
      expect({ jy, days: (next.utc - start.utc) / 86_400_000 }).toEqual({ jy, days: isJalaliLeapYear(jy) ? 366 : 365 });
      // The last day of the year is the day before the next year starts.
      const last = jalaliToGregorian(jy, 12, jalaliMonthLength(jy, 12));
      expect(Date.UTC(last.gy, last.gm - 1, last.gd)).toBe(next.utc - 86_400_000);
    }
  });

  it('knows the leap years around now', () => {
    expect([1399, 1400, 1401, 1402, 1403, 1404, 1405, 1406, 1407, 1408].filter(isJalaliLeapYear)).toEqual([1399, 1403, 1408]);
  });
});
