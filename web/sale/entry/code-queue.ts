import { signal } from '@angular/core';

/**
 * How long one code's lookup may take before the code is given up as not found. A lookup is
 * answered from memory or from two store indexes; one still unanswered after many times what a
 * loaded machine takes is a store that hangs, and the page must not wait on it for good: a
 * submission, a provisional save and the tabs all wait for the codes scanned before them.
 */
export const LOOKUP_LIMIT_MS = 15_000;

/** A lookup ran past its time limit and its code was given up. */
export class CodeLookupTimeout extends Error {
  constructor() {
    super('CODE_LOOKUP_TIMEOUT');
    this.name = 'CodeLookupTimeout';
  }
}

/**
 * Codes looked up one at a time, in the order they arrived: a scanner fires faster than a store
 * miss is found, and a dropped code is a missed item. A submission reads the cart only once every
 * code scanned before it has been answered (`hold`), and a code that arrives while it runs waits
 * for the next cart. A lookup has `limitMs` from its turn; past that the queue goes on without it.
 */
export class CodeQueue {
  private tail: Promise<unknown> = Promise.resolve();
  private gate: Promise<void> | null = null;
  private queued = 0;
  private readonly waitingState = signal(false);

  constructor(private readonly limitMs = LOOKUP_LIMIT_MS) {}

  /** Some code is waiting for its turn or being looked up. */
  readonly waiting = this.waitingState.asReadonly();

  /**
   * Runs the job after every job queued before it (and after a submission begun before it). A job
   * still running at the time limit is given up: its result is `timedOut()`, run in its turn, or
   * else a `CodeLookupTimeout`; from then on `expired()` is true, and the job must change nothing
   * when its late answer comes.
   */
  run<T>(job: (expired: () => boolean) => Promise<T>, timedOut?: () => T): Promise<T> {
    this.queued++;
    this.waitingState.set(true);
    const gate = this.gate;
    const run = this.tail
      .then(() => gate)
      .then(() => this.limited(job, timedOut))
      .finally(() => {
        if (--this.queued === 0) this.waitingState.set(false);
      });
    this.tail = run.catch(() => undefined);
    return run;
  }

  private limited<T>(job: (expired: () => boolean) => Promise<T>, timedOut?: () => T): Promise<T> {
    let expired = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const limit = new Promise<T>((resolve, reject) => {
      timer = setTimeout(() => {
        expired = true;
        try {
          if (timedOut) resolve(timedOut());
          else reject(new CodeLookupTimeout());
        } catch (err) {
          reject(err);
        }
      }, this.limitMs);
    });
    let working: Promise<T>;
    try {
      working = job(() => expired);
    } catch (err) {
      working = Promise.reject(err);
    }
    return Promise.race([working, limit]).finally(() => clearTimeout(timer));
  }

  /**
   * Resolves once every code queued so far has been answered; codes queued from now on wait until
   * the release it gives is called (once; later calls do nothing).
   */
  async hold(): Promise<() => void> {
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const before = this.tail;
    const combined = this.gate ? this.gate.then(() => gate) : gate;
    this.gate = combined;
    const release = () => {
      open();
      if (this.gate === combined) this.gate = null;
    };
    await before;
    return release;
  }
}
