import { validateSaleCart } from '../sale-core/sale-validation';
import type { CartSnapshot, Dastgah, RaveshPardakht, Sale, SaleLine, SalePayment } from '../store';
import { makeSale } from '../store/testing/fixtures';
import {
  NO_ROW_SELECTED,
  buildReturnCart,
  buildReturnRows,
  cardRefundTarget,
  checkReturnRows,
  quantityMessage,
  refundOf,
  refundPayment,
  refundPayments,
  remainingText,
  returnsOf,
  saleRefundMethod,
  type ReturnRow,
} from './partial-return';

let lineNo = 0;
function line(teadad: string, mablaghVahed: string, fields: Partial<SaleLine> = {}): SaleLine {
  lineNo += 1;
  return { clientUuid: `sl-${lineNo}`, kalaId: `k${lineNo}`, teadad, mablaghVahed, takhfif: '0', darsadeMaliat: '0', aslClientUuid: null, ...fields };
}

const names = (id: string) => `کالای ${id}`;
const device: Dastgah = { id: 'd', code: 'D', name: 'd', baMaliat: false, gerdKardan: '0' };
const noSources = { posDevices: [], raveshPardakht: [] };
const row = (noe: SalePayment['noe'], mablagh: string): SalePayment => ({ noe, mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null });

/** The return as the sale builder would store it, so that later rows see what it took. */
function stored(sale: Sale, sales: Sale[], cart: CartSnapshot, payments: SalePayment[]): Sale {
  const returns = returnsOf(sale, sales);
  const { totals, lines } = validateSaleCart(cart, payments, 'ghatei', device, { sale, returns });
  return makeSale({ noe: 'bargasht', aslClientUuid: sale.clientUuid, kalaList: lines, pardakhtList: payments, mablaghKol: totals.mablaghKol });
}

/** Picks quantities per line index and builds the return with its refund by the sale's own method. */
function returnOf(sale: Sale, sales: Sale[], quantities: Record<number, string>) {
  const rows = buildReturnRows(sale, sales, names).map((r, i) => (i in quantities ? { ...r, selected: true, returnQty: quantities[i] } : r));
  const check = checkReturnRows(rows);
  if (!check.ok) throw new Error(check.message);
  const cart = buildReturnCart(sale, sales, check.picks);
  const payments = refundPayments(saleRefundMethod(sale), refundOf(sale, sales, cart, device)!, sale, noSources)!;
  return { cart, payments, saved: stored(sale, sales, cart, payments) };
}

function rowsAfter(sale: Sale, sales: Sale[]): ReturnRow[] {
  return buildReturnRows(sale, sales, names);
}

describe('what is left to return', () => {
  it('a line of 3 with 1 returned earlier has 2.000 left, preset to 2.000; a line with nothing left presets 0', () => {
    const sale = makeSale({ kalaList: [line('3', '1000'), line('1', '500')], mablaghKol: '3500' });
    const earlier = returnOf(sale, [], { 0: '1', 1: '1' }).saved;
    const rows = rowsAfter(sale, [earlier]);
    expect(rows.map((r) => [remainingText(r), r.returnQty, r.selected])).toEqual([
      ['2.000', '2.000', false],
      ['0.000', '0', false],
    ]);
    expect(rows[0].kalaName).toBe(names(sale.kalaList[0].kalaId));
  });

  it('counts returns in any state and ignores other sales and their returns', () => {
    const sale = makeSale({ kalaList: [line('5', '1000')], mablaghKol: '5000' });
    const other = makeSale({ kalaList: [line('5', '1000', { clientUuid: sale.kalaList[0].clientUuid })], mablaghKol: '5000' });
    const mine = { ...returnOf(sale, [], { 0: '1' }).saved, vaziat: 'movaghat' as const, syncStatus: 'error' as const };
    const theirs = returnOf(other, [], { 0: '2' }).saved;
    expect(remainingText(rowsAfter(sale, [mine, theirs, other])[0])).toBe('4.000');
  });

  it('0.5 and then 1 of 1.5 leave nothing, and a further 0.001 is refused', () => {
    const sale = makeSale({ kalaList: [line('1.5', '1000')], mablaghKol: '1500' });
    const first = returnOf(sale, [], { 0: '0.5' }).saved;
    const second = returnOf(sale, [first], { 0: '1' }).saved;
    const rows = rowsAfter(sale, [first, second]);
    expect([remainingText(rows[0]), rows[0].returnQty]).toEqual(['0.000', '0']);
    expect(checkReturnRows([{ ...rows[0], selected: true, returnQty: '0.001' }])).toEqual({ ok: false, message: quantityMessage(rows[0].kalaName) });
  });
});

