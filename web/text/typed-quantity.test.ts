import { readTypedQuantity } from './index';

describe('readTypedQuantity', () => {
  it.each([
    ['3', undefined, 3_000_000n],
    [' ۲٫۵ ', undefined, 2_500_000n],
    ['\u0661\u066b\u0662', undefined, 1_200_000n],
    ['2.50', undefined, 2_500_000n],
    ['.5', undefined, 500_000n],
    ['2.', undefined, 2_000_000n],
    ['0', undefined, 0n],
    ['1.1234567', undefined, 1_123_456n],
    ['1.125', 3, 1_125_000n],
    ['1.1255', 3, null],
    ['1..5', undefined, null],
    ['۱٫۲٫۳', undefined, null],
    ['.', undefined, null],
    ['', undefined, null],
    ['-2', undefined, null],
    ['2 5', undefined, null],
    ['۲ عدد', undefined, null],
    ['1e3', undefined, null],
  ])('%j (at most %s decimals) reads as %s', (text, maxDecimals, scaled) => {
    expect(readTypedQuantity(text, maxDecimals)).toBe(scaled);
  });
});
