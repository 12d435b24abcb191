import { Injectable, InjectionToken, inject } from '@angular/core';

import { localStorageOrNull } from '../frame/theme/theme-globals';

/** The part of local storage the lock-out uses; null when the browser refuses access to it. */
export type LockoutStorage = Pick<Storage, 'getItem' | 'setItem'>;

export const PIN_LOCKOUT_STORAGE = new InjectionToken<LockoutStorage | null>('PIN_LOCKOUT_STORAGE', {
  providedIn: 'root',
  factory: localStorageOrNull,
});

export const PIN_LOCKOUT_KEY = 'posPinLockout';
/** Wrong PINs that start a lock-out. */
export const PIN_ATTEMPTS = 5;
export const PIN_LOCKOUT_MS = 30_000;

interface LockoutRecord {
  wrong: number;
  until: number | null;
}

/**
 * The device-wide count of wrong PINs, kept in local storage so that every screen that takes a PIN
 * and every restart sees the same count. Read afresh at every use. The count goes back to zero only
 * through `reset` or when a lock-out has run out; time alone forgets nothing. A lock-out never has
 * more than its own length left, whatever the clock did since it began.
 */
@Injectable({ providedIn: 'root' })
export class PinLockout {
  private readonly storage = inject(PIN_LOCKOUT_STORAGE);

  /** Whole seconds until the lock-out ends (rounded up), 0 when none is in force. */
  secondsLeft(): number {
    const { until } = this.read();
    return until === null ? 0 : Math.max(0, Math.ceil((until - Date.now()) / 1000));
  }

  /** Counts a wrong PIN and answers the attempts left; 0 means a 30-second lock-out has just begun. */
  registerWrong(): number {
    const record = this.read();
    const wrong = record.wrong + 1;
    if (wrong >= PIN_ATTEMPTS) {
      this.write({ wrong, until: Date.now() + PIN_LOCKOUT_MS });
      return 0;
    }
    this.write({ wrong, until: record.until });
    return PIN_ATTEMPTS - wrong;
  }

  reset(): void {
    this.write({ wrong: 0, until: null });
  }

  private read(): LockoutRecord {
    let stored: unknown = null;
    try {
      const text = this.storage?.getItem(PIN_LOCKOUT_KEY);
      stored = text == null ? null : JSON.parse(text);
    } catch {
      stored = null;
    }
    const fields = (stored && typeof stored === 'object' ? stored : {}) as Partial<Record<keyof LockoutRecord, unknown>>;
    const wrong = typeof fields.wrong === 'number' && Number.isFinite(fields.wrong) ? Math.max(0, Math.floor(fields.wrong)) : 0;
    const until = typeof fields.until === 'number' && Number.isFinite(fields.until) ? fields.until : null;
    const now = Date.now();
    // A lock-out that has run out clears the count as well.
    if (until !== null && until <= now) return { wrong: 0, until: null };
    // An end further away than a whole lock-out was stored before the clock was set back. It ends
    // one lock-out from now, and is stored so, so that the countdown moves and every screen agrees.
    if (until !== null && until - now > PIN_LOCKOUT_MS) {
      const capped = { wrong, until: now + PIN_LOCKOUT_MS };
      this.write(capped);
      return capped;
    }
    return { wrong, until };
  }

  private write(record: LockoutRecord): void {
    try {
      this.storage?.setItem(PIN_LOCKOUT_KEY, JSON.stringify(record));
    } catch {
      // Full or blocked storage: this attempt goes uncounted.
    }
  }
}
