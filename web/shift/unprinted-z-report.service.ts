import { Injectable, PendingTasks, computed, effect, inject, signal, untracked } from '@angular/core';

import type { ShiftReportView } from '../print';
import {
  POS_STORE,
  readUnprintedZReports,
  type ServerId,
  type Shift,
  type UnprintedZEntry,
  type UnprintedZNotice,
} from '../store';
import { DeviceSessionService } from '../sync';
import { serverFiguresOf, type ShiftReport } from './shift-report';
import { SHIFT_OPERATOR_ID } from './shift.service';

/** A closed shift whose Z report did not print at the close, as the shift page shows it. */
export interface UnprintedZReport {
  readonly shift: Shift;
  /** The report as it would have printed; null while its figures are not computed. */
  readonly view: ShiftReportView | null;
  /** Why it did not print, or null once the cashier asked for it again. */
  readonly notice: UnprintedZNotice | null;
  /**
   * The server's figures the view was built from, null when it was built from the device's own
   * records, absent while it was never built: a report built again takes the same figures.
   */
  readonly server?: ShiftReport | null;
}

interface Kept extends UnprintedZReport {
  readonly companyId: ServerId | null;
  readonly dastgahId: ServerId | null;
}

type StoredEntry = Omit<UnprintedZEntry, 'shiftClientUuid'>;

const shopOf = (companyId: ServerId | null | undefined, dastgahId: ServerId | null | undefined) => `${companyId ?? ''}/${dastgahId ?? ''}`;

/** A stored reason this release does not know is taken for a failed print. */
const noticeOf = (notice: unknown): UnprintedZNotice | null => (notice === null ? null : notice === 'noPrinter' ? 'noPrinter' : 'failed');

function serverOf(stored: unknown): ShiftReport | null | undefined {
  if (stored === null) return null;
  return typeof stored === 'object' && !Array.isArray(stored) ? (stored as ShiftReport) : undefined;
}

/**
 * The Z reports that did not print at their shift's close, kept until the cashier closes each one,
 * since the close is final and nothing else prints a closed shift's Z report. Each is shown only
 * to the operator whose shift it closed, on the shop and register it was closed for; a change of
 * either drops the reports of the one before. Each is also kept in the device record, so a reload
 * or a restart finds it again: the entry names the shift, and its figures are computed anew from
 * the shift's records when the page shows it. The card shown follows the reports in memory; a
 * write that fails is logged and leaves them as they are, the next change of the same report
 * writes its entry whole again, and one that never reached the store lasts as long as the page.
 */
@Injectable({ providedIn: 'root' })
export class UnprintedZReportService {
  private readonly operatorId = inject(SHIFT_OPERATOR_ID);
  private readonly device = inject(DeviceSessionService);
  private readonly store = inject(POS_STORE);

  /** Newest first. */
  private readonly kept = signal<readonly Kept[]>([]);
  private readonly shop = computed(() => shopOf(this.device.company()?.id, this.device.dastgah()?.id));
  /** The shifts whose report the cashier closed while this page lives, so that a slow read cannot bring one back. */
  private readonly closed = new Set<string>();
  /** The writes to the store, one after another in the order the changes were made. */
  private writing: Promise<void> = Promise.resolve();

  /** The newest report kept for the operator signed in now, or null. */
  readonly shown = computed<UnprintedZReport | null>(() => {
    const operator = this.operatorId();
    const shop = this.shop();
    const kept = this.kept().find((report) => shopOfReport(report) === shop && operator !== null && report.shift.karbarId === operator);
    return kept ? { shift: kept.shift, view: kept.view, notice: kept.notice, server: kept.server } : null;
  });

  /**
   * Resolves once the reports kept in the store were read back (their figures are not computed
   * yet); the application is not stable before.
   */
  readonly restored: Promise<void> = this.restore().finally(inject(PendingTasks).add());

  constructor() {
    effect(() => {
      const shop = this.shop();
      untracked(() => this.kept.update((kept) => kept.filter((report) => shopOfReport(report) === shop)));
    });
  }

  /** Keeps the report of a shift just closed, in front of any kept before it. */
  keep(report: UnprintedZReport): void {
    const kept: Kept = { ...report, companyId: this.device.company()?.id ?? null, dastgahId: this.device.dastgah()?.id ?? null };
    this.closed.delete(report.shift.clientUuid);
    this.kept.update((list) => [kept, ...list.filter((other) => other.shift.clientUuid !== report.shift.clientUuid)]);
    this.write(kept);
  }

  /** Changes a kept report in its place; nothing when the cashier closed it meanwhile. */
  update(shift: Shift, changes: Partial<Pick<UnprintedZReport, 'view' | 'notice' | 'server'>>): void {
    const list = this.kept();
    const known = list.find((report) => report.shift.clientUuid === shift.clientUuid);
    if (!known) return;
    const changed: Kept = { ...known, ...changes };
    this.kept.set(list.map((report) => (report === known ? changed : report)));
    this.write(changed);
  }

  /** The cashier's close of a report: it is gone for good. */
  remove(shift: Shift): void {
    this.closed.add(shift.clientUuid);
    this.kept.update((list) => list.filter((report) => report.shift.clientUuid !== shift.clientUuid));
    this.queue(shift.clientUuid, null);
  }

  /** Resolves once every change made so far was written to the store or failed to be. */
  stored(): Promise<void> {
    return this.writing;
  }

  private write(report: Kept): void {
    const entry: StoredEntry = {
      companyId: report.companyId,
      dastgahId: report.dastgahId,
      notice: report.notice,
    };
    if (report.server !== undefined) entry.serverReport = report.server === null ? null : serverFiguresOf(report.server);
    this.queue(report.shift.clientUuid, entry);
  }

  private queue(shiftClientUuid: string, entry: StoredEntry | null): void {
    this.writing = this.writing
      .then(() => this.store.setUnprintedZReport(shiftClientUuid, entry))
      .catch((failure) => console.error('[shift] unprinted Z report not stored', failure));
  }

  /**
   * Reads back the reports kept in the store for the shop and register in use, behind any kept
   * meanwhile. An entry whose shift is no longer stored has nothing left to print and is dropped.
   */
  private async restore(): Promise<void> {
    try {
      const shop = this.shop();
      const restored: Kept[] = [];
      for (const entry of readUnprintedZReports(await this.store.getMeta())) {
        if (shopOf(entry.companyId, entry.dastgahId) !== shop) continue;
        const shift = await this.store.getShiftByClientUuid(entry.shiftClientUuid);
        if (!shift) {
          console.warn('[shift] an unprinted Z report names a shift no longer stored', entry.shiftClientUuid);
          this.queue(entry.shiftClientUuid, null);
          continue;
        }
        const report: Kept = { shift, view: null, notice: noticeOf(entry.notice), companyId: entry.companyId ?? null, dastgahId: entry.dastgahId ?? null };
        const server = serverOf(entry.serverReport);
        restored.push(server === undefined ? report : { ...report, server });
      }
      this.kept.update((list) => [
        ...list,
        ...restored.filter(
          (report) => !this.closed.has(report.shift.clientUuid) && !list.some((other) => other.shift.clientUuid === report.shift.clientUuid),
        ),
      ]);
    } catch (failure) {
      console.error('[shift] unprinted Z reports not read', failure);
    }
  }
}

function shopOfReport(report: Kept): string {
  return shopOf(report.companyId, report.dastgahId);
}
