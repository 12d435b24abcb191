import { computed, signal, type Signal } from '@angular/core';

import type { Sale } from '../store';
import type { BastanRuzAnswer, RuzAnswer } from '../sync';
import {
  EMPTY_LOCAL_TOTALS,
  closeBlocker,
  dayStatusOfClose,
  dayStatusOfRuz,
  localDayRange,
  localDayTotals,
  type DayStatus,
  type LocalDayTotals,
} from './day-figures';

export const SERVER_DAY_FAILED = 'دریافت گزارش سرور ناموفق بود؛ اتصال را بررسی و دوباره تلاش کنید.';
export const CLOSE_FAILED = 'بستن روز ناموفق بود.';

export interface RuzPageDeps {
  getRuz(): Promise<RuzAnswer>;
  bastanRuz(): Promise<BastanRuzAnswer>;
  /** Sales whose `tarikh` lies in [from, to). */
  salesBetween(from: string, to: string): Promise<Sale[]>;
  /** The server is reachable. */
  readonly online: Signal<boolean>;
  readonly pendingCount: Signal<number>;
  readonly errorCount: Signal<number>;
  now(): Date;
}

/**
 * The close refusal's `message` from the server's body, else null. Without an answer (status 0)
 * the body is the network error, whose message is not the server's.
 */
function closeMessageOf(failure: unknown): string | null {
  const { status, error: body } = (failure ?? {}) as { status?: unknown; error?: unknown };
  if (typeof status !== 'number' || status === 0 || typeof body !== 'object' || body === null) return null;
  const message = (body as { message?: unknown }).message;
  return typeof message === 'string' && message !== '' ? message : null;
}

/**
 * The day page's state: the server's day, today's unsent local totals and the day close.
 *
 * The local totals are read again after every server answer, never before it: a sale pushed
 * while the page is open then leaves the local card before the server card can show it, so no
 * sale is counted in both.
 */
export class RuzPageModel {
  readonly serverRuz = signal<DayStatus | null>(null);
  readonly loadingServer = signal(false);
  readonly serverError = signal<string | null>(null);
  readonly localTotals = signal<LocalDayTotals>(EMPTY_LOCAL_TOTALS);
  readonly confirmClose = signal(false);
  readonly closeError = signal<string | null>(null);
  readonly closing = signal(false);

  /** This page closed the day and the server has reported no day opened since: nothing is left to close. */
  private readonly closedHere = signal(false);
  readonly dayClosedHere = this.closedHere.asReadonly();
  readonly closeDisabledReason = computed(() =>
    closeBlocker({
      online: this.deps.online(),
      pendingCount: this.deps.pendingCount(),
      errorCount: this.deps.errorCount(),
      dayClosed: this.closedHere(),
    }),
  );
  readonly canClose = computed(() => this.closeDisabledReason() === '');

  /** Raised by every server request, so that only the latest answer fills the server card. */
  private serverSeq = 0;
  private localSeq = 0;

  constructor(private readonly deps: RuzPageDeps) {}

  /** Opening the page and the refresh button: the server's day, then the local totals. */
  async refresh(): Promise<void> {
    await this.refreshServer();
    await this.refreshLocal();
  }

  /** Offline it does nothing, so the card keeps what it showed. */
  async refreshServer(): Promise<void> {
    if (!this.deps.online()) return;
    const seq = ++this.serverSeq;
    this.loadingServer.set(true);
    this.serverError.set(null);
    try {
      const status = dayStatusOfRuz(await this.deps.getRuz());
      if (seq === this.serverSeq) {
        this.serverRuz.set(status);
        if (status.open) this.closedHere.set(false);
      }
    } catch (failure) {
      console.error('[ruz] day request failed', failure);
      if (seq === this.serverSeq) {
        this.serverRuz.set(null);
        this.serverError.set(SERVER_DAY_FAILED);
      }
    } finally {
      if (seq === this.serverSeq) this.loadingServer.set(false);
    }
  }

  async refreshLocal(): Promise<void> {
    const seq = ++this.localSeq;
    const day = localDayRange(this.deps.now());
    try {
      const totals = localDayTotals(await this.deps.salesBetween(day.from, day.to), day);
      if (seq === this.localSeq) this.localTotals.set(totals);
    } catch (failure) {
      console.error('[ruz] local totals failed', failure);
    }
  }

  requestClose(): void {
    if (this.canClose() && !this.closing()) this.confirmClose.set(true);
  }

  cancelClose(): void {
    this.confirmClose.set(false);
  }

  /**
   * The confirmed close. A press while a close runs is ignored, and the queue is checked again
   * because it may have changed while the question was open.
   */
  async doClose(): Promise<void> {
    this.confirmClose.set(false);
    if (this.closing() || !this.canClose()) return;
    this.closing.set(true);
    this.closeError.set(null);
    try {
      const status = dayStatusOfClose(await this.deps.bastanRuz());
      // The close answer outranks a day request still under way.
      this.serverSeq++;
      this.serverRuz.set(status);
      this.closedHere.set(!status.open);
      this.serverError.set(null);
      this.loadingServer.set(false);
    } catch (failure) {
      console.error('[ruz] day close failed', failure);
      this.closeError.set(closeMessageOf(failure) ?? CLOSE_FAILED);
    } finally {
      this.closing.set(false);
    }
    await this.refreshLocal();
  }
}
