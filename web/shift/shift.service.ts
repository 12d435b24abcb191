import { Injectable, InjectionToken, type Signal, computed, effect, inject, signal, untracked } from '@angular/core';

import { POS_STORE, SHIFT_ALREADY_OPEN, openedShift, uuid7, type JabejaeiVajh, type Money, type ServerId, type Shift } from '../store';
import {
  DeviceApiService,
  OutboxService,
  SYNC_ACCESS,
  SyncService,
  newOutboxRow,
  toJabejaeiPayload,
  toShiftPayload,
} from '../sync';
import { isProvisional, readShiftReport, type ShiftReport } from './shift-report';

export const INVALID_SHIFT = 'شیفت نامعتبر است.';
export const SHIFT_ALREADY_CLOSED = 'این شیفت قبلاً بسته شده است.';
export const INVALID_FLOAT = 'موجودی اولیه نامعتبر است.';
export const AMOUNT_REQUIRED = 'مبلغ را وارد کنید.';
export const REASON_REQUIRED = 'علت را وارد کنید.';

/**
 * The id of the signed-in operator. Read through the operator session as the sync engine sees
 * it, so a change of operator reaches the shift service wherever the session keeps a signal.
 */
export const SHIFT_OPERATOR_ID = new InjectionToken<Signal<ServerId | null>>('SHIFT_OPERATOR_ID', {
  providedIn: 'root',
  factory: () => {
    const access = inject(SYNC_ACCESS);
    return computed(() => access.currentKarbarId());
  },
});

const MONEY_DIGITS = /^[0-9]+$/;
const nowIso = () => new Date().toISOString();

/**
 * The signed-in operator's shift at the cash drawer: opening with a float, cash put in or taken
 * out, and the close with the count. Each document is stored with its outbox row in one
 * transaction. An operation pressed again while it runs answers the running one.
 */
@Injectable({ providedIn: 'root' })
export class ShiftService {
  private readonly store = inject(POS_STORE);
  private readonly outbox = inject(OutboxService);
  private readonly operatorId = inject(SHIFT_OPERATOR_ID);
  private readonly sync = inject(SyncService);
  private readonly api = inject(DeviceApiService);

  private readonly current = signal<Shift | null>(null);
  private readonly readState = signal(false);
  private readonly running = signal(0);
  /** Raised for every read so that a slow read for an earlier operator cannot win. */
  private readSeq = 0;
  private opening: Promise<Shift> | null = null;
  private closing: Promise<Shift> | null = null;
  private moving: Promise<JabejaeiVajh> | null = null;

  /** The signed-in operator's open shift, or null (also before it has been read: see `shiftRead`). */
  readonly currentShift = this.current.asReadonly();
  /**
   * Whether `currentShift` holds the result of a read for the operator signed in now; until then
   * a null there means "not known yet", not "no open shift".
   */
  readonly shiftRead = this.readState.asReadonly();
  readonly hasOpenShift = computed(() => this.current() !== null);
  /** An opening, close or cash movement is being written. */
  readonly busy = computed(() => this.running() > 0);

  constructor() {
    effect(() => {
      this.operatorId();
      untracked(() => void this.refreshForCurrentOperator().catch((e) => console.error('[shift] read failed', e)));
    });
  }

  async refreshForCurrentOperator(): Promise<void> {
    const seq = ++this.readSeq;
    this.readState.set(false);
    const karbarId = this.operatorId();
    const shift = karbarId ? ((await this.store.getOpenShiftForKarbar(karbarId)) ?? null) : null;
    if (seq !== this.readSeq) return;
    this.current.set(shift);
    this.readState.set(true);
  }

  openShift(float: Money): Promise<Shift> {
    return (this.opening ??= this.run(() => this.doOpen(float)).finally(() => (this.opening = null)));
  }

  closeShift(shift: Shift, counts: Record<string, number>, counted: Money, blind: boolean): Promise<Shift> {
    return (this.closing ??= this.run(() => this.doClose(shift, counts, counted, blind)).finally(
      () => (this.closing = null),
    ));
  }

  cashMovement(noe: JabejaeiVajh['noe'], amount: Money, reason: string): Promise<JabejaeiVajh> {
    return (this.moving ??= this.run(() => this.doMove(noe, amount, reason)).finally(() => (this.moving = null)));
  }

  /** The shift's figures from its own records on the device, read through the shift indexes. */
  computeLocalReport(shift: Shift): Promise<ShiftReport> {
    return readShiftReport(this.store, shift);
  }

