// Returns of recorded sales, worked out by hand: each sale of the table is returned line by line
// in the order of its lines, in the reverse order, and in one go, and along the extra paths a case
// names. The figures below are written out from the sale's amounts, never taken from the code.
import { validateSaleCart } from '../sale-core/sale-validation';
import type { CartLine, Dastgah, PaymentNoe, Sale, SalePayment } from '../store';
import { makeSale } from '../store/testing/fixtures';
import { buildReturnCart, buildReturnRows, checkReturnRows, refundOf, refundPayments, saleRefundMethod } from './partial-return';

const untaxed: Dastgah = { id: 'd', code: 'D', name: 'd', baMaliat: false, gerdKardan: '0' };
const taxed: Dastgah = { ...untaxed, baMaliat: true };
const rounding = (unit: string): Dastgah => ({ ...untaxed, gerdKardan: unit });

interface SaleCase {
  lines: [teadad: string, mablaghVahed: string, fields?: Partial<CartLine>][];
  takhfif?: string;
  /** The device that recorded the sale, and the one that takes the returns. */
  soldOn: Dastgah;
  returnedOn?: Dastgah;
  /** How the customer paid, by method; "rest" is whatever the other rows leave. */
  paidBy?: [PaymentNoe, string][];
  /** The payable of the sale. */
  paid: string;
  /** Each return's refund rows as "method amount", returning whole lines in their order and in reverse. */
  forward: string[];
  reverse: string[];
  /** The refund of the whole sale in one go. */
  whole: string;
  /** Further paths: the quantities of each return by line index, and what each refunds. */
  paths?: { steps: Record<number, string>[]; refunds: string[] }[];
}

