// The totals build this cart and the rounding search walks it; kept apart, the rounding needs nothing of the totals.
/** A cart read once into exact integers, so that it can be evaluated at several header discounts. */
export interface ParsedCart {
  gross: bigint[];
  net: bigint[];
  /** The tax percent applied to each line: 0 on an untaxed device or for a rate that is not positive. */
  rate: bigint[];
  sumGross: bigint;
  sumNet: bigint;
  /** The first line with the largest net; it takes the remainder of the header discount. */
  anchor: number;
  /** True when some line carries tax. */
  taxed: boolean;
}
