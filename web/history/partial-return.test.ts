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
  refundAmount,
  refundPayment,
  remainingText,
  type ReturnRow,
} from './partial-return';

let lineNo = 0;
function line(teadad: string, mablaghVahed: string, fields: Partial<SaleLine> = {}): SaleLine {
  lineNo += 1;
  return { clientUuid: `sl-${lineNo}`, kalaId: `k${lineNo}`, teadad, mablaghVahed, takhfif: '0', darsadeMaliat: '0', aslClientUuid: null, ...fields };
}

const names = (id: string) => `کالای ${id}`;

/** The return as the sale builder would store it, so that later rows see what it took. */
function stored(sale: Sale, cart: CartSnapshot): Sale {
  return makeSale({
    noe: 'bargasht',
    aslClientUuid: sale.clientUuid,
    kalaList: cart.lines.map(({ clientUuid, kalaId, teadad, mablaghVahed, takhfif, darsadeMaliat, aslClientUuid }) => ({
      clientUuid, kalaId, teadad, mablaghVahed, takhfif, darsadeMaliat, aslClientUuid,
    })),
  });
}

/**
 * Picks quantities per line index, builds the return and its cash refund, and checks that the
 * sale builder's own validation accepts both. Gives the refund and the stored return.
 */
function returnOf(sale: Sale, sales: Sale[], quantities: Record<number, string>, device: Dastgah | null = null) {
  const rows = buildReturnRows(sale, sales, names).map((row, i) =>
    i in quantities ? { ...row, selected: true, returnQty: quantities[i] } : row,
  );
  const check = checkReturnRows(rows);
  if (!check.ok) throw new Error(check.message);
  const cart = buildReturnCart(sale, sales, check.picks);
  const amount = refundAmount(cart, device);
  const refund = refundPayment('naghd', amount, sale, { posDevices: [], raveshPardakht: [] })!;
  expect(validateSaleCart(cart, [refund], 'ghatei', device).totals.mablaghKol).toBe(amount);
  return { amount, cart, saved: stored(sale, cart) };
}

function rowsAfter(sale: Sale, sales: Sale[]): ReturnRow[] {
  return buildReturnRows(sale, sales, names);
}

