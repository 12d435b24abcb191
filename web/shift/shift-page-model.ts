import { computed, signal, type Signal } from '@angular/core';

import { NoPrinterError, type PrintOptions, type ShiftReportView } from '../print';
import { figureRefusal, formatRial, MAX_COUNT_DIGITS, MAX_MONEY_DIGITS, readTypedCount, readTypedMoney, type FigureProblem, type FigureReading } from '../text';
import type { JabejaeiVajh, Money, Shift, UnprintedZNotice } from '../store';
import { denominations } from './denominations';
import type { ShiftReport } from './shift-report';
import type { UnprintedZReportService } from './unprinted-z-report.service';

export const OPEN_FAILED = 'باز کردن شیفت ناموفق بود.';
export const AMOUNT_NEEDED = 'مبلغ را وارد کنید.';
export const REASON_NEEDED = 'علت را وارد کنید.';
export const MOVEMENT_FAILED = 'ثبت ورود/خروج وجه ناموفق بود.';
export const X_REPORT_FAILED = 'محاسبهٔ گزارش X ناموفق بود.';
export const X_PRINT_FAILED = 'چاپ گزارش X ناموفق بود.';
export const CLOSE_FAILED = 'بستن شیفت ناموفق بود.';
export const Z_NO_PRINTER = 'چاپگری پیدا نشد؛ گزارش Z چاپ نشد.';
export const Z_PRINT_FAILED = 'چاپ گزارش Z ناموفق بود؛ شیفت بسته شده است.';

const Z_NOTICES: Record<UnprintedZNotice, string> = { noPrinter: Z_NO_PRINTER, failed: Z_PRINT_FAILED };

/** A Z report as built: its view, and the server's figures it took (null when it took the device's own). */
interface ZReportFigures {
  view: ShiftReportView;
  server: ShiftReport | null;
}

/** How long the expected cash stays as computed while the cashier counts. */
export const LIVE_REFRESH_MS = 4_000;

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

/** The fields as the page labels them, for the messages that refuse what was typed into them. */
export const FLOAT_FIELD = 'موجودی اولیهٔ نقد';
export const MOVEMENT_FIELD = 'مبلغ';
export const SAYER_FIELD = 'سکه/سایر';

export function countField(denomination: number): string {
  return `تعداد اسکناس ${formatRial(denomination)}`;
}

/**
 * Takes a typed figure: one that reads becomes the field's value and clears its refusal; one that
 * does not leaves the value as it was (so the field keeps the text as typed) and says why, naming
 * the field. Answers the value read, or null.
 */
function takeFigure<T>(
  reading: FigureReading<T>,
  refusal: (problem: FigureProblem) => string,
  set: (value: T) => void,
  refuse: (message: string | null) => void,
): T | null {
  if (!reading.ok) {
    refuse(refusal(reading.problem));
    return null;
  }
  set(reading.value);
  refuse(null);
  return reading.value;
}

const moneyRefusal = (field: string) => (problem: FigureProblem) => figureRefusal(field, problem, MAX_MONEY_DIGITS);

/**
 * The shift page's state and operations. Each button that records something ignores a press
 * while its own operation runs, so a double click writes one audit event and prints one Z
 * report. Once the shift service has stored a document, a failed audit write is logged and the
 * page goes on as after a success: the form is reset and the Z report printed, and a retry
 * cannot record the cash movement twice.
 */
export class ShiftPageModel {
  readonly shift: Signal<Shift | null>;

  readonly mojodiAvalie = signal<Money>('0');
  /** Why the float as typed cannot be taken; the shift does not open while it is set. */
  readonly mojodiError = signal<string | null>(null);
  readonly openError = signal<string | null>(null);
  readonly opening = signal(false);

  readonly jabejaeiNoe = signal<JabejaeiVajh['noe']>('vorood');
  readonly jabejaeiAmount = signal<Money>('0');
  readonly jabejaeiAmountError = signal<string | null>(null);
  readonly jabejaeiElat = signal('');
  readonly jabejaeiError = signal<string | null>(null);
  /** What the last movement recorded, so a form that empties itself is not taken for one that failed. */
  readonly jabejaeiNotice = signal<string | null>(null);
  readonly moving = signal(false);

  readonly reportLoading = signal(false);
  readonly localReport = signal<ShiftReport | null>(null);
  readonly serverReport = signal<ShiftReport | null>(null);
  readonly reportError = signal<string | null>(null);
  readonly printingX = signal(false);

  readonly closing = signal(false);
  readonly confirmClose = signal(false);
  readonly closeError = signal<string | null>(null);
  readonly closeBusy = signal(false);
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
  readonly shomareshKor = signal(false);
  /** Notes counted per denomination (decimal text of rials). */
  readonly denomCounts = signal<Readonly<Record<string, number>>>({});
  /** Why a count as typed cannot be taken, by denomination; the shift does not close while any is set. */
  readonly denomErrors = signal<Readonly<Record<string, string>>>({});
  readonly sayerAmount = signal<Money>('0');
  readonly sayerError = signal<string | null>(null);
  /** The first figure of the count that cannot be taken, largest note first, then the coins. */
  readonly countRefusal = computed<string | null>(() => {
    const errors = this.denomErrors();
    for (const d of denominations) if (errors[String(d)]) return errors[String(d)];
    return this.sayerError();
  });
  readonly liveSystemAmount = signal<Money>('0');

