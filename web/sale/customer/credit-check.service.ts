import { Injectable, InjectionToken, inject } from '@angular/core';

import { formatRial, normalizeDigits } from '../../text';
import type { ServerId } from '../../store';
import { SyncService } from '../../sync';
import { CustomerMandeService } from './customer-mande.service';

export interface CreditCheck {
  warning: string | null;
  exceeds: boolean;
}

/**
 * How long the check waits for the server's figures before it goes on with the local ones. The
 * check runs inside the submission, where a slow server would otherwise hold the sale for the
 * API's whole time limit; the request itself may still finish and store its answer later.
 */
export const CREDIT_REFRESH_WAIT_MS = new InjectionToken<number>('CREDIT_REFRESH_WAIT_MS', {
  providedIn: 'root',
  factory: () => 5_000,
});

const NO_WARNING: CreditCheck = { warning: null, exceeds: false };

export function creditWarningText(left: number): string {
  return `این نسیه از سقف اعتبار مشتری بیشتر است (باقیماندهٔ اعتبار: ${formatRial(left)} ریال).`;
}

/** Compares a credit amount with what is left of the party's credit limit. */
@Injectable({ providedIn: 'root' })
export class CreditCheckService {
  private readonly mande = inject(CustomerMandeService);
  private readonly sync = inject(SyncService);
  private readonly waitMs = inject(CREDIT_REFRESH_WAIT_MS);

  /** `amount` is a decimal text of rials; one that does not parse counts as 0. */
  async check(
    customerId: ServerId | null | undefined,
    customerClientUuid: string | null | undefined,
    amount: string | null | undefined,
  ): Promise<CreditCheck> {
    const hasId = customerId !== null && customerId !== undefined && customerId !== '';
    if (!hasId && !customerClientUuid) return NO_WARNING;
    const parsed = Number(normalizeDigits(String(amount ?? '')).trim());
    const a = Number.isFinite(parsed) ? parsed : 0;
    if (a <= 0) return NO_WARNING;
    if (hasId && this.sync.online()) await this.refreshWithin(customerId);
    const balance = await this.mande.compute(customerId, customerClientUuid);
    if (!balance || balance.saghf === null) return NO_WARNING;
    const left = balance.saghf - balance.mande;
    return a > left ? { warning: creditWarningText(left), exceeds: true } : NO_WARNING;
  }

  private async refreshWithin(customerId: ServerId): Promise<void> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const waited = new Promise<void>((resolve) => (timer = setTimeout(resolve, this.waitMs)));
    try {
      await Promise.race([this.mande.refreshOnline(customerId), waited]);
    } finally {
      clearTimeout(timer);
    }
  }
}
