import { CartSnapshot, Kala } from '../store';
import { makeKala } from '../store/testing/fixtures';
import { CartService, GENERIC_CUSTOMER_LABEL } from './cart.service';
import { itemRefusal, listPrice } from './line-figures';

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
    const unreadable = 'کالای «کالای آزمایشی» اضافه نشد: قیمت آن عدد درستی نیست؛ کالا را در پنل اصلاح کنید.';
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
      // The pull stores an item's figures as the server sent them; none of these reads as a price.
      ['a price sent as the JSON number 1e21', { sellPrice: 1e21 as never }, '1', unreadable],
      ['a price sent as the JSON number 5e21', { sellPrice: 5e21 as never }, '1', unreadable],
      ['the price "1e+21" as the JSON number reads back', { sellPrice: '1e+21' }, '1', unreadable],
      ['the price "2e30"', { sellPrice: '2e30' }, '1', unreadable],
      ['a 17-digit price in Persian digits', { sellPrice: '۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶۷' }, '1', amount],
      ['a tax percent of "-5"', { darsadeMaliat: '-5' as never }, '1', tax],
      ['a tax percent sent as the JSON number 1e21', { darsadeMaliat: 1e21 }, '1', tax],
    ])('is refused, naming it, for %s', (_what, fields, quantity, message) => {
      cart.setBaMaliat(true);
      cart.addKala(tea);
      const add = () => cart.addKala(item(fields), quantity);
      if (message === null) {
        expect(add).not.toThrow();
        return;
      }
      expect(add).toThrowError(message);
      // The sale page adds an item at its list price as it reads it.
      expect(() => cart.addKala(item(fields), quantity, listPrice(item(fields)))).toThrowError(message);
      expect(() => cart.addLine(item(fields), { teadad: quantity, mablaghVahed: String(item(fields).sellPrice), takhfif: '0' })).toThrowError(
        message,
      );
      expect(shape()).toEqual([['10', '1.000', '1000', null]]);
    });

    it('takes a list price below 0 as one typed at sale time, as 0 is, but no such price typed on the line', () => {
      const typed = item({ sellPrice: '-5000' });
      expect(listPrice(typed)).toBe('0');
      cart.addKala(typed);
      cart.addKala(typed, '1', listPrice(typed));
      expect(shape()).toEqual([['31', '2.000', '0', null]]);
      expect(() => cart.addLine(typed, { teadad: '1', mablaghVahed: '-5000', takhfif: '0' })).toThrowError(unreadable);
      expect(itemRefusal(item({ sellPrice: '-5e3' }))).toBe(unreadable);
    });

    it('reads figures in Persian digits as the numbers they are, and keeps them in ASCII digits', () => {
      cart.setBaMaliat(true);
      const persian = item({ sellPrice: '۱۲۰۰۰', darsadeMaliat: '۹' as never });
      cart.addKala(persian, '۲', listPrice(persian));
      cart.addKala(persian);
      expect(cart.lines().map((l) => [l.teadad, l.mablaghVahed, l.darsadeMaliat])).toEqual([['3.000', '12000', '9']]);
      expect(cart.totals().mablaghKol).toBe('39240');
      expect(() => cart.addKala(persian, '-1')).toThrowError('کالای «کالای آزمایشی» اضافه نشد: تعداد آن عدد درستی نیست.');
      expect(() => cart.addKala(persian, '1e3')).toThrowError('کالای «کالای آزمایشی» اضافه نشد: تعداد آن عدد درستی نیست.');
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

  describe('an edit of a line that the register could not sell with', () => {
    const cake = makeKala('40', { name: 'کیک', sellPrice: '1000000', darsadeMaliat: 0 });
    const refusal = (reason: string) => `ردیف «کیک» تغییر نکرد: ${reason}.`;
    const amount = refusal('مبلغ آن از ۱۵ رقم بیشتر میشود');

    const update = {
      teadad: (id: string, text: string) => cart.updateLineTeadad(id, text),
      mablaghVahed: (id: string, text: string) => cart.updateLinePrice(id, text),
      takhfif: (id: string, text: string) => cart.updateLineDiscount(id, text),
    };

    it.each<[string, keyof typeof update, string, string | null]>([
      ['a 13-digit quantity', 'teadad', '1234567890123.000', amount],
      ['a quantity that with the price passes 15 digits', 'teadad', '1000000000.000', amount],
      ['a 16-digit price', 'mablaghVahed', '1000000000000000', amount],
      ['a price that takes the cart past 15 digits', 'mablaghVahed', '999999999999000', refusal('جمع کل از ۱۵ رقم بیشتر میشود')],
      ['a 16-digit quantity', 'teadad', '1000000000000000.000', refusal('تعداد آن از ۱۵ رقم بیشتر است')],
      ['a 16-digit discount', 'takhfif', '1111111111111111', refusal('تخفیف آن از ۱۵ رقم بیشتر است')],
      ['a price in exponent form', 'mablaghVahed', '1e21', refusal('قیمت آن عدد درستی نیست')],
      ['a negative quantity', 'teadad', '-1.000', refusal('تعداد آن عدد درستی نیست')],
      ['a negative discount', 'takhfif', '-5', refusal('تخفیف آن عدد درستی نیست')],
      ['a 15-digit line and cart', 'teadad', '999999998.000', null],
    ])('%s is refused, naming the item, and the line stays as it was', (_what, field, text, message) => {
      cart.addKala(tea);
      cart.addKala(cake);
      const line = cart.lines()[1];
      const before = cart.lines();
      const apply = () => update[field](line.clientUuid, text);
      if (message === null) {
        apply();
        expect(cart.totals().mablaghKol).toBe('999999998001000');
        return;
      }
      expect(apply).toThrowError(message);
      expect(cart.lines()).toBe(before);
    });

    it('takes the fields of one edit together or not at all', () => {
      cart.addKala(cake);
      const id = cart.lines()[0].clientUuid;
      const before = cart.lines();
      expect(() => cart.editLine(id, { teadad: '5.000', mablaghVahed: '1000000000000000', tozihat: 'تولد' })).toThrowError(amount);
      expect(cart.lines()).toBe(before);
      cart.editLine(id, { teadad: '5.000', mablaghVahed: '2000', tozihat: 'تولد' });
      expect(cart.lines()[0]).toMatchObject({ teadad: '5.000', mablaghVahed: '2000', tozihat: 'تولد' });
    });

    it('a line kept from before may still be lowered, but not raised, while it is too long', () => {
      cart.restore({ ...cart.snapshot(), lines: [{ ...returnLine(cake), aslClientUuid: null, teadad: '1234567890123.000', mablaghVahed: '1000000' }] });
      cart.updateLineTozihat('line-1', 'تولد');
      cart.updateLineTeadad('line-1', '123456789012.000');
      expect(() => cart.updateLineTeadad('line-1', '123456789013.000')).toThrowError(amount);
      cart.updateLineTeadad('line-1', '2.000');
      expect(cart.totals().mablaghKol).toBe('2000000');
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
    const refusal = 'کالای «چای» اضافه نشد: تعداد آن عدد درستی نیست.';
    expect(() => cart.addKala(tea, '2a')).toThrowError(refusal);
    expect(() => cart.addLine(tea, { teadad: '', mablaghVahed: '1', takhfif: '0' })).toThrowError(refusal);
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

  it('keeps the totals readable while a kept cart holds text the engine cannot read', () => {
    cart.addKala(tea);
    cart.addKala(apples, '2');
    const teaLine = cart.lines()[0].clientUuid;
    cart.restore({ ...cart.snapshot(), lines: cart.lines().map((l) => (l.clientUuid === teaLine ? { ...l, mablaghVahed: '12a' } : l)) });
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

  describe('a header discount the register refused', () => {
    const refused = '«تخفیف کل» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.';
    const other: CartSnapshot = { ...new CartService().snapshot(), takhfif: '300', mizName: 'میز ۲' };

    it.each<[string, (c: CartService) => void, string]>([
      ['a discount is taken', (c) => c.setHeaderDiscount('700'), '700'],
      ['the cart is cleared', (c) => c.clear(), '0'],
      ['another cart is loaded (a held cart, a table, an edited sale, a tab)', (c) => c.restore(other), '300'],
      ['the same cart is loaded again', (c) => c.restore(c.snapshot()), '500'],
    ])('stands beside the discount before until %s', (_when, then, takhfif) => {
      cart.addKala(tea);
      cart.setHeaderDiscount('500');
      cart.refuseHeaderDiscount(refused);
      expect([cart.headerDiscountRefusal(), cart.takhfif()]).toEqual([refused, '500']);
      then(cart);
      expect([cart.headerDiscountRefusal(), cart.takhfif()]).toEqual([null, takhfif]);
    });

    it('is no part of a snapshot', () => {
      cart.setHeaderDiscount('500');
      const before = cart.snapshot();
      cart.refuseHeaderDiscount(refused);
      expect(cart.snapshot()).toEqual(before);
    });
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
