// Exact whole-rial and quantity arithmetic for the server's own figures (stock, balances, day totals).

/** Whole rials of a money text or number; the part after "." is dropped; anything unreadable is 0. */
export function rials(value: unknown): bigint {
  const text = String(value ?? '').trim();
  const m = /^(-?)(\d+)/.exec(text);
  if (!m) return 0n;
  const v = BigInt(m[2]!);
  return m[1] ? -v : v;
}

const QTY_SCALE = 1_000_000n;

/** A quantity text or number as an integer scaled by 10^6; unreadable is 0. */
export function qtyScaled(value: unknown): bigint {
  const m = /^(-?)(\d*)(?:\.(\d*))?$/.exec(String(value ?? '').trim());
  if (!m || (m[2] === '' && !m[3])) return 0n;
  const whole = BigInt(m[2] || '0');
  const frac = BigInt(((m[3] ?? '') + '000000').slice(0, 6));
  const v = whole * QTY_SCALE + frac;
  return m[1] ? -v : v;
}

/** A scaled quantity back to text, without trailing zeros ("12", "4.5"). */
export function qtyText(scaled: bigint): string {
  const neg = scaled < 0n;
  const abs = neg ? -scaled : scaled;
  const whole = abs / QTY_SCALE;
  const frac = (abs % QTY_SCALE).toString().padStart(6, '0').replace(/0+$/, '');
  return `${neg ? '-' : ''}${whole}${frac ? '.' + frac : ''}`;
}

/** quantity x unit price, rounded down to whole rials. */
export function lineGross(teadad: unknown, mablaghVahed: unknown): bigint {
  return (qtyScaled(teadad) * rials(mablaghVahed)) / QTY_SCALE;
}

export function sum(values: Iterable<bigint>): bigint {
  let total = 0n;
  for (const v of values) total += v;
  return total;
}
