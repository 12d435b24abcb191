// The Solar Hijri calendar by Borkowski's arithmetic: 33-year cycles corrected by the published
// table of break years. Whole-number arithmetic only, so every engine gives the same day.
import { normalizeDigits } from '../text';

/** Solar Hijri years at which the 33-year cycle restarts. */
const BREAKS = [-61, 9, 38, 199, 426, 686, 756, 818, 1111, 1181, 1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178];

const div = (a: number, b: number): number => Math.trunc(a / b);
const mod = (a: number, b: number): number => a - Math.trunc(a / b) * b;

interface YearFacts {
  leap: boolean;
  /** The Gregorian year in which the Solar Hijri year starts. */
  gy: number;
  /** The day in March of that year on which 1 Farvardin falls. */
  march: number;
}

function yearFacts(jy: number): YearFacts {
  if (!Number.isInteger(jy) || jy < BREAKS[0] || jy >= BREAKS[BREAKS.length - 1]) {
    throw new RangeError(`Solar Hijri year out of range: ${jy}`);
  }
  const gy = jy + 621;
  let leapJ = -14;
  let jp = BREAKS[0];
  let jump = 0;
  for (let i = 1; i < BREAKS.length; i++) {
    const jm = BREAKS[i];
    jump = jm - jp;
    if (jy < jm) break;
    leapJ += div(jump, 33) * 8 + div(mod(jump, 33), 4);
    jp = jm;
  }
  let n = jy - jp;
  leapJ += div(n, 33) * 8 + div(mod(n, 33) + 3, 4);
  if (mod(jump, 33) === 4 && jump - n === 4) leapJ += 1;
  const leapG = div(gy, 4) - div((div(gy, 100) + 1) * 3, 4) - 150;
  const march = 20 + leapJ - leapG;
  if (jump - n < 6) n = n - jump + div(jump + 4, 33) * 33;
  let leap = mod(mod(n + 1, 33) - 1, 4);
  if (leap === -1) leap = 4;
  return { leap: leap === 0, gy, march };
}

export function isJalaliLeapYear(jy: number): boolean {
  return yearFacts(jy).leap;
}

/** Months 1-6 have 31 days, 7-11 have 30, and the last 30 in a leap year, else 29. */
export function jalaliMonthLength(jy: number, jm: number): number {
  if (jm <= 6) return 31;
  if (jm <= 11) return 30;
  return isJalaliLeapYear(jy) ? 30 : 29;
}

/** The Julian Day Number of a Gregorian date. */
function gregorianToJdn(gy: number, gm: number, gd: number): number {
  let d = div((gy + div(gm - 8, 6) + 100100) * 1461, 4) + div(153 * mod(gm + 9, 12) + 2, 5) + gd - 34840408;
  d = d - div(div(gy + 100100 + div(gm - 8, 6), 100) * 3, 4) + 752;
  return d;
}

function jdnToGregorian(jdn: number): { gy: number; gm: number; gd: number } {
  let j = 4 * jdn + 139361631;
  j = j + div(div(4 * jdn + 183187720, 146097) * 3, 4) * 4 - 3908;
  const i = div(mod(j, 1461), 4) * 5 + 308;
  const gd = div(mod(i, 153), 5) + 1;
  const gm = mod(div(i, 153), 12) + 1;
  const gy = div(j, 1461) - 100100 + div(8 - gm, 6);
  return { gy, gm, gd };
}

/** The Gregorian date of a Solar Hijri date (the caller checks that the day exists). */
export function jalaliToGregorian(jy: number, jm: number, jd: number): { gy: number; gm: number; gd: number } {
  const { gy, march } = yearFacts(jy);
  const jdn = gregorianToJdn(gy, 3, march) + (jm - 1) * 31 - div(jm, 7) * (jm - 7) + jd - 1;
  return jdnToGregorian(jdn);
}

const DUE_DATE = /^(\d{4})[/-](\d{1,2})[/-](\d{1,2})$/;

/**
 * A cheque's due date typed as a Solar Hijri year/month/day ("/" or "-" between, digits of any
 * kind) as the stored Gregorian noon "YYYY-MM-DDT12:00:00.000Z"; null for any other text or a
 * day that does not exist.
 */
export function parseSarresidDate(typed: string): string | null {
  const match = DUE_DATE.exec(normalizeDigits(typed.trim()));
  if (!match) return null;
  const [jy, jm, jd] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (jy < 1300 || jy > 1600 || jm < 1 || jm > 12 || jd < 1 || jd > jalaliMonthLength(jy, jm)) return null;
  const { gy, gm, gd } = jalaliToGregorian(jy, jm, jd);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${String(gy).padStart(4, '0')}-${two(gm)}-${two(gd)}T12:00:00.000Z`;
}