describe('the typed quantities', () => {
  const sale = makeSale({ kalaList: [line('2', '1000'), line('1', '700')] });
  const rows = rowsAfter(sale, []);
  const typed = (text: string) => checkReturnRows(rows.map((r, i) => (i === 0 ? { ...r, selected: true, returnQty: text } : r)));

  it('refuses a return with no row selected', () => {
    expect(checkReturnRows(rows)).toEqual({ ok: false, message: NO_ROW_SELECTED });
  });

  it.each([
    ['0', 'zero'],
    ['۰٫۰۰۰', 'zero in Persian digits'],
    ['-1', 'a negative quantity'],
    ['2.001', 'more than remains'],
    ['0.0005', 'more than three decimals'],
    ['1e0', 'exponent form'],
    ['یک', 'a word'],
    ['1.5.0', 'two decimal points'],
    ['', 'nothing'],
  ])('refuses %s (%s) with the row name', (text) => {
    expect(typed(text)).toEqual({ ok: false, message: quantityMessage(rows[0].kalaName) });
  });

  it.each([
    [' 2 ', 2_000_000n],
    ['.5', 500_000n],
    ['۱', 1_000_000n],
    ['١٫٥', 1_500_000n],
    ['۱٫۲۵۰', 1_250_000n],
    ['1.500', 1_500_000n],
  ])('reads %s as the sale screen reads quantities', (text, qty) => {
    const check = typed(text);
    expect(check.ok && check.picks.map((p) => p.qty)).toEqual([qty]);
  });

  it('stops at the first bad row in order', () => {
    const bad = rows.map((r) => ({ ...r, selected: true, returnQty: '9' }));
    expect(checkReturnRows(bad)).toEqual({ ok: false, message: quantityMessage(rows[0].kalaName) });
  });
});

describe('the return cart', () => {
  it('refers to the sale and its lines, keeps the party and the table, and names the sale in the note', () => {
    const sale = makeSale({
      shomareDastgah: 'D1-000042', customerId: 'c9', customerClientUuid: 'cu-9', mizName: 'میز ۴', takhfif: '0', mablaghKol: '2500',
      kalaList: [line('2', '1000', { darsadeMaliat: '9' }), line('1', '500')],
    });
    const { cart } = returnOf(sale, [], { 0: '1' });
    expect(cart).toMatchObject({
      customerId: 'c9', customerClientUuid: 'cu-9', mizName: 'میز ۴', customerLabel: 'مشتری فاکتور اصلی', takhfif: '0',
      tozihat: 'برگشت جزئی از D1-000042',
    });
    expect(cart.lines).toEqual([
      expect.objectContaining({ kalaId: sale.kalaList[0].kalaId, kalaName: names(sale.kalaList[0].kalaId), vahedName: '', teadad: '1.000', mablaghVahed: '1000', darsadeMaliat: '9', takhfif: '0', aslClientUuid: sale.kalaList[0].clientUuid }),
    ]);
    expect(cart.lines[0].clientUuid).not.toBe(sale.kalaList[0].clientUuid);
  });

  it('carries its share of the line discount on the line and of the header discount on the cart', () => {
    // Nets 3,000 − 300 = 2,700 and 1,000: the header's 370 is 270 and 100.
    const sale = makeSale({ takhfif: '370', mablaghKol: '3330', kalaList: [line('3', '1000', { takhfif: '300' }), line('1', '1000')] });
    const first = returnOf(sale, [], { 0: '1' });
    expect([first.cart.lines[0].takhfif, first.cart.takhfif, first.payments]).toEqual(['100', '90', [row('naghd', '810')]]);
    const rest = returnOf(sale, [first.saved], { 0: '2', 1: '1' });
    expect([rest.cart.lines.map((l) => l.takhfif), rest.cart.takhfif, rest.payments]).toEqual([['200', '0'], '280', [row('naghd', '2520')]]);
  });
});

