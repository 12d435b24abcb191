// What the benchmark scripts share to print their figures: percentiles, a median and p95 line,
// the verdicts beside their targets, and the keystrokes of a search box.
import { availableParallelism, loadavg } from 'node:os';

/** The value at quantile q (0 to 1) of a list of times, by nearest rank. */
export const at = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};

/** "median … ms, p95 … ms" with the given number of decimals. */
export const figures = (values, digits = 2) =>
  `median ${at(values, 0.5).toFixed(digits)} ms, p95 ${at(values, 0.95).toFixed(digits)} ms`;

/** "p5 … ms, quartiles … and … ms, p95 … ms, max … ms": how widely one figure's times spread. */
export const spread = (values, digits = 2) =>
  `p5 ${at(values, 0.05).toFixed(digits)} ms, quartiles ${at(values, 0.25).toFixed(digits)} and ${at(values, 0.75).toFixed(digits)} ms, ` +
  `p95 ${at(values, 0.95).toFixed(digits)} ms, max ${Math.max(...values).toFixed(digits)} ms`;

const met = (ok) => (ok ? 'met' : 'NOT met');

/**
 * The verdicts of one benchmark run. A figure's ratio to the floor measured in the same run is
 * its verdict: a busy machine slows both alike. An absolute time is printed beside its target as
 * well, but judged only when the machine was quiet, its load average below its core count both
 * when the run started (when this is made) and when it ended (the first verdict); on a busy
 * machine it says so and decides nothing. Counts (index builds) are judged always.
 */
export class Verdicts {
  #cores = availableParallelism();
  #startLoad = loadavg()[0];
  #endLoad = null;
  #failed = false;

  get quiet() {
    this.#endLoad ??= loadavg()[0];
    return Math.max(this.#startLoad, this.#endLoad) < this.#cores;
  }

  /** The line that says how loaded the machine was, and so whether absolute times count. */
  machine() {
    const quiet = this.quiet;
    return (
      `  machine load average ${this.#startLoad.toFixed(1)} at the start, ${this.#endLoad.toFixed(1)} at the end, ${this.#cores} cores: ` +
      (quiet ? 'quiet, absolute times judged' : 'busy, absolute times printed but not judged')
    );
  }

  /** A ratio to the floor, or a count: judged on any machine. */
  always(ok) {
    if (!ok) this.#failed = true;
    return met(ok);
  }

  /** An absolute time: judged only on a quiet machine. */
  absolute(ok) {
    return this.quiet ? this.always(ok) : 'not judged, machine busy';
  }

  /** Fails the run when a judged target was not met. */
  finish() {
    if (this.#failed) process.exitCode = 1;
  }
}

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
