import { inject } from '@angular/core';

import { SyncAccess } from '../sync';
import { ManagerApprovalService, OperatorSessionService } from './neighbours';

/** The sync engine and the audit log see the operator signed in and ask managers through the access area. */
export function syncAccess(): SyncAccess {
  const operators = inject(OperatorSessionService);
  const approvals = inject(ManagerApprovalService);
  return {
    currentKarbarId: () => operators.operator()?.id ?? null,
    requireApproval: (reason) => approvals.requireApproval(reason),
  };
}
