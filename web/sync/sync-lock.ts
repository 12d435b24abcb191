import { Injectable, signal } from '@angular/core';

/** How often a task waiting for the sync lock looks again. */
export const EXCLUSIVE_CHECK_MS = 150;

/** What the outbox push wants to hear from the lock. */
export interface SyncLockListener {
  /** Rows were added to the outbox: recount and push, without the caller waiting. */
  queued(): void;
  /** The lock was just given back. */
  released(): void;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * The one lock for work that writes to the server (a push or an exclusive task), and the word
 * that new rows wait in the outbox. The outbox push and the audit log both take it, so neither
 * needs the other to queue a row.
 */
@Injectable({ providedIn: 'root' })
export class SyncLock {
  private readonly held = signal(false);
  private listener: SyncLockListener | null = null;

  /** True while a push or an exclusive task holds the lock. */
  readonly syncing = this.held.asReadonly();

  /** The outbox push connects itself once. */
  attach(listener: SyncLockListener): void {
    this.listener = listener;
  }

  /** Takes the lock when it is free; false when someone holds it. */
  tryAcquire(): boolean {
    if (this.held()) return false;
    this.held.set(true);
    return true;
  }

  release(): void {
    this.held.set(false);
    this.listener?.released();
  }

  /**
   * Runs the task alone: waits until no push or other task holds the lock, looking every
   * 150 ms. A push holds it at most for its request's time limit, so the wait ends.
   */
  async exclusive<T>(task: () => Promise<T> | T): Promise<T> {
    while (!this.tryAcquire()) await wait(EXCLUSIVE_CHECK_MS);
    try {
      return await task();
    } finally {
      this.release();
    }
  }

  /** New rows are in the outbox; before the push has connected, the next round sends them. */
  queued(): void {
    this.listener?.queued();
  }
}
