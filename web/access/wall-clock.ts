import { InjectionToken } from '@angular/core';

/** Epoch milliseconds by the register's date and time; it jumps whenever they are set. */
export type WallClock = () => number;

/**
 * The date and time of day. Spans measured on it jump with every correction of the clock, but it
 * is the one clock that goes on while the machine sleeps: the steady clock stands still then on
 * most systems, so time spent asleep can only be read off this one.
 */
export const WALL_CLOCK = new InjectionToken<WallClock>('WALL_CLOCK', {
  providedIn: 'root',
  factory: () => () => Date.now(),
});
