import { Injectable, inject } from '@angular/core';

import { POS_STORE, uuid7, type AuditEvent, type ServerId } from '../store';
import { newOutboxRow, toAuditPayload } from './outbox-payloads';
import { SYNC_ACCESS } from './sync-access';
import { SyncLock } from './sync-lock';

/** Action and entity names are kept to this many characters. */
export const AUDIT_NAME_LIMIT = 50;

/** The audit log: every event is stored on the device and travels to the server through the outbox. */
@Injectable({ providedIn: 'root' })
export class AuditService {
  private readonly store = inject(POS_STORE);
  private readonly lock = inject(SyncLock);
  private readonly access = inject(SYNC_ACCESS);

  /** Stores and queues one event; a store failure reaches the caller. */
  async log(
    action: string,
    entity: string,
    entityClientUuid: string | null = null,
    before: Record<string, unknown> | null = null,
    after: Record<string, unknown> | null = null,
    approverId: ServerId | null = null,
  ): Promise<AuditEvent> {
    const now = new Date().toISOString();
    const event: AuditEvent = {
      clientUuid: uuid7(),
      karbarId: this.access.currentKarbarId(),
      taeedKonandeKarbarId: approverId,
      action: action.slice(0, AUDIT_NAME_LIMIT),
      entity: entity.slice(0, AUDIT_NAME_LIMIT),
      entityClientUuid,
      before,
      after,
      tarikh: now,
      syncStatus: 'pending',
      createdAt: now,
    };
    event.id = await this.store.saveAuditWithOutbox(event, newOutboxRow('audit', event.clientUuid, toAuditPayload(event)));
    this.lock.queued();
    return event;
  }
}
