import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';

import type { ShiftReportView } from '../print';
import type { Shift } from '../store';
import { DeviceSessionService } from '../sync';
import { SHIFT_OPERATOR_ID } from './shift.service';

/** A closed shift whose Z report did not print at the close, as the shift page shows it. */
export interface UnprintedZReport {
  readonly shift: Shift;
  /** The report as it would have printed; null while its figures could not be computed. */
  readonly view: ShiftReportView | null;
  /** Why it did not print, or null once the cashier asked for it again. */
  readonly notice: string | null;
}

interface Kept extends UnprintedZReport {
  readonly shop: string;
}

/**
 * The Z reports that did not print at their shift's close, kept beyond the shift page until the
 * cashier closes each one, since the close is final and a report lost with the page could never be
 * printed. Each is shown only to the operator whose shift it closed, on the shop and register it
 * was closed for; a change of either drops the reports of the one before. They live as long as the
 * running page and are not stored.
 */
@Injectable({ providedIn: 'root' })
export class UnprintedZReportService {
  private readonly operatorId = inject(SHIFT_OPERATOR_ID);
  private readonly device = inject(DeviceSessionService);

  /** Newest first. */
  private readonly kept = signal<readonly Kept[]>([]);
  private readonly shop = computed(() => `${this.device.company()?.id ?? ''}/${this.device.dastgah()?.id ?? ''}`);

  /** The newest report kept for the operator signed in now, or null. */
  readonly shown = computed<UnprintedZReport | null>(() => {
    const operator = this.operatorId();
    const shop = this.shop();
    const kept = this.kept().find((report) => report.shop === shop && operator !== null && report.shift.karbarId === operator);
    return kept ? { shift: kept.shift, view: kept.view, notice: kept.notice } : null;
  });

  constructor() {
    effect(() => {
      const shop = this.shop();
      untracked(() => this.kept.update((kept) => kept.filter((report) => report.shop === shop)));
    });
  }

  /** Keeps the report of a shift just closed, in front of any kept before it. */
  keep(report: UnprintedZReport): void {
    const kept: Kept = { ...report, shop: this.shop() };
    this.kept.update((list) => [kept, ...list.filter((other) => other.shift.clientUuid !== report.shift.clientUuid)]);
  }

  /** Changes a kept report in its place; nothing when the cashier closed it meanwhile. */
  update(shift: Shift, changes: Partial<Pick<UnprintedZReport, 'view' | 'notice'>>): void {
    this.kept.update((list) => list.map((report) => (report.shift.clientUuid === shift.clientUuid ? { ...report, ...changes } : report)));
  }

  /** The cashier's close of a report: it is gone for good. */
  remove(shift: Shift): void {
    this.kept.update((list) => list.filter((report) => report.shift.clientUuid !== shift.clientUuid));
  }
}
