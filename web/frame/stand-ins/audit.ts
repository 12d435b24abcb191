// Stand-in for the audit log until the sync area provides AuditService: the event goes to the console.
import { Injectable } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class AuditService {
  async log(
    action: string,
    entity: string,
    entityClientUuid: string | null = null,
    before: unknown = null,
    after: unknown = null,
    approverId: string | null = null,
  ): Promise<void> {
    console.warn('[audit] not recorded yet', { action, entity, entityClientUuid, before, after, approverId });
  }
}