describe('what is left to return', () => {
  it('a line of 3 with 1 returned earlier has 2.000 left, preset to 2.000; a line with nothing left presets 0', () => {
    const sale = makeSale({ kalaList: [line('3', '1000'), line('1', '500')] });
    const earlier = returnOf(sale, [], { 0: '1', 1: '1' }).saved;
    const rows = rowsAfter(sale, [earlier]);
    expect(rows.map((r) => [remainingText(r), r.returnQty, r.selected])).toEqual([
      ['2.000', '2.000', false],
      ['0.000', '0', false],
    ]);
    expect(rows[0].kalaName).toBe(names(sale.kalaList[0].kalaId));
  });

  it('counts returns in any state and ignores other sales and their returns', () => {
    const sale = makeSale({ kalaList: [line('5', '1000')] });
    const other = makeSale({ kalaList: [line('5', '1000', { clientUuid: sale.kalaList[0].clientUuid })] });
    const mine = { ...returnOf(sale, [], { 0: '1' }).saved, vaziat: 'movaghat' as const, syncStatus: 'error' as const };
    const theirs = returnOf(other, [], { 0: '2' }).saved;
    expect(remainingText(rowsAfter(sale, [mine, theirs, other])[0])).toBe('4.000');
  });

  it('0.5 and then 1 of 1.5 leave nothing, and a further 0.001 is refused', () => {
    const sale = makeSale({ kalaList: [line('1.5', '1000')] });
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

  it('refuses a return with no row selected', () => {
    expect(checkReturnRows(rows)).toEqual({ ok: false, message: NO_ROW_SELECTED });
  });

  it.each([
    ['۱', 'Persian digits'],
    ['1٫5', 'the Persian decimal separator'],
    ['0', 'zero'],
    ['0.000', 'zero with decimals'],
    ['-1', 'a negative quantity'],
    ['2.001', 'more than remains'],
    ['0.0005', 'more than three decimals'],
    ['1e0', 'exponent form'],
    ['', 'nothing'],
  ])('refuses %s (%s) with the row name', (typed) => {
    const picked = rows.map((r, i) => (i === 0 ? { ...r, selected: true, returnQty: typed } : r));
    expect(checkReturnRows(picked)).toEqual({ ok: false, message: quantityMessage(rows[0].kalaName) });
  });

  it('takes ASCII quantities up to what remains, and stops at the first bad row in order', () => {
    const good = rows.map((r) => ({ ...r, selected: true, returnQty: r === rows[0] ? ' 2 ' : '.5' }));
    const check = checkReturnRows(good);
    expect(check.ok && check.picks.map((p) => p.qty)).toEqual([2_000_000n, 500_000n]);
    const bad = rows.map((r) => ({ ...r, selected: true, returnQty: '9' }));
    expect(checkReturnRows(bad)).toEqual({ ok: false, message: quantityMessage(rows[0].kalaName) });
  });
});

describe('the return cart and its refund', () => {
  it('refers to the sale and its lines, keeps the party and the table, and names the sale in the note', () => {
    const sale = makeSale({
      shomareDastgah: 'D1-000042', customerId: 'c9', customerClientUuid: 'cu-9', mizName: 'میز ۴', takhfif: '0',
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

  it.each<[string, SaleLine, string, Dastgah | null, string]>([
    ['1.5 × 999 is cut to whole rials', line('1.5', '999'), '1.5', null, '1498'],
    ['a taxed line refunds its net and tax, rounded down to the device unit', line('1', '11326', { darsadeMaliat: '9' }), '1', { id: 'd', code: 'D', name: 'd', baMaliat: true, gerdKardan: '1000' }, '12000'],
    ['the same line on a device without tax', line('1', '11326', { darsadeMaliat: '9' }), '1', { id: 'd', code: 'D', name: 'd', baMaliat: false, gerdKardan: '0' }, '11326'],
  ])('%s', (_, saleLine, qty, device, refund) => {
    const sale = makeSale({ kalaList: [saleLine] });
    expect(returnOf(sale, [], { 0: qty }, device).amount).toBe(refund);
  });

  it('a line discount goes back in proportion, and all returns of the line refund exactly what was paid for it', () => {
    const sale = makeSale({ kalaList: [line('3', '1000', { takhfif: '2' })] });
    const refunds: string[] = [];
    const sales: Sale[] = [];
    for (let i = 0; i < 3; i++) {
      const r = returnOf(sale, sales, { 0: '1' });
      refunds.push(r.amount);
      sales.push(r.saved);
    }
    expect(refunds).toEqual(['1000', '1000', '998']);
  });

  it('the header discount is carried as the totals engine spread it over the lines', () => {
    // Nets 10,000 and 10,000: the header's 3,001 is 1,500 each and the rial left over on the first line.
    const sale = makeSale({ takhfif: '3001', kalaList: [line('2', '5000'), line('1', '10000')] });
    const first = returnOf(sale, [], { 0: '1' });
    expect(first.cart.lines[0].takhfif).toBe('750');
    const rest = returnOf(sale, [first.saved], { 0: '1', 1: '1' });
    expect(rest.cart.lines.map((l) => l.takhfif)).toEqual(['751', '1500']);
    expect(BigInt(first.amount) + BigInt(rest.amount)).toBe(20000n - 3001n);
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
    expect(refundPayment('naghd', '500', sale, { posDevices: [], raveshPardakht: [] })).toEqual({
      noe: 'naghd', mablagh: '500', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null,
    });
    expect(refundPayment('pos', '500', { pardakhtList: [] }, { posDevices: [], raveshPardakht: [] })).toBeNull();
  });
});
