import type { Signal } from '@angular/core';

import type { PrintOptions, ShiftReportView } from '../print';
import type { JabejaeiVajh, Money, Shift } from '../store';
import type { ShiftReport } from './shift-report';
import type { UnprintedZReportService } from './unprinted-z-report.service';

/** What the shift page's parts work through: the shift service, the audit log and the printer. */
export interface ShiftPageDeps {
  readonly currentShift: Signal<Shift | null>;
  openShift(float: Money): Promise<Shift>;
  closeShift(shift: Shift, counts: Record<string, number>, counted: Money, blind: boolean): Promise<Shift>;
  cashMovement(noe: JabejaeiVajh['noe'], amount: Money, reason: string): Promise<JabejaeiVajh>;
  computeLocalReport(shift: Shift): Promise<ShiftReport>;
  fetchServerReport(shift: Shift): Promise<ShiftReport | null>;
  audit(action: string, entity: string, entityClientUuid: string, after: Record<string, unknown> | null): Promise<unknown>;
  toReportView(shift: Shift, local: ShiftReport, server: ShiftReport | null, noe: 'x' | 'z'): ShiftReportView;
  printShiftReport(view: ShiftReportView, options?: PrintOptions): Promise<void>;
  /** Where a Z report that did not print outlives the page. */
  readonly unprintedZ: Pick<UnprintedZReportService, 'shown' | 'keep' | 'update' | 'remove'>;
}

/**
 * Writes the audit event of something the shift service has already stored. A failed write is
 * logged and the page goes on as after a success, so a retry cannot record the same thing twice.
 */
export async function auditStored(
  deps: Pick<ShiftPageDeps, 'audit'>,
  action: string,
  entity: string,
  uuid: string,
  after: Record<string, unknown> | null,
): Promise<void> {
  try {
    await deps.audit(action, entity, uuid, after);
  } catch (failure) {
    console.error(`[shift] audit event ${action} not written`, failure);
  }
}
