/** Lock-out test support: an in-memory local storage and a lock-out over it, as another screen would hold one. */
import { Injector } from '@angular/core';

import { PIN_LOCKOUT_STORAGE, PinLockout, type LockoutStorage } from '../pin-lockout';

export function memoryStorage(): LockoutStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
}

/** A lock-out of its own injector (a separate screen, or the next start) over the given storage. */
export function lockoutOver(storage: LockoutStorage | null): PinLockout {
  const injector = Injector.create({ providers: [PinLockout, { provide: PIN_LOCKOUT_STORAGE, useValue: storage }] });
  return injector.get(PinLockout);
}
