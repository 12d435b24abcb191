/** Banknotes counted at the close of a shift, in rials, largest first. */
export const denominations: readonly number[] = [
  2_000_000, 1_000_000, 500_000, 200_000, 100_000, 50_000, 20_000, 10_000,
];