const table: [string, SaleCase][] = [
  ['no discount', {
    lines: [['3', '1000'], ['1.5', '999']],
    soldOn: untaxed,
    // 3 × 1,000 = 3,000; 1.5 × 999 = 1,498.5, cut to 1,498.
    paid: '4498',
    forward: ['naghd 3000', 'naghd 1498'],
    reverse: ['naghd 1498', 'naghd 3000'],
    whole: 'naghd 4498',
    paths: [
      // 1 of the 3 and then the other 2; the 1.5 in three halves: 1,498 × ⅓ = 499.3 → 499, × ⅔ = 998.7 → 998.
      { steps: [{ 0: '1' }, { 0: '2' }, { 1: '0.5' }, { 1: '0.5' }, { 1: '0.5' }], refunds: ['naghd 1000', 'naghd 2000', 'naghd 499', 'naghd 499', 'naghd 500'] },
    ],
  }],
  ['a line discount', {
    // 3,000 less 2,999 leaves 1 rial for the first line; the second pays 1,000.
    lines: [['3', '1000', { takhfif: '2999' }], ['2', '500']],
    soldOn: untaxed,
    paid: '1001',
    forward: ['naghd 1', 'naghd 1000'],
    reverse: ['naghd 1000', 'naghd 1'],
    whole: 'naghd 1001',
    paths: [
      // One unit at a time: 1,000 − 999 = 1, then 2,000 − 1,999 = 1 in all, then 3,000 − 2,999 = 1 in all.
      { steps: [{ 0: '1' }, { 0: '1' }, { 0: '1' }, { 1: '1' }, { 1: '1' }], refunds: ['naghd 1', 'naghd 0', 'naghd 0', 'naghd 500', 'naghd 500'] },
    ],
  }],
  ['a header discount that does not divide', {
    // 1,000 over three lines of 1,000: 333 each and the rial left over on the first line.
    lines: [['1', '1000'], ['1', '1000'], ['1', '1000']],
    takhfif: '1000',
    soldOn: untaxed,
    paid: '2000',
    forward: ['naghd 666', 'naghd 667', 'naghd 667'],
    reverse: ['naghd 667', 'naghd 667', 'naghd 666'],
    whole: 'naghd 2000',
  }],
  ['a header discount on a line returned in halves', {
    // 3,001 over two lines of 10,000: 1,500 each and the odd rial on the first, which pays 8,499.
    lines: [['2', '5000'], ['1', '10000']],
    takhfif: '3001',
    soldOn: untaxed,
    paid: '16999',
    forward: ['naghd 8499', 'naghd 8500'],
    reverse: ['naghd 8500', 'naghd 8499'],
    whole: 'naghd 16999',
    // Half the first line: 5,000 − ⌊1,501 / 2⌋ = 4,250; the other half 8,499 − 4,250 = 4,249.
    paths: [{ steps: [{ 0: '1' }, { 1: '1' }, { 0: '1' }], refunds: ['naghd 4250', 'naghd 8500', 'naghd 4249'] }],
  }],
  ['tax', {
    // 11,326 + 9% (1,019.34 → 1,019) = 12,345; 3 × 1,005 = 3,015 + 9% (271.35 → 271) = 3,286.
    lines: [['1', '11326', { darsadeMaliat: '9' }], ['3', '1005', { darsadeMaliat: '9' }]],
    soldOn: taxed,
    paid: '15631',
    forward: ['naghd 12345', 'naghd 3286'],
    reverse: ['naghd 3286', 'naghd 12345'],
    whole: 'naghd 15631',
    // One unit of the second line at a time: its tax 271 goes back as 90, 90 and 91.
    paths: [{ steps: [{ 1: '1' }, { 1: '1' }, { 1: '1' }, { 0: '1' }], refunds: ['naghd 1095', 'naghd 1095', 'naghd 1096', 'naghd 12345'] }],
  }],
  ['tax the device no longer charges', {
    lines: [['1', '11326', { darsadeMaliat: '9' }], ['3', '1005', { darsadeMaliat: '9' }]],
    soldOn: taxed,
    returnedOn: untaxed,
    paid: '15631',
    forward: ['naghd 12345', 'naghd 3286'],
    reverse: ['naghd 3286', 'naghd 12345'],
    whole: 'naghd 15631',
  }],
  ['no tax stored, though the device charges it now', {
    lines: [['1', '100000', { darsadeMaliat: '9' }], ['2', '2500', { darsadeMaliat: '9' }]],
    soldOn: untaxed,
    returnedOn: taxed,
    paid: '105000',
    forward: ['naghd 100000', 'naghd 5000'],
    reverse: ['naghd 5000', 'naghd 100000'],
    whole: 'naghd 105000',
  }],
  ['a taxed line worth 12,345 with a rounding unit of 1,000', {
    // 11,326 + 9% = 12,345, paid as 12,000: 316 off leaves 11,010, whose tax 990.9 → 990 makes 12,000.
    lines: [['1', '11326', { darsadeMaliat: '9' }]],
    soldOn: { ...taxed, gerdKardan: '1000' },
    paid: '12000',
    forward: ['naghd 12000'],
    reverse: ['naghd 12000'],
    whole: 'naghd 12000',
  }],
  ['tax and a rounding unit of 1,000', {
    // 12,326 + tax 1,019 + 90 = 13,435, paid as 13,000: a header discount of 399 puts 366 + 1 on
    // the first line (tax of 10,959: 986) and 32 on the second (tax of 968: 87). The lines paid
    // 11,326 − 367 + 986 = 11,945 and 1,000 − 32 + 87 = 1,055.
    lines: [['1', '11326', { darsadeMaliat: '9' }], ['1', '1000', { darsadeMaliat: '9' }]],
    soldOn: { ...taxed, gerdKardan: '1000' },
    paid: '13000',
    // 11,945 → 11,000, then the rest of the 13,000; 1,055 → 1,000, then the rest.
    forward: ['naghd 11000', 'naghd 2000'],
    reverse: ['naghd 1000', 'naghd 12000'],
    whole: 'naghd 13000',
  }],
  ['a rounding unit of 1,000', {
    // 4,500 is rounded to 4,000: 500 of header discount, 166 on each line and 2 left over on the
    // first, which pays 1,332; the others pay 1,334. The returns so far are rounded down together.
    lines: [['1', '1500'], ['1', '1500'], ['1', '1500']],
    soldOn: rounding('1000'),
    paid: '4000',
    // 1,332 → 1,000; 2,666 → 2,000; 4,000.
    forward: ['naghd 1000', 'naghd 1000', 'naghd 2000'],
    // 1,334 → 1,000; 2,668 → 2,000; 4,000.
    reverse: ['naghd 1000', 'naghd 1000', 'naghd 2000'],
    whole: 'naghd 4000',
  }],
  ['a rounding unit of 1,000 on five items of one line', {
    // 5 × 1,100 = 5,500 is rounded to 5,000; each item paid 1,100 − 100 = 1,000.
    lines: [['5', '1100']],
    soldOn: rounding('1000'),
    paid: '5000',
    forward: ['naghd 5000'],
    reverse: ['naghd 5000'],
    whole: 'naghd 5000',
    paths: [{ steps: [{ 0: '1' }, { 0: '1' }, { 0: '1' }, { 0: '1' }, { 0: '1' }], refunds: ['naghd 1000', 'naghd 1000', 'naghd 1000', 'naghd 1000', 'naghd 1000'] }],
  }],
  ['a rounding unit of 10,000', {
    // 25,500 is rounded to 20,000: 5,500 of header discount, 12,000 × 5,500 / 25,500 = 2,588.2 → 2,588
    // on the first line and 2,911.8 → 2,911 plus the rial left over on the larger second line.
    // The lines paid 9,412 and 10,588.
    lines: [['1', '12000'], ['1', '13500']],
    soldOn: rounding('10000'),
    paid: '20000',
    // 9,412 rounds down to nothing; the rest of the sale brings the whole 20,000.
    forward: ['naghd 0', 'naghd 20000'],
    reverse: ['naghd 10000', 'naghd 10000'],
    whole: 'naghd 20000',
  }],
  ['a credit sale', {
    lines: [['1', '60000'], ['1', '40000']],
    soldOn: untaxed,
    paidBy: [['nasie', 'rest']],
    paid: '100000',
    forward: ['nasie 60000', 'nasie 40000'],
    reverse: ['nasie 40000', 'nasie 60000'],
    whole: 'nasie 100000',
  }],
  ['a mixed cash and credit sale', {
    lines: [['1', '60000'], ['1', '40000']],
    soldOn: untaxed,
    paidBy: [['naghd', '30000'], ['nasie', 'rest']],
    paid: '100000',
    // The account takes back its 70,000 first; only the rest is paid out in cash.
    forward: ['nasie 60000', 'nasie 10000 + naghd 30000'],
    reverse: ['nasie 40000', 'nasie 30000 + naghd 30000'],
    whole: 'nasie 70000 + naghd 30000',
  }],
];

