import { Injectable, InjectionToken, inject } from '@angular/core';

import { localStorageOrNull } from '../ui/theme/theme-globals';
import { MONOTONIC_CLOCK } from './monotonic-clock';
import { WALL_CLOCK } from './wall-clock';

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

/** A record as read: with a lock-out in force, its time left in milliseconds (above 0), else 0. */
interface LockoutReading extends LockoutRecord {
  left: number;
}

/** Below this the end stored and the end counted differ only by the two clocks' rounding. */
const CLOCK_SKEW_MS = 1000;

/**
 * The device-wide count of wrong PINs, kept in local storage so that every screen that takes a PIN
 * and every restart sees the same count. Read afresh at every use. The count goes back to zero only
 * through `reset` or when a lock-out has run out; time alone forgets nothing.
 *
 * A lock-out is counted on the steady clock while the page lives, so that setting the date neither
 * ends it at once nor stretches it. The end in storage, a date and time, carries it across a reload
 * or to another tab; read there, it never has more than a whole lock-out left.
 */
@Injectable({ providedIn: 'root' })
export class PinLockout {
  private readonly storage = inject(PIN_LOCKOUT_STORAGE);
  private readonly steadyClock = inject(MONOTONIC_CLOCK);
  private readonly wallClock = inject(WALL_CLOCK);
  /** The lock-out this page follows: the end stored for it, and its end on the steady clock. */
  private followed: { until: number; steadyEnd: number } | null = null;

  /** Whole seconds until the lock-out ends (rounded up), 0 when none is in force. */
  secondsLeft(): number {
    return Math.ceil(this.read().left / 1000);
  }

  /** Counts a wrong PIN and answers the attempts left; 0 means a 30-second lock-out has just begun. */
  registerWrong(): number {
    const record = this.read();
    const wrong = record.wrong + 1;
    if (wrong >= PIN_ATTEMPTS) {
      const until = this.wallClock() + PIN_LOCKOUT_MS;
      this.write({ wrong, until });
      this.followed = { until, steadyEnd: this.steadyClock() + PIN_LOCKOUT_MS };
      return 0;
    }
    this.write({ wrong, until: record.until });
    return PIN_ATTEMPTS - wrong;
  }

  reset(): void {
    this.followed = null;
    this.write({ wrong: 0, until: null });
  }

  private read(): LockoutReading {
    const { wrong, until } = this.readStored();
    if (until === null) {
      this.followed = null;
      return { wrong, until, left: 0 };
    }
    const wallNow = this.wallClock();
    const steadyNow = this.steadyClock();
    // A lock-out this page has followed since it began, or since it first read it, ends on the
    // steady clock. One met for the first time ends at its stored end, but no further away than a
    // whole lock-out: an end further away was stored before the date was set back.
    const followed = this.followed?.until === until ? this.followed : null;
    const left = followed ? followed.steadyEnd - steadyNow : Math.min(until - wallNow, PIN_LOCKOUT_MS);
    // A lock-out that has run out clears the count as well.
    if (left <= 0) {
      this.followed = null;
      return { wrong: 0, until: null, left: 0 };
    }
    // An end that does not match the time left is one the date was moved under since it was
    // stored. It is stored anew, so that another screen and the next start end it with this page;
    // where storage refuses that, the page goes on following the end that stays stored.
    let end = until;
    if (Math.abs(until - (wallNow + left)) >= CLOCK_SKEW_MS && this.write({ wrong, until: wallNow + left })) {
      end = wallNow + left;
    }
    this.followed = { until: end, steadyEnd: followed?.steadyEnd ?? steadyNow + left };
    return { wrong, until: end, left };
  }

  private readStored(): LockoutRecord {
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
    return { wrong, until };
  }

  /** Whether the record was stored. */
  private write(record: LockoutRecord): boolean {
    try {
      if (!this.storage) return false;
      this.storage.setItem(PIN_LOCKOUT_KEY, JSON.stringify(record));
      return true;
    } catch {
      return false; // full or blocked storage: this attempt goes uncounted
    }
  }
}
