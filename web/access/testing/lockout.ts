/** Lock-out test support: an in-memory local storage and a lock-out over it, as another screen would hold one. */
import { Injector } from '@angular/core';

import { MONOTONIC_CLOCK, type MonotonicClock } from '../monotonic-clock';
import { PIN_LOCKOUT_STORAGE, PinLockout, type LockoutStorage } from '../pin-lockout';
import { WALL_CLOCK } from '../wall-clock';

export function memoryStorage(): LockoutStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
}

/**
 * A lock-out of its own injector (a separate screen, or the next start) over the given storage. Its
 * steady clock is the page's, which fake timers move and setting the fake date does not.
 */
export function lockoutOver(storage: LockoutStorage | null, steady: MonotonicClock = () => performance.now()): PinLockout {
  const injector = Injector.create({
    providers: [
      PinLockout,
      { provide: PIN_LOCKOUT_STORAGE, useValue: storage },
      { provide: MONOTONIC_CLOCK, useValue: steady },
      { provide: WALL_CLOCK, useValue: () => Date.now() },
    ],
  });
  return injector.get(PinLockout);
}
