import { signal } from '@angular/core';

/**
 * Codes looked up one at a time, in the order they arrived: a scanner fires faster than a store
 * miss is found, and a dropped code is a missed item. A submission reads the cart only once every
 * code scanned before it has been answered (`hold`), and a code that arrives while it runs waits
 * for the next cart.
 */
export class CodeQueue {
  private tail: Promise<unknown> = Promise.resolve();
  private gate: Promise<void> | null = null;
  private queued = 0;
  private readonly waitingState = signal(false);

  /** Some code is waiting for its turn or being looked up. */
  readonly waiting = this.waitingState.asReadonly();

  /** Runs the job after every job queued before it (and after a submission begun before it). */
  run<T>(job: () => Promise<T>): Promise<T> {
    this.queued++;
    this.waitingState.set(true);
    const gate = this.gate;
    const run = this.tail.then(() => gate).then(job).finally(() => {
      if (--this.queued === 0) this.waitingState.set(false);
    });
    this.tail = run.catch(() => undefined);
    return run;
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