  /**
   * The server's figures of the shift, or null: offline without asking, and on any failure (a
   * shift the server has not received yet answers 404).
   */
  async fetchServerReport(shift: Shift): Promise<ShiftReport | null> {
    if (!this.sync.online()) return null;
    try {
      const body: unknown = await this.api.getShiftReport(shift.clientUuid);
      return typeof body === 'object' && body !== null && !Array.isArray(body) ? (body as ShiftReport) : null;
    } catch (failure) {
      console.warn('[shift] server report unavailable', (failure as { status?: unknown })?.status ?? failure);
      return null;
    }
  }

  private async doOpen(float: Money): Promise<Shift> {
    if (!MONEY_DIGITS.test(float)) throw new Error(INVALID_FLOAT);
    const now = nowIso();
    const shift = openedShift(uuid7(), this.operatorId(), float, now);
    try {
      shift.id = await this.store.saveShiftWithOutbox(shift, newOutboxRow('shift', shift.clientUuid, toShiftPayload(shift), now));
    } catch (failure) {
      // Refused because one is open already (opened elsewhere, or not read yet): show that one.
      if ((failure as Error | null)?.message === SHIFT_ALREADY_OPEN) void this.refreshForCurrentOperator().catch(() => undefined);
      throw failure;
    }
    // The reads of other operators' changes are superseded by the shift just opened.
    this.readSeq++;
    this.current.set(shift);
    this.readState.set(true);
    this.queued();
    return shift;
  }

  private async doClose(shift: Shift, counts: Record<string, number>, counted: Money, blind: boolean): Promise<Shift> {
    if (shift.id === undefined || shift.id === null) throw new Error(INVALID_SHIFT);
    if (!MONEY_DIGITS.test(counted)) throw new Error(INVALID_SHIFT);
    const stored = await this.store.getShiftByClientUuid(shift.clientUuid);
    if (!stored || stored.id !== shift.id) throw new Error(INVALID_SHIFT);
    if (stored.closedAt != null || shift.closedAt != null) throw new Error(SHIFT_ALREADY_CLOSED);
    // Read before the close is written: while the shift is still open nothing settles a sale out of it.
    const movaghatAtClose = (await this.store.salesOfShift(shift.clientUuid)).filter(isProvisional).length;
    const now = nowIso();
    const patch = {
      closedAt: now,
      shomaresh: { ...counts },
      mablaghShomaresh: counted,
      shomareshKor: blind,
      updatedAt: now,
      syncStatus: 'pending' as const,
      movaghatAtClose,
    };
    const closed: Shift = { ...shift, ...patch };
    const row = newOutboxRow('shift', shift.clientUuid, toShiftPayload(closed), now);
    if (!(await this.store.updateShiftWithOutbox(shift.id, patch, row))) throw new Error(INVALID_SHIFT);
    if (this.current()?.id === shift.id) {
      this.readSeq++;
      this.current.set(null);
      this.readState.set(true);
    }
    this.queued();
    return closed;
  }

  private async doMove(noe: JabejaeiVajh['noe'], amount: Money, reason: string): Promise<JabejaeiVajh> {
    if (!MONEY_DIGITS.test(amount) || /^0+$/.test(amount)) throw new Error(AMOUNT_REQUIRED);
    const elat = reason.trim();
    if (elat === '') throw new Error(REASON_REQUIRED);
    const now = nowIso();
    const movement: JabejaeiVajh = {
      clientUuid: uuid7(),
      shiftClientUuid: this.current()?.clientUuid ?? null,
      karbarId: this.operatorId(),
      noe,
      mablagh: amount,
      elat,
      tarikh: now,
      syncStatus: 'pending',
      serverMessage: null,
      createdAt: now,
    };
    movement.id = await this.store.saveJabejaeiWithOutbox(
      movement,
      newOutboxRow('jabejaei', movement.clientUuid, toJabejaeiPayload(movement), now),
    );
    this.queued();
    return movement;
  }

  private async run<T>(task: () => Promise<T>): Promise<T> {
    this.running.update((n) => n + 1);
    try {
      return await task();
    } finally {
      this.running.update((n) => n - 1);
    }
  }

  /** The row is stored; a failed recount or push leaves it queued for the next push. */
  private queued(): void {
    void (async () => {
      await this.outbox.refreshCounts();
      await this.outbox.pushNow();
    })().catch((e) => console.error('[shift] push after queueing failed', e));
  }
}
