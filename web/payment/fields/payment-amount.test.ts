import { amountValue } from './payment-amount';

describe('payment amount texts', () => {
  it.each([
    ['1500', 1500n],
    ['-20', -20n],
    ['', 0n],
    ['abc', 0n],
    ['1.5', 0n],
  ])('%j counts as %s', (text, value) => {
    expect(amountValue(text)).toBe(value);
  });
});
