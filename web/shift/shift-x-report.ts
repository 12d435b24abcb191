import { computed, signal } from '@angular/core';

import { auditStored, type ShiftPageDeps } from './shift-page-deps';
import type { ShiftReport } from './shift-report';

export const X_REPORT_FAILED = 'محاسبهٔ گزارش X ناموفق بود.';
export const X_PRINT_FAILED = 'چاپ گزارش X ناموفق بود.';

/** The X report of the open shift: its figures, local and the server's, and its print. */
export class ShiftXReport {
  readonly reportLoading = signal(false);
  readonly localReport = signal<ShiftReport | null>(null);
  readonly serverReport = signal<ShiftReport | null>(null);
  readonly reportError = signal<string | null>(null);
  readonly printingX = signal(false);

  /** The methods' rows of the X card: the server's when it sent any, else the local ones. */
  readonly xMethods = computed(() => {
    const server = this.serverReport()?.hazineNoe;
    return Array.isArray(server) && server.length > 0 ? server : (this.localReport()?.hazineNoe ?? []);
  });

  constructor(
    private readonly deps: Pick<ShiftPageDeps, 'currentShift' | 'computeLocalReport' | 'fetchServerReport' | 'toReportView' | 'printShiftReport' | 'audit'>,
  ) {}

  async loadXReport(): Promise<void> {
    const shift = this.deps.currentShift();
    if (!shift || this.reportLoading()) return;
    this.reportLoading.set(true);
    this.reportError.set(null);
    try {
      const [local, server] = await Promise.all([this.deps.computeLocalReport(shift), this.deps.fetchServerReport(shift)]);
      this.localReport.set(local);
      this.serverReport.set(server);
    } catch (failure) {
      console.error('[shift] X figures failed', failure);
      this.reportError.set(X_REPORT_FAILED);
    } finally {
      this.reportLoading.set(false);
    }
  }

  async printXReport(): Promise<void> {
    const shift = this.deps.currentShift();
    const local = this.localReport();
    if (!shift || !local || this.printingX()) return;
    this.printingX.set(true);
    this.reportError.set(null);
    try {
      try {
        await this.deps.printShiftReport(this.deps.toReportView(shift, local, this.serverReport(), 'x'));
      } catch (failure) {
        console.error('[shift] X report print failed', failure);
        this.reportError.set(X_PRINT_FAILED);
        return;
      }
      await auditStored(this.deps, 'x_report_printed', 'shift', shift.clientUuid, null);
    } finally {
      this.printingX.set(false);
    }
  }

  /** Figures of a shift that is no longer the current one are not shown. */
  forget(): void {
    this.localReport.set(null);
    this.serverReport.set(null);
    this.reportError.set(null);
  }
}
