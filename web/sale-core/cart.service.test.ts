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
