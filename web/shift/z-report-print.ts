import { computed, signal, type Signal } from '@angular/core';

import { NoPrinterError, type ShiftReportView } from '../print';
import type { Shift, UnprintedZNotice } from '../store';
import type { ShiftPageDeps } from './shift-page-deps';
import type { ShiftReport } from './shift-report';

export const Z_NO_PRINTER = 'چاپگری پیدا نشد؛ گزارش Z چاپ نشد.';
export const Z_PRINT_FAILED = 'چاپ گزارش Z ناموفق بود؛ شیفت بسته شده است.';

const Z_NOTICES: Record<UnprintedZNotice, string> = { noPrinter: Z_NO_PRINTER, failed: Z_PRINT_FAILED };

/** A Z report as built: its view, and the server's figures it took (null when it took the device's own). */
interface ZReportFigures {
  view: ShiftReportView;
  server: ShiftReport | null;
}

/** The Z report of a closed shift: printed at the close, and kept on the page while it did not print. */
export class ZReportPrint {
  /**
   * The Z report of a shift whose close printed nothing, as it would have printed: the close is
   * final, so the report stays on the page, to be printed through the dialog, until the cashier
   * closes it; it is kept outside the page and in the store, so neither leaving the page nor a
   * restart loses it. Null while its figures are not computed (`zShift` keeps the shift for them).
   */
  readonly zReport: Signal<ShiftReportView | null>;
  /** Why the Z report shown did not print. */
  readonly zReportNotice: Signal<string | null>;
  readonly printingZ = signal(false);
  /** The closed shift whose Z report did not print; null once its report is closed. */
  readonly zShift: Signal<Shift | null>;

  /** The kept reports whose figures this page set out to build for showing, each only once. */
  private readonly zFiguresTried = new Set<string>();

  constructor(private readonly deps: Pick<ShiftPageDeps, 'unprintedZ' | 'computeLocalReport' | 'fetchServerReport' | 'toReportView' | 'printShiftReport'>) {
    this.zShift = computed(() => deps.unprintedZ.shown()?.shift ?? null);
    this.zReport = computed(() => deps.unprintedZ.shown()?.view ?? null);
    this.zReportNotice = computed(() => {
      const notice = deps.unprintedZ.shown()?.notice;
      return notice ? Z_NOTICES[notice] : null;
    });
  }

  /**
   * «چاپ گزارش Z»: the report that did not print at the close, printed as the cashier asks for
   * it, so a register without a printer opens the system's print dialog. The report stays shown
   * after it was handed over, since the dialog may still be cancelled.
   */
  async printZReport(): Promise<void> {
    const kept = this.deps.unprintedZ;
    const shown = kept.shown();
    if (!shown || this.printingZ()) return;
    const closed = shown.shift;
    this.printingZ.set(true);
    kept.update(closed, { notice: null });
    try {
      let view = shown.view;
      if (!view) {
        const figures = await this.zReportFigures(closed, shown.server);
        kept.update(closed, figures);
        view = figures.view;
      }
      await this.deps.printShiftReport(view);
    } catch (failure) {
      console.error('[shift] Z report print failed', failure);
      kept.update(closed, { notice: 'failed' });
    } finally {
      this.printingZ.set(false);
    }
  }

  /**
   * Computes the lines of the kept report shown when it has none, as after a restart, which keeps
   * only what finds the report: once for each report while the page is open. A failure leaves the
   * report without its lines, and «چاپ گزارش Z» computes them again.
   */
  async showZFigures(): Promise<void> {
    const shown = this.deps.unprintedZ.shown();
    if (!shown || shown.view !== null || this.printingZ() || this.zFiguresTried.has(shown.shift.clientUuid)) return;
    this.zFiguresTried.add(shown.shift.clientUuid);
    try {
      this.deps.unprintedZ.update(shown.shift, await this.zReportFigures(shown.shift, shown.server));
    } catch (failure) {
      console.error('[shift] Z figures failed', failure);
    }
  }

  /** The cashier's close of a Z report that did not print at the close. */
  closeZReport(): void {
    const closed = this.zShift();
    if (closed) this.deps.unprintedZ.remove(closed);
  }

  /**
   * The closed shift's Z report, printed at once; a failure leaves the close as it is and keeps
   * the report with its reason, in front of any earlier one still unprinted. A register without
   * any printer says so rather than open the system's print dialog.
   */
  async printAtClose(closed: Shift): Promise<void> {
    let figures: ZReportFigures | null = null;
    try {
      figures = await this.zReportFigures(closed);
      await this.deps.printShiftReport(figures.view, { automatic: true });
    } catch (failure) {
      if (!(failure instanceof NoPrinterError)) console.error('[shift] Z report failed', failure);
      const notice = failure instanceof NoPrinterError ? 'noPrinter' : 'failed';
      this.deps.unprintedZ.keep(figures ? { shift: closed, notice, ...figures } : { shift: closed, notice, view: null });
    }
  }

  /**
   * The closed shift's Z report from its own records and the server's figures: those an earlier
   * build of it took when it is given them (null for none), else the server's now.
   */
  private async zReportFigures(closed: Shift, server?: ShiftReport | null): Promise<ZReportFigures> {
    const local = await this.deps.computeLocalReport(closed);
    const fetched = server !== undefined ? server : await this.deps.fetchServerReport(closed);
    const view = this.deps.toReportView(closed, local, fetched, 'z');
    return { view, server: view.source === 'server' ? fetched : null };
  }
}
