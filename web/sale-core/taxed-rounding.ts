import type { ParsedCart } from './parsed-cart';

/** A safety stop for carts whose tax rates are far outside any real tariff. */
const MAX_STEPS = 100_000;

function ceilDiv(x: bigint, y: bigint): bigint {
  return (x + y - 1n) / y;
}

/**
 * A min-heap of (key, line) pairs: the discount offsets at which a line's truncated share of the
 * header discount next grows by one rial.
 */
class CrossingHeap {
  private readonly keys: number[] = [];
  private readonly lines: number[] = [];

  get size(): number {
    return this.keys.length;
  }

  topKey(): number {
    return this.keys[0];
  }

  push(key: number, line: number): void {
    const { keys, lines } = this;
    let at = keys.length;
    keys.push(key);
    lines.push(line);
    while (at > 0) {
      const parent = (at - 1) >> 1;
      if (keys[parent] <= key) break;
      keys[at] = keys[parent];
      lines[at] = lines[parent];
      at = parent;
    }
    keys[at] = key;
    lines[at] = line;
  }

  pop(): number {
    const { keys, lines } = this;
    const top = lines[0];
    const lastKey = keys.pop() as number;
    const lastLine = lines.pop() as number;
    const size = keys.length;
    if (size > 0) {
      let at = 0;
      for (;;) {
        let child = 2 * at + 1;
        if (child >= size) break;
        if (child + 1 < size && keys[child + 1] < keys[child]) child++;
        if (keys[child] >= lastKey) break;
        keys[at] = keys[child];
        lines[at] = lines[child];
        at = child;
      }
      keys[at] = lastKey;
      lines[at] = lastLine;
    }
    return top;
  }
}

/**
 * Finds the header discount that brings a taxed cart's payable amount to `target` (a multiple
 * of the rounding unit below the unrounded payable): the smallest such discount when one exists,
 * else the discount giving the largest payable below the target, else null.
 *
 * As the header discount D grows by one, the payable falls by one plus the tax of the share
 * that moved, which is not always a whole rial: it falls unevenly and may even rise by a rial when
 * many truncated shares move at once. The payable always stays within fixed bounds of the straight
 * line M(D) = (N - D)(100N + R) / 100N, where N is the lines' net and R the sum of net times rate,
 * so only a short window of discounts can reach the target. That window is walked one rial at a
 * time, updating only the lines whose share changes.
 */
export function findTaxedRoundingDiscount(cart: ParsedCart, header: bigint, target: bigint): bigint | null {
  const { net, rate, sumNet: total, anchor } = cart;
  const count = net.length;
  if (total <= 0n || count === 0) return null;

  let weighted = 0n;
  let otherRates = 0n;
  for (let i = 0; i < count; i++) {
    weighted += net[i] * rate[i];
    if (i !== anchor) otherRates += rate[i];
  }
  const slope = 100n * total + weighted; // 100N times the fall of M per rial of discount
  // Every payable lies in (M - A, M + B] with 100A = 100 count + (count - 1) rate[anchor] and
  // 100B = the sum of the other lines' rates: truncating each tax loses under a rial, each
  // truncated share is under a rial short, and the anchor takes all those shortfalls.
  const below = 100n * BigInt(count) + BigInt(count - 1) * rate[anchor];
  const above = otherRates;

  // Below `start` every payable is still above the target.
  const safe = total - ceilDiv(100n * total * target + total * below, slope);
  const start = safe > header ? safe : header;

  const shares = new Array<bigint>(count);
  const taxes = new Array<bigint>(count);
  const heap = new CrossingHeap();
  let otherShares = 0n;
  let sumTax = 0n;
  for (let i = 0; i < count; i++) {
    if (i === anchor) continue;
    const share = (start * net[i]) / total;
    shares[i] = share;
    otherShares += share;
    taxes[i] = ((net[i] - share) * rate[i]) / 100n;
    sumTax += taxes[i];
    if (share < net[i]) heap.push(Number(ceilDiv((share + 1n) * total, net[i]) - start), i);
  }
  const anchorTax = (discount: bigint): bigint => {
    const base = net[anchor] - (discount - otherShares);
    return base > 0n ? (base * rate[anchor]) / 100n : 0n;
  };
  taxes[anchor] = anchorTax(start);
  sumTax += taxes[anchor];

  let best: bigint | null = null;
  let bestPayable = 0n;
  let step = 0;
  for (let discount = start + 1n; discount <= total && step < MAX_STEPS; discount++) {
    step++;
    while (heap.size > 0 && heap.topKey() === step) {
      const i = heap.pop();
      const share = shares[i] + 1n;
      shares[i] = share;
      otherShares += 1n;
      const tax = ((net[i] - share) * rate[i]) / 100n;
      sumTax += tax - taxes[i];
      taxes[i] = tax;
      if (share < net[i]) heap.push(Number(ceilDiv((share + 1n) * total, net[i]) - start), i);
    }
    const tax = anchorTax(discount);
    sumTax += tax - taxes[anchor];
    taxes[anchor] = tax;

    const payable = total - discount + sumTax;
    if (payable === target) return discount;
    if (payable < target && (best === null || payable > bestPayable)) {
      best = discount;
      bestPayable = payable;
    }
    // Past this point no payable can exceed the best one below the target.
    if (best !== null && (total - discount) * slope <= 100n * total * bestPayable - total * above) break;
  }
  return best;
}
