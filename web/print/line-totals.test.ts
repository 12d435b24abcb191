import { orderLineTotal, saleLineTotal } from './line-totals';

describe('line totals', () => {
  it.each([
    ['1.5', '999', '0', '1498.5'],
    ['0.333', '3', '0', '0.999'],
    ['2.000', '1500', '500', '2500'],
    ['0.001', '1', '5', '-4.999'],
    ['3', '100000000000000000', '0', '300000000000000000'],
  ])('a sale line of %s × %s − %s keeps its decimals: %s', (teadad, price, takhfif, total) => {
    expect(saleLineTotal(teadad, price, takhfif)).toBe(total);
  });

  it.each([
    ['1.5', '999', '0', '1498'],
    ['1.5', '999', undefined, '1498'],
    ['0.333', '3', '0', '0'],
    ['2', '1000', '2500', '0'],
    ['2.5', '1001', '2', '2500'],
  ])(
    'an order line of %s × %s − %s is floored and never negative: %s',
    (teadad, price, takhfif, total) => {
      expect(orderLineTotal(teadad, price, takhfif)).toBe(total);
    },
  );
});