  readonly countedTotal = computed<Money>(() => {
    let total = BigInt(this.sayerAmount());
    for (const d of denominations) total += BigInt(d) * BigInt(this.countOf(d));
    return total.toString();
  });
  readonly liveKasriEzafe = computed<Money>(() => (BigInt(this.countedTotal()) - BigInt(this.liveSystemAmount())).toString());
  /** The difference as the Z report prints it: its word, then the amount without a sign. */
  readonly liveDifference = computed(() => {
    const difference = BigInt(this.liveKasriEzafe());
    return { word: difference < 0n ? 'کسری' : 'اضافه', amount: (difference < 0n ? -difference : difference).toString() };
  });

  /** The methods' rows of the X card: the server's when it sent any, else the local ones. */
  readonly xMethods = computed(() => {
    const server = this.serverReport()?.hazineNoe;
    return Array.isArray(server) && server.length > 0 ? server : (this.localReport()?.hazineNoe ?? []);
  });

  /** The kept reports whose figures this page set out to build for showing, each only once. */
  private readonly zFiguresTried = new Set<string>();
  /** Raised by every start and stop of the counting panel, so a refresh of an earlier one ends. */
  private liveRun = 0;
  private liveTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deps: ShiftPageDeps) {
    this.shift = deps.currentShift;
    this.zShift = computed(() => deps.unprintedZ.shown()?.shift ?? null);
    this.zReport = computed(() => deps.unprintedZ.shown()?.view ?? null);
    this.zReportNotice = computed(() => {
      const notice = deps.unprintedZ.shown()?.notice;
      return notice ? Z_NOTICES[notice] : null;
    });
  }

  // Opening

  onMojodiChange(text: string): Money | null {
    return takeFigure(readTypedMoney(text), moneyRefusal(FLOAT_FIELD), (v) => this.mojodiAvalie.set(v), (e) => this.mojodiError.set(e));
  }

  async openShift(): Promise<void> {
    if (this.opening()) return;
    this.openError.set(null);
    const refused = this.mojodiError();
    if (refused) return this.openError.set(refused);
    this.opening.set(true);
    try {
      let shift: Shift;
      try {
        shift = await this.deps.openShift(this.mojodiAvalie());
      } catch (failure) {
        console.error('[shift] opening failed', failure);
        this.openError.set(OPEN_FAILED);
        return;
      }
      this.forgetXReport();
      await this.audit('shift_open', 'shift', shift.clientUuid, { mojodiAvalie: shift.mojodiAvalie });
      this.mojodiAvalie.set('0');
    } finally {
      this.opening.set(false);
    }
  }

  // Cash in and out

  onJabejaeiAmountChange(text: string): Money | null {
    return takeFigure(
      readTypedMoney(text),
      moneyRefusal(MOVEMENT_FIELD),
      (v) => this.jabejaeiAmount.set(v),
      (e) => this.jabejaeiAmountError.set(e),
    );
  }

  async submitJabejaei(): Promise<void> {
    if (this.moving()) return;
    this.jabejaeiError.set(null);
    this.jabejaeiNotice.set(null);
    const refused = this.jabejaeiAmountError();
    if (refused) return this.jabejaeiError.set(refused);
    const amount = BigInt(this.jabejaeiAmount());
    if (amount <= 0n) return this.jabejaeiError.set(AMOUNT_NEEDED);
    const reason = this.jabejaeiElat().trim();
    if (reason === '') return this.jabejaeiError.set(REASON_NEEDED);
    this.moving.set(true);
    try {
      let movement: JabejaeiVajh;
      try {
        movement = await this.deps.cashMovement(this.jabejaeiNoe(), amount.toString(), reason);
      } catch (failure) {
        console.error('[shift] cash movement failed', failure);
        this.jabejaeiError.set(MOVEMENT_FAILED);
        return;
      }
      const action = movement.noe === 'vorood' ? 'cash_in' : 'cash_out';
      await this.audit(action, 'jabejaeiVajh', movement.clientUuid, { mablagh: movement.mablagh, elat: movement.elat });
      this.jabejaeiAmount.set('0');
      this.jabejaeiElat.set('');
      const what = movement.noe === 'vorood' ? 'ورود وجه' : 'خروج وجه';
      this.jabejaeiNotice.set(`${what} به مبلغ ${formatRial(movement.mablagh)} ریال ثبت شد.`);
    } finally {
      this.moving.set(false);
    }
  }

  // X report

  async loadXReport(): Promise<void> {
    const shift = this.shift();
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
    const shift = this.shift();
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
      await this.audit('x_report_printed', 'shift', shift.clientUuid, null);
    } finally {
      this.printingX.set(false);
    }
  }

  // Counting and closing

  startClose(): void {
    this.closeError.set(null);
    this.shomareshKor.set(false);
    this.denomCounts.set({});
    this.denomErrors.set({});
    this.sayerAmount.set('0');
    this.sayerError.set(null);
    this.liveSystemAmount.set('0');
    this.confirmClose.set(false);
    this.closing.set(true);
    void this.refreshLiveSystemAmount();
  }

  countOf(denomination: number): number {
    return this.denomCounts()[String(denomination)] ?? 0;
  }

  onDenomChange(denomination: number, text: string): number | null {
    const key = String(denomination);
    return takeFigure(
      readTypedCount(text),
      (problem) => figureRefusal(countField(denomination), problem, MAX_COUNT_DIGITS),
      (count) => this.denomCounts.update((counts) => ({ ...counts, [key]: count })),
      (error) =>
        this.denomErrors.update((errors) => {
          const { [key]: _old, ...rest } = errors;
          return error === null ? rest : { ...rest, [key]: error };
        }),
    );
  }

  onSayerChange(text: string): Money | null {
    return takeFigure(readTypedMoney(text), moneyRefusal(SAYER_FIELD), (v) => this.sayerAmount.set(v), (e) => this.sayerError.set(e));
  }

  /**
   * The expected cash, computed now and then again 4 s after each computation ends, for as long
   * as this opening of the panel lasts. One chain of one-shot timers: a new start ends the old one.
   */
  refreshLiveSystemAmount(): Promise<void> {
    this.stopLiveRefresh();
    return this.liveStep(this.liveRun);
  }

  private async liveStep(run: number): Promise<void> {
    this.liveTimer = null;
    if (!this.closing() || run !== this.liveRun) return;
    const shift = this.shift();
    if (shift) {
      try {
        const report = await this.deps.computeLocalReport(shift);
        if (run === this.liveRun) this.liveSystemAmount.set(report.mablaghSystem);
      } catch (failure) {
        console.error('[shift] expected cash failed', failure);
      }
    }
    if (this.closing() && run === this.liveRun) {
      this.liveTimer = setTimeout(() => void this.liveStep(run), LIVE_REFRESH_MS);
    }
  }

  cancelClose(): void {
    this.closing.set(false);
    this.confirmClose.set(false);
    this.stopLiveRefresh();
  }

  /** A count with a figure that cannot be taken is refused by that figure's name before any question. */
  requestClose(): void {
    if (!this.closing() || this.closeBusy()) return;
    const refused = this.countRefusal();
    this.closeError.set(refused);
    if (!refused) this.confirmClose.set(true);
  }

  dismissConfirm(): void {
    this.confirmClose.set(false);
  }

  async doClose(): Promise<void> {
    this.confirmClose.set(false);
    const shift = this.shift();
    if (!shift || this.closeBusy()) return;
    const refused = this.countRefusal();
    if (refused) return this.closeError.set(refused);
    this.closeBusy.set(true);
    this.closeError.set(null);
    let closed: Shift;
    const counted = this.countedTotal();
    const sayer = Number(this.sayerAmount());
    const blind = this.shomareshKor();
    try {
      closed = await this.deps.closeShift(shift, this.countsToStore(), counted, blind);
    } catch (failure) {
      console.error('[shift] close failed', failure);
      this.closeError.set(CLOSE_FAILED);
      this.closeBusy.set(false);
      return;
    }
    try {
      await this.audit('shift_close', 'shift', closed.clientUuid, { mablaghShomaresh: counted, shomareshKor: blind, sayer });
      this.cancelClose();
      this.forgetXReport();
    } finally {
      this.closeBusy.set(false);
    }
    await this.printZAtClose(closed);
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

  /** Stops the live refresh; the page calls it when it is left. */
  dispose(): void {
    this.cancelClose();
  }

  /** The count as stored: denominations largest first, only those counted. */
  private countsToStore(): Record<string, number> {
    const stored: Record<string, number> = {};
    for (const d of denominations) {
      const count = this.countOf(d);
      if (count > 0) stored[String(d)] = count;
    }
    return stored;
  }

  /**
   * The closed shift's Z report, printed at once; a failure leaves the close as it is and keeps
   * the report with its reason, in front of any earlier one still unprinted. A register without
   * any printer says so rather than open the system's print dialog.
   */
  private async printZAtClose(closed: Shift): Promise<void> {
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

  private stopLiveRefresh(): void {
    this.liveRun++;
    if (this.liveTimer !== null) clearTimeout(this.liveTimer);
    this.liveTimer = null;
  }

  /** Figures of a shift that is no longer the current one are not shown. */
  private forgetXReport(): void {
    this.localReport.set(null);
    this.serverReport.set(null);
    this.reportError.set(null);
  }

  private async audit(action: string, entity: string, uuid: string, after: Record<string, unknown> | null): Promise<void> {
    try {
      await this.deps.audit(action, entity, uuid, after);
    } catch (failure) {
      console.error(`[shift] audit event ${action} not written`, failure);
    }
  }
}
