/**
 * Stand-ins for the services around the sale builder, for tests and the benchmark: the signed-in
 * operator and the shift service's open shift as signals, a sync engine whose lock runs one task at a time and
 * records what was asked of it, and an audit log that records its events.
 */
import { Provider, signal } from '@angular/core';

import type { ServerId, Shift } from '../../store';
import { AuditService, SYNC_ACCESS, SyncService, type SyncAccess } from '../../sync';
import { ShiftService } from '../../shift';

export interface RecordedAudit {
  action: string;
  entity: string;
  entityClientUuid: string | null;
  before: unknown;
  after: unknown;
}

export interface SaleBuilderFakes {
  /** The id of the signed-in operator; null for nobody. */
  karbarId: ReturnType<typeof signal<ServerId | null>>;
  shift: ReturnType<typeof signal<Shift | null>>;
  /** What was asked of the sync engine, in order: "exclusive", "refreshCounts", "pushOutbox". */
  calls: string[];
  audits: RecordedAudit[];
  /** True while an exclusive task runs. */
  locked: () => boolean;
  /** In this order: the fake sync engine, audit log, operator access and shift service. */
  providers: Provider[];
}

export function saleBuilderFakes(karbarId: ServerId | null = 'k1'): SaleBuilderFakes {
  const karbar = signal<ServerId | null>(karbarId);
  const shift = signal<Shift | null>(null);
  const calls: string[] = [];
  const audits: RecordedAudit[] = [];
  let held: Promise<unknown> = Promise.resolve();
  let running = false;
  const sync: Pick<SyncService, 'exclusive' | 'refreshCounts' | 'pushOutbox'> = {
    exclusive<T>(task: () => Promise<T> | T): Promise<T> {
      calls.push('exclusive');
      const run = held.then(async () => {
        running = true;
        try {
          return await task();
        } finally {
          running = false;
        }
      });
      held = run.catch(() => undefined);
      return run;
    },
    refreshCounts: async () => void calls.push('refreshCounts'),
    pushOutbox: async () => void calls.push('pushOutbox'),
  };
  const audit = {
    log: async (action: string, entity: string, entityClientUuid: string | null = null, before: unknown = null, after: unknown = null) =>
      void audits.push({ action, entity, entityClientUuid, before, after }),
  };
  const access: SyncAccess = { currentKarbarId: karbar, requireApproval: async () => null };
  const shifts: Pick<ShiftService, 'currentShift'> = { currentShift: shift };
  return {
    karbarId: karbar,
    shift,
    calls,
    audits,
    locked: () => running,
    providers: [
      { provide: SyncService, useValue: sync },
      { provide: AuditService, useValue: audit },
      { provide: SYNC_ACCESS, useValue: access },
      { provide: ShiftService, useValue: shifts },
    ],
  };
}
