// What the benchmark scripts share to print their figures: percentiles, a median and p95 line,
// met or NOT met beside a target, and the keystrokes of a search box.

/** The value at quantile q (0 to 1) of a list of times, by nearest rank. */
export const at = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};

/** "median … ms, p95 … ms" with the given number of decimals. */
export const figures = (values, digits = 2) =>
  `median ${at(values, 0.5).toFixed(digits)} ms, p95 ${at(values, 0.95).toFixed(digits)} ms`;

export const met = (ok) => (ok ? 'met' : 'NOT met');

const typed = (text) => [...text].map((_, i) => text.slice(0, i + 1));

/**
 * What a search box holds after each keystroke: the first text typed and taken back letter by
 * letter, then each other text typed, with the box cleared after each.
 */
export const searchKeystrokes = (first, ...others) => [
  ...typed(first),
  ...typed(first).reverse().slice(1),
  '',
  ...others.flatMap((text) => [...typed(text), '']),
];
