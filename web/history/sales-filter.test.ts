import { makeSale } from '../store/testing/fixtures';
import type { Sale } from '../store';
import { filterSales, indexSales, localDayBounds, movaghatCount, type SalesFilter } from './sales-filter';
import { badgeClass, detailStatusLabel, formatSaleDate, listStatusLabel } from './sale-text';

// Unit tests run in the register's own zone (UTC+03:30): local midnight of 2026-03-02 is 20:30 UTC.
const NOW = new Date('2026-03-02T08:00:00.000Z');

const sales: Sale[] = [
  makeSale({ shomareDastgah: 'P1-000012', tarikh: '2026-03-01T20:31:00.000Z', vaziat: 'movaghat' }),
  makeSale({ shomareDastgah: 'P1-000011', tarikh: '2026-03-01T20:29:00.000Z', customerClientUuid: '0190abcd-ef01-7000-8000-00000000c0de' }),
  makeSale({ shomareDastgah: 'Kx-000007', tarikh: '2026-02-20T10:00:00.000Z', vaziat: 'movaghat' }),
  makeSale({ shomareDastgah: 'P1-000010', tarikh: '2026-03-02T20:30:00.000Z', noe: 'bargasht' }),
];
const indexed = indexSales(sales);

describe('the sales filter', () => {
  const none: SalesFilter = { query: '', todayOnly: false, movaghatOnly: false };
  it.each<[string, Partial<SalesFilter>, string[]]>([
    ['everything, in the order read', {}, ['P1-000012', 'P1-000011', 'Kx-000007', 'P1-000010']],
    ['Persian digits find the ASCII number', { query: ' ۰۰۰۱۲ ' }, ['P1-000012']],
    ['Arabic-Indic digits as well', { query: '٠٠٠٠٧' }, ['Kx-000007']],
    ['the device code in either case', { query: 'kX-0' }, ['Kx-000007']],
    ['a party by its clientUuid, in upper case too', { query: 'EF01-7000' }, ['P1-000011']],
    ['no match', { query: 'P2' }, []],
    ['provisional only', { movaghatOnly: true }, ['P1-000012', 'Kx-000007']],
    // 20:31 UTC on the 1st is 00:01 on the 2nd here; 20:29 is still the 1st; 20:30 on the 2nd is the 3rd.
    ['today by the local day, a sale just after local midnight included', { todayOnly: true }, ['P1-000012']],
    ['all filters together', { todayOnly: true, movaghatOnly: true, query: 'p1' }, ['P1-000012']],
  ])('%s', (_, filter, numbers) => {
    expect(filterSales(indexed, { ...none, ...filter }, NOW).map((s) => s.shomareDastgah)).toEqual(numbers);
  });

  it('gives local calendar days, not UTC ones', () => {
    const { start, end } = localDayBounds(NOW);
    expect([new Date(start).toISOString(), new Date(end).toISOString()]).toEqual(['2026-03-01T20:30:00.000Z', '2026-03-02T20:30:00.000Z']);
  });

  it('counts provisional sales among all sales, whatever is filtered', () => {
    expect(movaghatCount(sales)).toBe(2);
  });
});

describe('sale texts', () => {
  it.each([
    ['pending', 'در صف', 'در صف ارسال', 'pos-badge--pending'],
    [undefined, 'در صف', 'در صف ارسال', 'pos-badge--pending'],
    ['sent', 'ارسالشده', 'ارسالشده', 'pos-badge--sent'],
    ['error', 'خطا', 'خطا در ارسال', 'pos-badge--error'],
    ['dropped', 'حذفشده از صف ارسال', 'حذفشده از صف ارسال', 'pos-badge--error'],
  ] as const)('status %s: list, detail and badge', (status, list, detail, badge) => {
    expect([listStatusLabel(status), detailStatusLabel(status), badgeClass(status)]).toEqual([list, detail, badge]);
  });

  it.each([
    ['2026-03-01T20:31:00.000Z', '۱۴۰۴/۱۲/۱۱ ۰۰:۰۱'],
    ['2025-06-15T09:05:00.000Z', '۱۴۰۴/۰۳/۲۵ ۱۲:۳۵'],
    ['not a time', 'not a time'],
  ])('writes %s as %s', (tarikh, shown) => {
    expect(formatSaleDate(tarikh)).toBe(shown);
  });
});