describe('the refund rows', () => {
  const sources = { posDevices: [{ id: 't1', name: 'a' }], raveshPardakht: [] };
  const card = (mablagh: string): SalePayment => ({ ...row('pos', mablagh), posDeviceId: 't1' });

  it.each<[string, SalePayment[], 'naghd' | 'pos']>([
    ['cash', [row('naghd', '1000')], 'naghd'],
    ['card', [card('1000')], 'pos'],
    ['mostly card', [row('naghd', '400'), card('600')], 'pos'],
    ['half and half', [row('naghd', '500'), card('500')], 'naghd'],
    ['the party\'s account alone', [row('nasie', '1000')], 'naghd'],
    ['a transfer', [{ ...row('enteghal', '1000'), raveshPardakhtId: 'm1' }], 'naghd'],
    ['nothing', [], 'naghd'],
  ])('a sale paid by %s is refunded by default as it was paid', (_, pardakhtList, method) => {
    expect(saleRefundMethod({ pardakhtList })).toBe(method);
  });

  it('the account first, then the method picked; a refund of nothing is a cash row of 0', () => {
    const sale = { pardakhtList: [card('5000'), row('nasie', '5000')] };
    expect(refundPayments('pos', { refund: 3000n, toAccount: 2000n }, sale, sources)).toEqual([row('nasie', '2000'), card('1000')]);
    expect(refundPayments('pos', { refund: 2000n, toAccount: 2000n }, sale, noSources)).toEqual([row('nasie', '2000')]);
    expect(refundPayments('pos', { refund: 0n, toAccount: 0n }, sale, noSources)).toEqual([row('naghd', '0')]);
    expect(refundPayments('pos', { refund: 1000n, toAccount: 0n }, { pardakhtList: [] }, noSources)).toBeNull();
  });
});

