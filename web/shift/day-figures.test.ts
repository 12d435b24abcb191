import type { Sale, SalePayment } from '../store';
import { makeSale } from '../store/testing/fixtures';
import type { BastanRuzAnswer, RuzAnswer } from '../sync';
import {
  CLOSE_NEEDS_EMPTY_QUEUE,
  CLOSE_NEEDS_NO_ERRORS,
  CLOSE_NEEDS_ONLINE,
  closeBlocker,
  dayStatusOfClose,
  dayStatusOfRuz,
  localDayRange,
  localDayTotals,
} from './day-figures';

const figures = { tedadForosh: 4, jameForosh: '400000', jameBargasht: '10000', jameNaghd: '300000', jamePos: '90000', jameNasie: '0' };
const pay = (noe: string, mablagh: string) => ({ noe, mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null }) as SalePayment;

describe('server day mapping', () => {
  it.each<[string, RuzAnswer, Partial<ReturnType<typeof dayStatusOfRuz>>]>([
    ['ruz null is a closed day', { ...figures, ruz: null }, { open: false }],
    ['an answer without ruz is an open day', { ...figures } as RuzAnswer, { open: true }],
    [
      'absent transfers and counts read as zero',
      { ...figures, ruz: { id: 'd1' } },
      { open: true, jameEnteghal: '0', tedadMovaghat: 0, tedadBatel: 0, tedadShiftBaz: 0 },
    ],
    [
      'present values are copied as sent',
      { ...figures, ruz: { id: 'd1' }, jameEnteghal: '25000', tedadMovaghat: 2, tedadBatel: 1, tedadShiftBaz: 3 },
      { ...figures, open: true, jameEnteghal: '25000', tedadMovaghat: 2, tedadBatel: 1, tedadShiftBaz: 3 },
    ],
  ])('day answer: %s', (_name, answer, expected) => {
    expect(dayStatusOfRuz(answer)).toMatchObject(expected);
  });

  it.each<[string, string, boolean]>([
    ['baz', 'baz', true],
    ['baste', 'baste', false],
    ['an unknown state', 'x', false],
  ])('close answer with vaziat %s: open %s, no transfers and no counts', (_name, vaziat, open) => {
    const answer = { ...figures, vaziat, jameEnteghal: '5', tedadMovaghat: 7 } as BastanRuzAnswer;
    expect(dayStatusOfClose(answer)).toEqual({
      ...figures,
      open,
      jameEnteghal: '0',
      tedadMovaghat: 0,
      tedadBatel: 0,
      tedadShiftBaz: 0,
    });
  });
});

describe('local day totals', () => {
  // Times built from local calendar fields, so the cases hold in every time zone.
  const at = (day: number, hours: number, minutes = 0, ms = 0) => new Date(2026, 2, day, hours, minutes, 0, ms).toISOString();
  const today = localDayRange(new Date(2026, 2, 10, 12));
  const sale = (fields: Partial<Sale>) => makeSale({ tarikh: at(10, 9), ...fields });

  const example = [
    sale({ mablaghKol: '100000', pardakhtList: [pay('naghd', '100000')] }),
    sale({ mablaghKol: '50000', pardakhtList: [pay('nasie', '50000')] }),
    sale({ noe: 'bargasht', mablaghKol: '20000', pardakhtList: [pay('naghd', '20000')] }),
  ];

  it('two sales and a return: sums by kind, the return paid back added to cash', () => {
    expect(localDayTotals(example, today)).toEqual({
      count: 3,
      forosh: '150000',
      bargasht: '20000',
      naghd: '120000',
      pos: '0',
      enteghal: '0',
      nasie: '50000',
    });
  });

  it('leaves out what the server has or never takes, and what is not of today', () => {
    const others = [
      sale({ tarikh: at(9, 23, 59), mablaghKol: '7000' }),
      sale({ tarikh: at(11, 0), mablaghKol: '7000' }),
      sale({ vaziat: 'batel', mablaghKol: '7000', pardakhtList: [pay('naghd', '7000')] }),
      sale({ syncStatus: 'dropped', mablaghKol: '7000' }),
      sale({ syncStatus: 'sent', mablaghKol: '7000' }),
    ];
    expect(localDayTotals([...example, ...others], today)).toEqual(localDayTotals(example, today));
  });

  it('counts a sale in error, a provisional sale and one without vaziat, with every payment kind', () => {
    const taken = [
      sale({ syncStatus: 'error', mablaghKol: '30000', pardakhtList: [pay('pos', '30000')] }),
      sale({ vaziat: 'movaghat', mablaghKol: '12000', pardakhtList: [] }),
      sale({ vaziat: undefined as never, mablaghKol: '8000', pardakhtList: [pay('enteghal', '5000'), pay('cheque', '3000')] }),
    ];
    expect(localDayTotals(taken, today)).toEqual({
      count: 3,
      forosh: '50000',
      bargasht: '0',
      naghd: '0',
      pos: '30000',
      enteghal: '5000',
      nasie: '3000',
    });
  });

  it('sums exactly past the float range and rounds once at the end', () => {
    const big = '9007199254740993';
    const taken = [
      sale({ mablaghKol: big, pardakhtList: [pay('naghd', '0.4')] }),
      sale({ mablaghKol: '1', pardakhtList: [pay('naghd', '0.4')] }),
    ];
    expect(localDayTotals(taken, today)).toMatchObject({ forosh: '9007199254740994', naghd: '1' });
  });

  it.each<[string, Date, string[], number]>([
    ['a minute before midnight', new Date(2026, 2, 10, 23, 59), [at(10, 0), at(10, 23, 59, 999), at(11, 0)], 2],
    ['just after midnight', new Date(2026, 2, 11, 0, 0, 1), [at(10, 23, 59, 999), at(11, 0), at(11, 0, 0, 500)], 2],
  ])('the clock %s: the day runs from local midnight to the next', (_name, now, times, count) => {
    const sales = times.map((tarikh) => sale({ tarikh }));
    expect(localDayTotals(sales, localDayRange(now)).count).toBe(count);
  });
});

describe('close blocker', () => {
  it.each<[string, boolean, number, number, string]>([
    ['offline first, whatever the queue', false, 3, 2, CLOSE_NEEDS_ONLINE],
    ['errors before pending rows', true, 3, 1, CLOSE_NEEDS_NO_ERRORS],
    ['pending rows', true, 1, 0, CLOSE_NEEDS_EMPTY_QUEUE],
    ['nothing in the way', true, 0, 0, ''],
  ])('%s', (_name, online, pendingCount, errorCount, reason) => {
    expect(closeBlocker({ online, pendingCount, errorCount })).toBe(reason);
  });
});
