import { Injectable, InjectionToken, inject, signal } from '@angular/core';

import { POS_STORE } from '../../store';
import { WARMUP_CODE } from './warmup-code';

export { WARMUP_CODE, type WarmupCode } from './warmup-code';

/** Hands `release` to the platform's idle callback, to be called at the next idle moment or after `timeout` ms. */
export type IdleScheduler = (release: () => void, timeout: number) => void;

/** The browser's idle callback; null where the platform has none (the warm-up then waits on short timers). */
export const WARMUP_IDLE = new InjectionToken<IdleScheduler | null>('WARMUP_IDLE', {
  providedIn: 'root',
  factory: () => {
    const request = globalThis.requestIdleCallback;
    return typeof request === 'function' ? (release, timeout) => void request(() => release(), { timeout }) : null;
  },
});

/** Without idle callbacks no idle wait lasts longer than this. */
export const IDLE_FALLBACK_MS = 300;
export const FIRST_IDLE_TIMEOUT_MS = 1_500;
export const NEXT_IDLE_TIMEOUT_MS = 1_000;

/**
 * Loads the signed-in area's code and reads the reference data into the store's cache while the
 * register is idle on the sign-in, so the first sale screen opens without delay. Runs once per
 * page life; a caller in a hurry (a right PIN) releases the remaining idle waits.
 */
@Injectable({ providedIn: 'root' })
export class WarmupService {
  private readonly store = inject(POS_STORE);
  private readonly idle = inject(WARMUP_IDLE);
  private readonly code = inject(WARMUP_CODE);

  private readonly readyState = signal(false);
  /** False until the warm-up has ended, whether it succeeded or not. */
  readonly ready = this.readyState.asReadonly();

  private run: Promise<void> | null = null;
  private urgent = false;
  private readonly pending = new Set<() => void>();

  /** The completion of the one warm-up run, started by the first call; it never rejects. */
  warmUp({ urgent = false }: { urgent?: boolean } = {}): Promise<void> {
    if (urgent && !this.urgent) {
      this.urgent = true;
      for (const release of [...this.pending]) release();
    }
    this.run ??= this.runOnce();
    return this.run;
  }

  /** Completes at the next idle moment, at the latest after `timeout` ms; at once in urgent mode. */
  whenIdle(timeout: number): Promise<void> {
    if (this.urgent) return Promise.resolve();
    return new Promise<void>((resolve) => {
      const release = () => {
        if (!this.pending.delete(release)) return;
        resolve();
      };
      this.pending.add(release);
      if (this.idle) this.idle(release, timeout);
      else setTimeout(release, Math.min(timeout, IDLE_FALLBACK_MS));
    });
  }

  private async runOnce(): Promise<void> {
    try {
      await this.whenIdle(FIRST_IDLE_TIMEOUT_MS);
      await this.code.shell();
      await this.whenIdle(NEXT_IDLE_TIMEOUT_MS);
      await this.code.sale();
      await this.whenIdle(NEXT_IDLE_TIMEOUT_MS);
      // Only the reads matter: they bring the stores into the database's cache.
      await Promise.all([
        this.store.allKala(),
        this.store.allKalaGroup(),
        this.store.allCustomer(),
        this.store.allRaveshPardakht(),
      ]);
    } catch (error) {
      console.warn('[warmup] failed', error);
    } finally {
      this.readyState.set(true);
    }
  }
}
