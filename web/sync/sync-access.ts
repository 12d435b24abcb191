import { InjectionToken } from '@angular/core';

import type { ServerId } from '../store';

/** The operator session as the outbox and the audit log need it. */
export interface SyncAccess {
  /** The id of the operator signed in now, or null. */
  currentKarbarId(): ServerId | null;
  /** Asks a manager to approve the action; the approving manager, or null without one. */
  requireApproval(reason: string): Promise<{ id: ServerId } | null>;
}

/**
 * Provided by the operator session. Until it is, nobody is signed in and nothing can be
 * approved, so an action that needs a manager is refused.
 */
export const SYNC_ACCESS = new InjectionToken<SyncAccess>('SYNC_ACCESS', {
  providedIn: 'root',
  factory: () => ({
    currentKarbarId: () => null,
    requireApproval: async () => {
      console.warn('[sync] no manager approval is available');
      return null;
    },
  }),
});