let uuid = 0;

/** The sale as the sale builder records it on the device it was sold on. */
function recordedSale(c: SaleCase): Sale {
  const lines = c.lines.map(([teadad, mablaghVahed, fields]): CartLine => ({
    clientUuid: `line-${++uuid}`, kalaId: `k${uuid}`, kalaName: '', vahedName: '', teadad, mablaghVahed,
    takhfif: '0', darsadeMaliat: '0', aslClientUuid: null, ...fields,
  }));
  const cart = { lines, customerId: 'c1', customerClientUuid: null, customerLabel: '', mizName: null, takhfif: c.takhfif ?? '0', tozihat: '' };
  const { totals } = validateSaleCart(cart, [], 'movaghat', c.soldOn);
  let rest = BigInt(totals.mablaghKol);
  const pardakhtList = (c.paidBy ?? [['naghd', 'rest']]).map(([noe, amount]): SalePayment => {
    const mablagh = amount === 'rest' ? rest : BigInt(amount);
    rest -= mablagh;
    return { noe, mablagh: mablagh.toString(), posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null };
  });
  validateSaleCart(cart, pardakhtList, 'ghatei', c.soldOn);
  return makeSale({
    kalaList: lines.map(({ clientUuid, kalaId, teadad, mablaghVahed, takhfif, darsadeMaliat, aslClientUuid }) => ({
      clientUuid, kalaId, teadad, mablaghVahed, takhfif, darsadeMaliat, aslClientUuid,
    })),
    customerId: 'c1',
    pardakhtList,
    takhfif: totals.effectiveTakhfifKol,
    mablaghKolBedoneTakhfif: totals.mablaghKolBedoneTakhfif,
    maliat: totals.maliat,
    mablaghKol: totals.mablaghKol,
  });
}