describe('the sale builder checks a return against its sale', () => {
  // Nets 6,000 and 4,000 under a header discount of 1,000: 600 and 400. Paid 9,000: 5,000 on the
  // party's account and 4,000 in cash. One of the first line refunds 3,000 − 300 = 2,700.
  const sale = makeSale({
    customerId: 'c1', takhfif: '1000', mablaghKolBedoneTakhfif: '10000', mablaghKol: '9000',
    kalaList: [line('2', '3000'), line('1', '4000')],
    pardakhtList: [row('nasie', '5000'), row('naghd', '4000')],
  });
  const cartOf = (teadad: string, fields: Partial<CartSnapshot['lines'][number]> = {}, takhfif = '300'): CartSnapshot => ({
    lines: [{ clientUuid: 'r1', kalaId: sale.kalaList[0].kalaId, kalaName: '', vahedName: '', teadad, mablaghVahed: '3000', takhfif: '0', darsadeMaliat: '0', aslClientUuid: sale.kalaList[0].clientUuid, ...fields }],
    customerId: 'c1', customerClientUuid: null, customerLabel: '', mizName: null, takhfif, tozihat: '',
  });
  const check = (cart: CartSnapshot, payments: SalePayment[], returns: Sale[] = [], of: Sale = sale) =>
    () => validateSaleCart(cart, payments, 'ghatei', device, { sale: of, returns });

  it('takes its share of what was paid, back to the account first', () => {
    const { totals } = check(cartOf('1'), [row('nasie', '2700')])();
    expect([totals.mablaghKolBedoneTakhfif, totals.effectiveTakhfifKol, totals.maliat, totals.mablaghKol]).toEqual(['3000', '300', '0', '2700']);
  });

  it.each<[string, () => unknown, string]>([
    ['more than was sold', check(cartOf('3', {}, '900'), [row('nasie', '5000'), row('naghd', '3100')]), 'INVALID_CART'],
    ['more than remains after an earlier return', check(cartOf('1'), [row('nasie', '2700')], [makeSale({ noe: 'bargasht', aslClientUuid: sale.clientUuid, kalaList: [line('2', '3000', { aslClientUuid: sale.kalaList[0].clientUuid })], mablaghKol: '5400' })]), 'INVALID_CART'],
    ['another price', check(cartOf('1', { mablaghVahed: '3500' }), [row('nasie', '2700')]), 'INVALID_CART'],
    ['a line of no line of the sale', check(cartOf('1', { aslClientUuid: 'elsewhere' }), [row('nasie', '2700')]), 'INVALID_CART'],
    ['a header share other than its own', check(cartOf('1', {}, '0'), [row('nasie', '3000')]), 'INVALID_CART'],
    ['a line discount the sale line did not have', check(cartOf('1', { takhfif: '100' }), [row('nasie', '2600')]), 'INVALID_CART'],
    ['a voided sale', check(cartOf('1'), [row('nasie', '2700')], [], { ...sale, vaziat: 'batel' }), 'INVALID_CART'],
    ['a refund above its share', check(cartOf('1'), [row('nasie', '3000')]), 'INVALID_PAYMENT'],
    ['cash while the account is owed', check(cartOf('1'), [row('naghd', '2700')]), 'INVALID_PAYMENT'],
  ])('refuses %s', (_, run, code) => {
    expect(run).toThrowError(code);
  });
});

describe('the card refund', () => {
  const method = (id: string, fields: Partial<RaveshPardakht> = {}): RaveshPardakht => ({ id, name: id, noe: 'pos', faal: true, tartib: 1, ...fields });
  const card = (posDeviceId: string | null): SalePayment => ({ noe: 'pos', mablagh: '1000', posDeviceId, codeRahgiri: null, raveshPardakhtId: null });

  it.each<[string, SalePayment[], { id: string; name: string }[], RaveshPardakht[], object | null]>([
    ['the terminal of the sale', [card(null), card('t7')], [{ id: 't1', name: 'a' }], [method('m1')], { posDeviceId: 't7', raveshPardakhtId: null }],
    ['else the device\'s only terminal', [card(null)], [{ id: 't1', name: 'a' }], [method('m1')], { posDeviceId: 't1', raveshPardakhtId: null }],
    ['else the first active card method by order', [], [{ id: 't1', name: 'a' }, { id: 't2', name: 'b' }],
      [method('m3', { tartib: 3 }), method('m0', { tartib: 0, faal: false }), method('e1', { noe: 'enteghal', tartib: 0 }), method('m2', { tartib: 2 })],
      { posDeviceId: null, raveshPardakhtId: 'm2' }],
    ['none', [], [], [method('m0', { faal: false })], null],
  ])('%s', (_, pardakhtList, posDevices, raveshPardakht, target) => {
    expect(cardRefundTarget({ pardakhtList }, { posDevices, raveshPardakht })).toEqual(target);
  });

  it('a cash refund names no card reader; a card refund with nothing to name is not made', () => {
    const sale = { pardakhtList: [card('t7')] };
    expect(refundPayment('naghd', '500', sale, noSources)).toEqual(row('naghd', '500'));
    expect(refundPayment('pos', '500', { pardakhtList: [] }, noSources)).toBeNull();
  });
});
