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

/**
 * Decides whether a final sale may be voided and voids it: the sale's void fields and its "ebtal"
 * row in one transaction, then the push and the audit event. The returns and the shift are read
 * afresh on every check, since either may have changed since the page opened.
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
    if (sale.noe !== 'forosh') return refuse(VOID_ONLY_SALES);
    const vaziat = sale.vaziat ?? 'ghatei';
    if (vaziat === 'movaghat') return refuse(VOID_NOT_MOVAGHAT);
    if (vaziat === 'batel') return refuse(VOID_ALREADY);
    if (sale.syncStatus === 'dropped') return refuse(VOID_DROPPED);
    if ((await this.store.returnsOfSale(sale.clientUuid)).length > 0) return refuse(VOID_HAS_RETURNS);
    if (sale.shiftClientUuid) {
      const shift = await this.store.getShiftByClientUuid(sale.shiftClientUuid);
      if (shift && shift.closedAt != null) return refuse(VOID_SHIFT_CLOSED);
    }
    return { ok: true };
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
    try {
      if (!(await this.store.voidSaleWithOutbox(sale.id, patch, row))) return { ok: false, message: VOID_INVALID_SALE };
    } catch (e) {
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