const rowsText = (payments: readonly SalePayment[]) => payments.map((p) => `${p.noe} ${p.mablagh}`).join(' + ');

/**
 * One return of the quantities by line index, refunded by the sale's own method, checked by the
 * sale builder's validation against the sale and recorded as the builder would.
 */
function returnOnce(sale: Sale, returns: Sale[], quantities: Record<number, string>, device: Dastgah): Sale {
  const rows = buildReturnRows(sale, returns, (id) => id).map((row, i) =>
    i in quantities ? { ...row, selected: true, returnQty: quantities[i] } : row,
  );
  const check = checkReturnRows(rows);
  if (!check.ok) throw new Error(check.message);
  const cart = buildReturnCart(sale, returns, check.picks);
  const payments = refundPayments(saleRefundMethod(sale), refundOf(sale, returns, cart, device)!, sale, { posDevices: [], raveshPardakht: [] })!;
  const { totals, lines } = validateSaleCart(cart, payments, 'ghatei', device, { sale, returns });
  return makeSale({
    noe: 'bargasht',
    aslClientUuid: sale.clientUuid,
    customerId: cart.customerId,
    kalaList: lines,
    pardakhtList: payments,
    takhfif: totals.effectiveTakhfifKol,
    mablaghKolBedoneTakhfif: totals.mablaghKolBedoneTakhfif,
    maliat: totals.maliat,
    mablaghKol: totals.mablaghKol,
  });
}

/** Returns the sale along the steps; gives each return's refund rows, checking what must hold at every step. */
function returnAlong(c: SaleCase, steps: Record<number, string>[]): { refunds: string[]; returns: Sale[]; sale: Sale } {
  const sale = recordedSale(c);
  const returns: Sale[] = [];
  let refunded = 0n;
  for (const step of steps) {
    const ret = returnOnce(sale, returns, step, c.returnedOn ?? c.soldOn);
    const refund = BigInt(ret.mablaghKol);
    expect(refund).toBeGreaterThanOrEqual(0n);
    refunded += refund;
    expect(refunded).toBeLessThanOrEqual(BigInt(c.paid));
    returns.push(ret);
  }
  return { refunds: returns.map((r) => rowsText(r.pardakhtList)), returns, sale };
}

const whole = (c: SaleCase) => Object.fromEntries(c.lines.map(([teadad], i) => [i, teadad]));
const lineByLine = (c: SaleCase, order: number[]) => order.map((i) => ({ [i]: c.lines[i][0] }));

describe.each(table)('returning %s', (_, c) => {
  const order = c.lines.map((__, i) => i);

  it('the sale is recorded with the payable worked out by hand', () => {
    expect(recordedSale(c).mablaghKol).toBe(c.paid);
  });

  it.each([
    ['line by line', () => lineByLine(c, order), c.forward],
    ['line by line from the last', () => lineByLine(c, [...order].reverse()), c.reverse],
    ['in one go', () => [whole(c)], [c.whole]],
  ])('%s', (__, steps, refunds) => {
    const { refunds: got, returns, sale } = returnAlong(c, steps());
    expect(got).toEqual(refunds);
    // Returned in full, the sale gives back exactly what it took: the payable, the tax, the
    // header discount and the gross amount, by the sale's own figures.
    const sum = (field: 'mablaghKol' | 'maliat' | 'takhfif' | 'mablaghKolBedoneTakhfif') =>
      returns.reduce((t, r) => t + BigInt(r[field]), 0n).toString();
    expect([sum('mablaghKol'), sum('maliat'), sum('takhfif'), sum('mablaghKolBedoneTakhfif')]).toEqual([
      c.paid, sale.maliat, sale.takhfif, sale.mablaghKolBedoneTakhfif,
    ]);
  });

  it.each((c.paths ?? []).map((p, i) => [i + 1, p] as const))('along path %s', (__, path) => {
    expect(returnAlong(c, path.steps).refunds).toEqual(path.refunds);
  });
});
