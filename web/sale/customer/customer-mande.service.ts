import { Injectable, inject } from '@angular/core';

import { POS_STORE, nowIso, type ServerId } from '../../store';
import { DeviceApiService, SyncService, type EtebarAnswer } from '../../sync';
import { computeMande, limitOf, type MandeBalance } from './mande';

/** The limit as the register compares it: a missing one and null are the same, "5" and 5 too. */
function limitText(value: unknown): string | null {
  return value === null || value === undefined ? null : String(value);
}

/** An answer worth storing: a balance that is a number and a limit that is one or absent. */
function isUsable(answer: EtebarAnswer | null | undefined): answer is EtebarAnswer {
  if (typeof answer !== 'object' || answer === null) return false;
  const { mande, saghf } = answer;
  const numeric = (value: unknown) => (typeof value === 'number' || typeof value === 'string') && value !== '' && Number.isFinite(Number(value));
  return numeric(mande) && (saghf === null || saghf === undefined || limitOf(saghf) !== null);
}

/** A party's balance from the local store, and its refresh from the server. */
@Injectable({ providedIn: 'root' })
export class CustomerMandeService {
  private readonly store = inject(POS_STORE);
  private readonly api = inject(DeviceApiService);
  private readonly sync = inject(SyncService);

  /** The balance; null when neither a server id nor a `clientUuid` is given. */
  compute(customerId: ServerId | null | undefined, customerClientUuid: string | null | undefined): Promise<MandeBalance | null> {
    return computeMande(this.store, customerId, customerClientUuid);
  }

  /**
   * Asks the server for the party's balance and limit and stores them, with the cut-off moved to
   * now. Never fails: without network, on a server error or a failed write the earlier figures stay.
   */
  async refreshOnline(customerId: ServerId | null | undefined): Promise<void> {
    if (customerId === null || customerId === undefined || customerId === '' || !this.sync.online()) return;
    const id = String(customerId);
    try {
      const answer = await this.api.getCustomerEtebar(id);
      // A figure that is not a number would show as a balance of nothing; keep the earlier one.
      if (!isUsable(answer)) return;
      const now = nowIso();
      await this.store.putCustomerMande([{ customerId: id, mande: answer.mande, updatedAt: now, pulledAt: now }]);
      const party = await this.store.getCustomer(id);
      if (party && limitText(party.saghfEtebar) !== limitText(answer.saghf)) {
        await this.store.saveLocalCustomer({ ...party, saghfEtebar: limitText(answer.saghf) });
      }
    } catch {
      // The local figures stand; the next refresh asks again.
    }
  }
}
