import { InjectionToken } from '@angular/core';

/** Milliseconds since some fixed start, on a clock that setting the date or time does not move. */
export type MonotonicClock = () => number;

/**
 * The clock that spans of time within one page life are measured on. The wall clock jumps when the
 * register's time is corrected; a span measured on it would stretch or vanish with the jump.
 */
export const MONOTONIC_CLOCK = new InjectionToken<MonotonicClock>('MONOTONIC_CLOCK', {
  providedIn: 'root',
  factory: () => () => performance.now(),
});
