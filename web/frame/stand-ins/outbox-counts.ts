// The outbox figures of the sync engine, read where the engine offers them; zero and null until then.
import { Signal, signal } from '@angular/core';

export interface OutboxCounts {
  readonly pendingCount: Signal<number>;
  readonly errorCount: Signal<number>;
  readonly oldestPendingAt: Signal<string | null>;
}

const NONE: OutboxCounts = {
  pendingCount: signal(0).asReadonly(),
  errorCount: signal(0).asReadonly(),
  oldestPendingAt: signal<string | null>(null).asReadonly(),
};

export function outboxCounts(sync: object): OutboxCounts {
  const s = sync as Partial<OutboxCounts>;
  return {
    pendingCount: s.pendingCount ?? NONE.pendingCount,
    errorCount: s.errorCount ?? NONE.errorCount,
    oldestPendingAt: s.oldestPendingAt ?? NONE.oldestPendingAt,
  };
}
