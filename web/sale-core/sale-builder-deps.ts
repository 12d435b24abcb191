import { InjectionToken } from '@angular/core';

import type { Karbar, Sale, ServerId, Shift } from '../store';

/** What the sale builder asks of the sync engine. */
export interface SaleBuilderSync {
  /** Runs the task while no push or other server write runs; gives its result or its failure. */
  exclusive<T>(task: () => Promise<T>): Promise<T>;
  /** Recounts the outbox rows. */
  refreshCounts(): Promise<void>;
  /** One push of one batch. */
  pushOutbox(): Promise<void>;
}

/** What the sale builder asks of the audit log. */
export interface SaleBuilderAudit {
  log(
    action: string,
    entity: string,
    entityClientUuid?: string | null,
    before?: Record<string, unknown> | null,
    after?: Record<string, unknown> | null,
    approverId?: ServerId | null,
  ): Promise<unknown>;
}

/**
 * The services of other areas that the sale builder works with, gathered behind one token so
 * that the builder does not reach into them: the signed-in operator (`operator` of the operator
 * session), that operator's open shift (`currentShift` of the shift service), the sync engine,
 * the payload of a "faktor" row and the audit log.
 */
export interface SaleBuilderDeps {
  operator: () => Karbar | null;
  currentShift: () => Shift | null;
  sync: SaleBuilderSync;
  /** The JSON that the push and the server's edit receive for the sale. */
  toFaktorPayload: (sale: Sale) => Record<string, unknown>;
  audit: SaleBuilderAudit;
}

export const SALE_BUILDER_DEPS = new InjectionToken<SaleBuilderDeps>('SALE_BUILDER_DEPS');
