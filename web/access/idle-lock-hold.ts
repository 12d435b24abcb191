import { Injectable, computed, signal, type WritableSignal } from '@angular/core';

/**
 * Work that must not be cut off by the idle lock: a card charge waiting for the terminal, a sale
 * being stored. The lock destroys the page the work reports to, and work that outlives its page
 * is work whose result nobody sees. Waiting for a person (a manager's PIN, the cashier's verdict on
 * a doubtful charge) is no such work: the register may lock then, and the page shows the question
 * again once it is unlocked.
 */
@Injectable({ providedIn: 'root' })
export class IdleLockHold {
  private readonly holds = signal(0);
  private readonly personWaits = signal(0);

  /** True while some work holds the lock off and none of it is waiting for a person. */
  readonly held = computed(() => this.holds() > 0 && this.personWaits() === 0);

  /** Holds the idle lock off until the returned release is called (once; later calls do nothing). */
  hold(): () => void {
    return this.counted(this.holds);
  }

  /** While the promise is unsettled the work around it waits for a person, not a machine. */
  async forPerson<T>(waiting: Promise<T>): Promise<T> {
    const release = this.counted(this.personWaits);
    try {
      return await waiting;
    } finally {
      release();
    }
  }

  private counted(count: WritableSignal<number>): () => void {
    count.update((n) => n + 1);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      count.update((n) => n - 1);
    };
  }
}
