import { CartSnapshot, Kala } from '../store';
import { makeKala } from '../store/testing/fixtures';
import { CartService, GENERIC_CUSTOMER_LABEL } from './cart.service';

describe('CartService', () => {
  let cart: CartService;
  const tea = makeKala('10', { name: 'چای', sellPrice: '1000', darsadeMaliat: 9 });
  const apples = makeKala('20', { name: 'سیب', vahedName: 'کیلو', sellPrice: '50000', vazni: true, darsadeMaliat: null });

  beforeEach(() => {
    cart = new CartService();
  });

  const shape = () => cart.lines().map((l) => [l.kalaId, l.teadad, l.mablaghVahed, l.aslClientUuid]);

  it('merges additions of an item at one price into its sale line, with quantities added exactly', () => {
    cart.addKala(tea);
    cart.addKala(tea);
    expect(shape()).toEqual([['10', '2.000', '1000', null]]);
    cart.addKala(tea, '0.5');
    cart.addKala(tea, '0.1');
    cart.addKala(tea, '0.2');
    // 0.1 + 0.2 is exact here, unlike in floating point.
    expect(cart.lines()[0].teadad).toBe('2.800');
    cart.addKala(tea, '1', '1200');
    expect(shape()).toEqual([
      ['10', '2.800', '1000', null],
      ['10', '1.000', '1200', null],
    ]);
    expect(cart.lines()[0]).toMatchObject({ kalaName: 'چای', vahedName: 'عدد', takhfif: '0', darsadeMaliat: '9' });
    expect(cart.lineCount()).toBe(2);
  });

  describe('an item whose figures the register cannot sell with', () => {
    const item = (fields: Partial<Kala>) => makeKala('31', { name: 'کالای آزمایشی', sellPrice: '10000', darsadeMaliat: 9, ...fields });
    const tax = 'کالای «کالای آزمایشی» اضافه نشد: درصد مالیات آن باید از ۰ تا ۱۰۰ باشد؛ کالا را در پنل اصلاح کنید.';
    const amount = 'کالای «کالای آزمایشی» اضافه نشد: مبلغ آن از ۱۵ رقم بیشتر میشود.';
    const payable = 'کالای «کالای آزمایشی» اضافه نشد: جمع کل از ۱۵ رقم بیشتر میشود.';
    const big = '600000000000000';

    it.each<[string, Partial<Kala>, string, string | null]>([
      ['a tax percent of 1,000', { darsadeMaliat: 1000 }, '1', tax],
      ['a tax percent below 0', { darsadeMaliat: -5 }, '1', tax],
      ['a tax percent of 100.5', { darsadeMaliat: '100.5' as never }, '1', tax],
      ['a tax percent that is no number', { darsadeMaliat: 'ده' as never }, '1', tax],
      ['a 16-digit price', { sellPrice: '1000000000000000' }, '1', amount],
      ['a 40-digit price', { sellPrice: '9'.repeat(40) }, '1', amount],
      ['a 15-digit price twice over', { sellPrice: '999999999999999', darsadeMaliat: 0 }, '2', amount],
      ['a 15-digit line whose tax lengthens it', { sellPrice: '999999999999999' }, '1', amount],
      ['a tax percent of 100 and a 15-digit price', { sellPrice: '400000000000000', darsadeMaliat: 100 }, '1', null],
    ])('is refused, naming it, for %s', (_what, fields, quantity, message) => {
      cart.setBaMaliat(true);
      cart.addKala(tea);
      const add = () => cart.addKala(item(fields), quantity);
      if (message === null) {
        expect(add).not.toThrow();
        return;
      }
      expect(add).toThrowError(message);
      expect(() => cart.addLine(item(fields), { teadad: quantity, mablaghVahed: String(item(fields).sellPrice), takhfif: '0' })).toThrowError(
        message,
      );
      expect(shape()).toEqual([['10', '1.000', '1000', null]]);
    });

    it('is refused when adding it would take the payable or its merged line past 15 digits', () => {
      cart.addKala(item({ sellPrice: big, darsadeMaliat: 0 }));
      expect(() => cart.addKala(item({ sellPrice: big, darsadeMaliat: 0 }))).toThrowError(amount);
      expect(() => cart.addKala(item({ sellPrice: big, darsadeMaliat: 0 }), '1', '500000000000000')).toThrowError(payable);
      expect(shape()).toEqual([['31', '1.000', big, null]]);
      cart.addKala(item({ sellPrice: big, darsadeMaliat: 0 }), '1', '399999999999999');
      expect(cart.totals().mablaghKol).toBe('999999999999999');
    });
  });

  it('gives a weighed item a line per addition and never merges into a return line', () => {
    cart.addKala(apples, '1.234');
    cart.addKala(apples, '1.234');
    expect(shape()).toEqual([
      ['20', '1.234', '50000', null],
      ['20', '1.234', '50000', null],
    ]);
    expect(cart.lines()[0].darsadeMaliat).toBe('0');

    cart.clear();
    cart.restore({ ...cart.snapshot(), lines: [{ ...returnLine(tea), aslClientUuid: 'orig-line' }] });
    expect(cart.lineForKala('10')).toBeUndefined();
    cart.addKala(tea);
    expect(shape()).toEqual([
      ['10', '1.000', '1000', 'orig-line'],
      ['10', '1.000', '1000', null],
    ]);
    expect(cart.lineForKala('10')?.aslClientUuid).toBeNull();
  });

  it('writes quantities with three decimals, reading Persian digits and the Persian decimal separator', () => {
    const cases: [string, string][] = [
      ['1', '1.000'],
      ['1.5', '1.500'],
      ['۲٫۵', '2.500'],
      ['2٫25', '2.250'],
      ['0.0005', '0.001'],
      ['1.2344', '1.234'],
      [' 3 ', '3.000'],
    ];
    for (const [typed, kept] of cases) {
      cart.clear();
      cart.addKala(apples, typed);
      expect(cart.lines()[0].teadad, typed).toBe(kept);
    }
    expect(() => cart.addKala(tea, '2a')).toThrowError('تعداد نامعتبر است.');
    expect(() => cart.addLine(tea, { teadad: '', mablaghVahed: '1', takhfif: '0' })).toThrowError('تعداد نامعتبر است.');
  });

  it('appends a typed line with its note only when one is given', () => {
    const id = cart.addLine(tea, { teadad: '2', mablaghVahed: '900', takhfif: '100', tozihat: 'بدون قند' });
    cart.addLine(tea, { teadad: '1', mablaghVahed: '900', takhfif: '0', tozihat: '' });
    expect(cart.lines().map((l) => [l.clientUuid === id, l.teadad, l.takhfif, l.tozihat])).toEqual([
      [true, '2.000', '100', 'بدون قند'],
      [false, '1.000', '0', undefined],
    ]);
    expect('tozihat' in cart.lines()[1]).toBe(false);
  });

  it('updates and removes lines by identity; an unknown identity changes nothing', () => {
    cart.addKala(tea);
    const id = cart.lines()[0].clientUuid;
    const before = cart.lines();
    cart.updateLineTeadad('nope', '5');
    cart.updateLinePrice('nope', '5');
    cart.removeLine('nope');
    expect(cart.lines()).toBe(before);

    cart.updateLineTeadad(id, '3');
    cart.updateLinePrice(id, '2000');
    cart.updateLineDiscount(id, '500');
    cart.updateLineTozihat(id, 'داغ');
    expect(cart.lines()[0]).toMatchObject({ teadad: '3', mablaghVahed: '2000', takhfif: '500', tozihat: 'داغ' });
    expect(cart.totals().mablaghKol).toBe('5500');
    expect(before[0].teadad).toBe('1.000');
    cart.removeLine(id);
    expect(cart.lineCount()).toBe(0);
  });

  it('keeps the totals readable while a cell holds text the engine cannot read', () => {
    cart.addKala(tea);
    cart.addKala(apples, '2');
    const teaLine = cart.lines()[0].clientUuid;
    cart.updateLinePrice(teaLine, '12a');
    expect(cart.totals().lineTotals.map((t) => t.gross)).toEqual(['0', '100000']);
    expect(cart.totals().mablaghKol).toBe('100000');
    cart.updateLinePrice(teaLine, '1000');
    cart.setHeaderDiscount('1,000');
    expect(cart.totals().mablaghKol).toBe('101000');
  });

  it('computes taxed, rounded totals from the device settings, which clear keeps', () => {
    cart.setBaMaliat(true);
    cart.setRoundingUnit('1000');
    const item = makeKala('30', { sellPrice: '12345', darsadeMaliat: 9 });
    cart.addKala(item, '3');
    const taxed = cart.totals();
    expect(Number(taxed.mablaghKol) % 1000).toBe(0);
    expect(taxed.roundingAmount).not.toBe('0');

    cart.setCustomer('c1', 'c1', 'علی');
    cart.setMiz('میز ۱');
    cart.setHeaderDiscount('100');
    cart.setTozihat('یادداشت');
    cart.clear();
    expect([cart.customerId(), cart.customerClientUuid(), cart.customerLabel(), cart.mizName(), cart.takhfif(), cart.tozihat()]).toEqual([
      null,
      null,
      GENERIC_CUSTOMER_LABEL,
      null,
      '0',
      '',
    ]);
    cart.addKala(item, '3');
    expect(cart.totals()).toEqual(taxed);
    expect([cart.baMaliat(), cart.roundingUnit()]).toEqual([true, '1000']);

    const untaxed = new CartService();
    untaxed.addKala(item, '3');
    expect(untaxed.totals()).toMatchObject({ mablaghKol: '37035', maliat: '0', roundingAmount: '0' });
  });

  it('restores a snapshot with the defaults for empty values, and a snapshot never changes afterwards', () => {
    const saved: CartSnapshot = {
      lines: [returnLine(tea)],
      customerId: '5',
      customerClientUuid: null,
      customerLabel: '',
      mizName: 'میز ۲',
      takhfif: '',
      tozihat: '',
    };
    cart.restore(saved);
    expect(cart.customerLabel()).toBe(GENERIC_CUSTOMER_LABEL);
    expect(cart.takhfif()).toBe('0');
    const again = cart.snapshot();
    expect(again).toEqual({ ...saved, customerLabel: GENERIC_CUSTOMER_LABEL, takhfif: '0' });
    cart.restore(again);
    expect(cart.snapshot()).toEqual(again);

    cart.updateLineTeadad(again.lines[0].clientUuid, '9');
    cart.addKala(tea);
    expect(again.lines).toHaveLength(1);
    expect(again.lines[0].teadad).toBe('1.000');
    expect(saved.lines).toHaveLength(1);
  });

  it('sets the party with the generic label for an empty one, and an empty header discount as 0', () => {
    cart.setCustomer('7', 'u7', '');
    expect([cart.customerId(), cart.customerClientUuid(), cart.customerLabel()]).toEqual(['7', 'u7', GENERIC_CUSTOMER_LABEL]);
    cart.setHeaderDiscount('');
    cart.setRoundingUnit('');
    expect([cart.takhfif(), cart.roundingUnit()]).toEqual(['0', '0']);
  });
});

function returnLine(item: Kala) {
  return {
    clientUuid: 'line-1',
    kalaId: item.id,
    kalaName: item.name,
    vahedName: item.vahedName,
    teadad: '1.000',
    mablaghVahed: '1000',
    takhfif: '0',
    darsadeMaliat: '9',
    aslClientUuid: null as string | null,
  };
}
