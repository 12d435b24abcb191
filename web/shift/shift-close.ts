import { computed, signal } from '@angular/core';

import { figureRefusal, formatRial, MAX_COUNT_DIGITS, readTypedCount, readTypedMoney } from '../text';
import type { Money, Shift } from '../store';
import { denominations } from './denominations';
import { auditStored, type ShiftPageDeps } from './shift-page-deps';
import { moneyRefusal, takeFigure } from './typed-field';

export const CLOSE_FAILED = 'بستن شیفت ناموفق بود.';

/** How long the expected cash stays as computed while the cashier counts. */
export const LIVE_REFRESH_MS = 4_000;

/** The coins' field as the page labels it, for the message that refuses what was typed into it. */
export const SAYER_FIELD = 'سکه/سایر';

/** A banknote's count field as the page labels it, for the message that refuses what was typed into it. */
export function countField(denomination: number): string {
  return `تعداد اسکناس ${formatRial(denomination)}`;
}

/** The count of the drawer against the expected cash, and the close of the shift with that count. */
export class ShiftClose {
  readonly closing = signal(false);
  readonly confirmClose = signal(false);
  readonly closeError = signal<string | null>(null);
  readonly closeBusy = signal(false);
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

  /** Raised by every start and stop of the counting panel, so a refresh of an earlier one ends. */
  private liveRun = 0;
  private liveTimer: ReturnType<typeof setTimeout> | null = null;

  /** `closed` takes the closed shift once the close and its audit event are done, to print its Z report. */
  constructor(
    private readonly deps: Pick<ShiftPageDeps, 'currentShift' | 'closeShift' | 'computeLocalReport' | 'audit'>,
    private readonly closed: (shift: Shift) => Promise<void>,
  ) {}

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
    const shift = this.deps.currentShift();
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
    const shift = this.deps.currentShift();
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
      await auditStored(this.deps, 'shift_close', 'shift', closed.clientUuid, { mablaghShomaresh: counted, shomareshKor: blind, sayer });
      this.cancelClose();
    } finally {
      this.closeBusy.set(false);
    }
    await this.closed(closed);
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

  private stopLiveRefresh(): void {
    this.liveRun++;
    if (this.liveTimer !== null) clearTimeout(this.liveTimer);
    this.liveTimer = null;
  }
}
