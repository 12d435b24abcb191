import { Injectable, inject } from '@angular/core';

import { ManagerApprovalService, OperatorSessionService } from '../access';
import { POS_STORE, uuid7, type Sale } from '../store';
import { AuditService, OutboxService, newOutboxRow, toEbtalPayload } from '../sync';

export const VOID_ONLY_SALES = 'فقط فاکتور فروش ابطال میشود.';
export const VOID_NOT_MOVAGHAT = 'فاکتور موقت ابطال نمیشود؛ حذف کنید.';
export const VOID_ALREADY = 'این فاکتور قبلاً باطل شده است.';
export const VOID_DROPPED = 'این فاکتور از صف ارسال حذف شده و ابطال نمیشود.';
export const VOID_HAS_RETURNS = 'این فاکتور برگشت دارد و ابطال نمیشود.';
export const VOID_SHIFT_CLOSED = 'شیفت این فروش بسته شده؛ ابطال ممکن نیست.';
export const VOID_REASON_REQUIRED = 'دلیل ابطال را وارد کنید.';
export const VOID_INVALID_SALE = 'فاکتور نامعتبر است.';
export const VOID_NOT_APPROVED = 'ابطال بدون تأیید مدیر لغو شد.';
export const VOID_WRITE_FAILED = 'ابطال فاکتور ذخیره نشد؛ فاکتور قطعی مانده است. دوباره تلاش کنید.';
export const VOID_APPROVAL_REASON = 'ابطال فاکتور';

export type VoidCheck = { ok: true } | { ok: false; reason: string };
export type VoidResult = { ok: true } | { ok: false; message: string };

/** A rule that refused the void when it came to be written; nothing was stored. */
class VoidRefused extends Error {}

/**
 * Decides whether a final sale may be voided and voids it: the sale's void fields and its "ebtal"
 * row in one transaction, then the push and the audit event. The returns and the shift are read
 * afresh on every check, since either may have changed since the page opened; the sale and its
 * returns are read once more inside the transaction that writes the void, since another tab on
 * this store may have stored a return or a void while the manager was being asked.
 */
@Injectable()
export class SaleVoidService {
  private readonly store = inject(POS_STORE);
  private readonly approvals = inject(ManagerApprovalService);
  private readonly operators = inject(OperatorSessionService);
  private readonly audit = inject(AuditService);
  private readonly outbox = inject(OutboxService);

  async canVoid(sale: Sale): Promise<VoidCheck> {
    const refuse = (reason: string): VoidCheck => ({ ok: false, reason });
    const refusal = await this.saleRefusal(sale);
    if (refusal) return refuse(refusal);
    if (sale.shiftClientUuid) {
      const shift = await this.store.getShiftByClientUuid(sale.shiftClientUuid);
      if (shift && shift.closedAt != null) return refuse(VOID_SHIFT_CLOSED);
    }
    return { ok: true };
  }

  /** What the sale's own fields and its returns say against a void, or null; reads only sales. */
  private async saleRefusal(sale: Sale): Promise<string | null> {
    if (sale.noe !== 'forosh') return VOID_ONLY_SALES;
    const vaziat = sale.vaziat ?? 'ghatei';
    if (vaziat === 'movaghat') return VOID_NOT_MOVAGHAT;
    if (vaziat === 'batel') return VOID_ALREADY;
    if (sale.syncStatus === 'dropped') return VOID_DROPPED;
    if ((await this.store.returnsOfSale(sale.clientUuid)).length > 0) return VOID_HAS_RETURNS;
    return null;
  }

  async voidSale(sale: Sale, reason: string): Promise<VoidResult> {
    const check = await this.canVoid(sale);
    if (!check.ok) return { ok: false, message: check.reason };
    const elat = (reason ?? '').trim();
    if (elat === '') return { ok: false, message: VOID_REASON_REQUIRED };
    if (sale.id === undefined || sale.id === null) return { ok: false, message: VOID_INVALID_SALE };

    const approver = await this.approvals.requireApproval(VOID_APPROVAL_REASON);
    if (!approver) return { ok: false, message: VOID_NOT_APPROVED };

    const now = new Date().toISOString();
    const karbarId = this.operators.operator()?.id ?? null;
    const eventClientUuid = uuid7();
    const row = newOutboxRow(
      'ebtal',
      eventClientUuid,
      toEbtalPayload({ eventClientUuid, faktorClientUuid: sale.clientUuid, elat, karbarId, taeedKonandeKarbarId: approver.id, tarikh: now }),
      now,
    );
    const patch = {
      vaziat: 'batel' as const,
      batelElat: elat,
      batelAt: now,
      batelKarbarId: karbarId,
      batelTaeedKonandeKarbarId: approver.id,
    };
    const recheck = async (stored: Sale) => {
      const refusal = await this.saleRefusal(stored);
      if (refusal) throw new VoidRefused(refusal);
    };
    try {
      if (!(await this.store.voidSaleWithOutbox(sale.id, patch, row, recheck))) return { ok: false, message: VOID_INVALID_SALE };
    } catch (e) {
      if (e instanceof VoidRefused) return { ok: false, message: e.message };
      console.error('[history] storing the void failed', e);
      return { ok: false, message: VOID_WRITE_FAILED };
    }

    void (async () => {
      await this.outbox.refreshCounts();
      await this.outbox.pushNow();
    })().catch((e) => console.error('[history] push after the void failed', e));
    // The void is stored and queued; a lost audit event must not report it as failed.
    await this.audit
      .log('void', 'faktor', sale.clientUuid, { vaziat: 'ghatei' }, { vaziat: 'batel', elat }, approver.id)
      .catch((e) => console.error('[history] writing the void to the audit log failed', e));
    return { ok: true };
  }
}
