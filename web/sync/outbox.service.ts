import { Injectable, computed, inject, signal, type WritableSignal } from '@angular/core';

import {
  POS_STORE,
  uuid7,
  type Customer,
  type Ghabz,
  type Hazine,
  type OutboxKind,
  type OutboxRow,
  type PishFaktor,
  type PosStore,
  type RemovalCheck,
} from '../store';
import { AuditService } from './audit.service';
import { DeviceApiService } from './device-api.service';
import { DeviceSessionService } from './device-session.service';
import {
  FIRST_RETRY_MS,
  LONGEST_RETRY_MS,
  newOutboxRow,
  normalizeMobile,
  toCustomerPayload,
  toGhabzPayload,
  toHazinePayload,
  toPishFaktorPayload,
  type Payload,
} from './outbox-payloads';
import { pushBatch } from './outbox-push';
import { SYNC_ACCESS } from './sync-access';
import { PUSH_LABEL } from './sync-failure';
import { SyncLock } from './sync-lock';
import { SYNC_PLATFORM } from './sync-platform';

export const ONLY_ERROR_ROWS_REMOVABLE = 'فقط رکورد خطادار قابل حذف است.';
export const ROW_STATE_CHANGED = 'وضعیت رکورد تغییر کرده است.';
export const REMOVE_ROW_APPROVAL_REASON = 'حذف رکورد خطادار از صف ارسال';

/** Other unsent rows that name a row's document, and the refusal to remove it while they wait. */
const REFERENCES: Partial<Record<OutboxKind, { fields: readonly string[]; refusal: string }>> = {
  customer: { fields: ['customerClientUuid'], refusal: 'این طرف حساب در اسناد ارسالنشده استفاده شده است' },
  shift: { fields: ['shiftClientUuid'], refusal: 'این شیفت در اسناد ارسالنشده استفاده شده است' },
  faktor: { fields: ['aslClientUuid', 'faktorClientUuid'], refusal: 'این فاکتور برگشت یا ابطال ارسالنشده دارد' },
};

/** Why a row may not be removed now, or null. */
export function removalRefusal(row: OutboxRow, rows: readonly OutboxRow[]): string | null {
  const rule = REFERENCES[row.kind];
  if (!rule) return null;
  const refers = (other: OutboxRow) =>
    other.id !== row.id && other.status !== 'sent' && rule.fields.some((field) => other.payload?.[field] === row.clientUuid);
  return rows.some(refers) ? rule.refusal : null;
}

export interface RemovalAnswer {
  ok: boolean;
  message: string | null;
}

/** What the push reports to the rest of the sync engine; the engine's shared state satisfies it. */
export interface PushReporter {
  readonly dataVersion: WritableSignal<number>;
  /** Records a failed run under its label. */
  handleSyncError(failure: unknown, label: string): void;
  /** Taken when a push starts, for `recordSynced`. */
  runMark(): number;
  /** An answered push under the token: `online` true (see `SyncState`), `lastSyncAt` now and stored. */
  recordSynced(deviceToken: string, runMark: number): Promise<void>;
  /** The paged pull of one entity under the token. */
  pullEntity(entity: 'havaleBaz', deviceToken: string): Promise<void>;
}

/** The reporter until the sync engine connects its own. */
function standaloneReporter(store: PosStore): PushReporter {
  return {
    dataVersion: signal(0),
    handleSyncError: (failure, label) => console.error(`[sync] ${label} failed`, failure),
    runMark: () => 0,
    recordSynced: async (deviceToken) => {
      await store.setMeta({ lastSyncAt: new Date().toISOString() }, { deviceToken });
    },
    pullEntity: async () => undefined,
  };
}

/**
 * The outbox half of the sync engine: the operations that queue rows, the push of batches with
 * its lock and back-off, the counts the shell shows, and the maintenance of rejected rows.
 */
@Injectable({ providedIn: 'root' })
export class OutboxService {
  private readonly store = inject(POS_STORE);
  private readonly api = inject(DeviceApiService);
  private readonly session = inject(DeviceSessionService);
  private readonly access = inject(SYNC_ACCESS);
  private readonly audit = inject(AuditService);
  private readonly lock = inject(SyncLock);
  private readonly platform = inject(SYNC_PLATFORM);
  private readonly reporter = signal<PushReporter>(standaloneReporter(this.store));

  private readonly pendingState = signal(0);
  private readonly errorState = signal(0);
  private readonly oldestState = signal<string | null>(null);

  /** Rows waiting to be sent for the first time or again. */
  readonly pendingCount = this.pendingState.asReadonly();
  /** Rows the server rejected. */
  readonly errorCount = this.errorState.asReadonly();
  /** The oldest `createdAt` among unsent rows, or null. */
  readonly oldestPendingAt = this.oldestState.asReadonly();
  /** The one lock for work that writes to the server: a push or an exclusive task runs. */
  readonly syncing = this.lock.syncing;
  /** Raised by one at every recount. */
  readonly dataVersion = computed(() => this.reporter().dataVersion());

  private backoffMs = FIRST_RETRY_MS;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private pushAgain = false;

  constructor() {
    this.lock.attach({
      queued: () => this.queued(),
      released: () => {
        if (!this.pushAgain) return;
        this.pushAgain = false;
        void this.pushOutbox();
      },
    });
  }

  /** The sync engine hands over its shared state once. */
  connect(reporter: PushReporter): void {
    this.reporter.set(reporter);
  }

  /** The delay the next retry timer will wait. */
  get nextRetryMs(): number {
    return this.backoffMs;
  }

  // Counting

  async refreshCounts(): Promise<void> {
    this.reporter().dataVersion.update((v) => v + 1);
    const { pending, errors, oldestUnsentAt } = await this.store.outboxCounts();
    this.pendingState.set(pending);
    this.errorState.set(errors);
    this.oldestState.set(oldestUnsentAt);
  }

  // Queueing

  /** Adds a row of the kind with the caller's payload ("ebtal", "jabejaei", "audit"). */
  async enqueueEvent(kind: OutboxKind, clientUuid: string, payload: Payload): Promise<number> {
    const id = await this.store.enqueueOutbox(newOutboxRow(kind, clientUuid, payload));
    this.queued();
    return id;
  }

  /**
   * Stores a money document together with its row in one transaction and answers its local id.
   * A document already stored (it has an id) gets only its row.
   */
  async enqueueHazine(hazine: Hazine): Promise<number> {
    const row = newOutboxRow('hazine', hazine.clientUuid, toHazinePayload(hazine));
    let id: number;
    if (hazine.id !== undefined && hazine.id !== null) {
      await this.store.enqueueOutbox(row);
      id = hazine.id;
    } else {
      id = await this.store.saveHazineWithOutbox(hazine, row);
    }
    this.queued();
    return id;
  }

  /**
   * Queues the shift's latest state: an unsent "shift" row of the same shift takes the payload
   * and goes back to pending (its attempts stay); otherwise a new row is added.
   */
  async enqueueShift(shiftClientUuid: string, payload: Payload): Promise<void> {
    await this.store.queueShiftOutbox(newOutboxRow('shift', shiftClientUuid, payload));
    this.queued();
  }

  /** Stores a marketer order with its row in one transaction; answers the order's local id. */
  async enqueuePishFaktor(order: PishFaktor): Promise<number> {
    const id = await this.store.savePishFaktorWithOutbox(order, newOutboxRow('pishFaktor', order.clientUuid, toPishFaktorPayload(order)));
    this.queued();
    return id;
  }

  /** Numbers and stores an exit slip with its row; the store's refusals reach the caller. */
  async createGhabz(slip: Ghabz, deviceCode: string): Promise<Ghabz> {
    const numbered = await this.store.createGhabzSlip(slip, deviceCode, (n) =>
      newOutboxRow('ghabz', n.clientUuid, toGhabzPayload(n)),
    );
    this.queued();
    return numbered;
  }

  async enqueueCustomer(customer: Customer): Promise<number> {
    return this.enqueueEvent('customer', customer.clientUuid, toCustomerPayload(customer));
  }

  /**
   * A row is stored, so its document is saved whatever happens next: the recount and the push
   * run in the background, and a failure of either is logged, never handed to the caller, who
   * would otherwise report the document unsaved and have it recorded a second time.
   */
  private queued(): void {
    this.refreshCounts().catch((e) => console.error('[sync] recounting the outbox failed', e));
    // A push under way may have read its batch before this row was stored: another follows it
    // at once, rather than the row waiting for the next round.
    if (this.lock.syncing()) this.pushAgain = true;
    this.pushOutbox().catch((e) => console.error('[sync] pushing after queueing failed', e));
  }

  // Parties made on the device

  readonly normalizeMobile = normalizeMobile;

  private partyTurn: Promise<unknown> = Promise.resolve();

  /**
   * The party for a name and mobile typed on the device: a known party with the same mobile
   * when there is one, else a new local party queued for the server. One call at a time, so
   * two quick calls with one mobile make one party.
   */
  createLocalCustomer(typed: { name: string; mobile?: string | null }): Promise<Customer> {
    const turn = this.partyTurn.then(() => this.findOrMakeParty(typed));
    this.partyTurn = turn.catch(() => undefined);
    return turn;
  }

  private async findOrMakeParty({ name, mobile }: { name: string; mobile?: string | null }): Promise<Customer> {
    const m = normalizeMobile(mobile);
    if (m !== '') {
      const [parties, rows] = await Promise.all([this.store.allCustomer(), this.store.unsentOutbox()]);
      const waiting = rows.filter((row) => row.kind === 'customer' && row.status === 'pending');
      const queued = new Set(waiting.map((row) => row.clientUuid));
      const known = parties.find(
        (p) =>
          !p.deleted &&
          normalizeMobile(p.mobile) === m &&
          ((p.id !== null && p.id !== '') || !p.isLocalOnly || queued.has(p.clientUuid)),
      );
      if (known) return known;
      const row = waiting.find((r) => normalizeMobile(r.payload['mobile'] as string | undefined) === m);
      if (row) {
        const stored = await this.store.getCustomerByClientUuid(row.clientUuid);
        if (stored) return stored;
        const rebuilt: Customer = {
          id: null,
          clientUuid: row.clientUuid,
          code: null,
          name: typeof row.payload['name'] === 'string' ? row.payload['name'] : name.trim(),
          mobile: m,
          saghfEtebar: null,
          updatedAt: row.createdAt,
          isLocalOnly: true,
        };
        await this.store.saveLocalCustomer(rebuilt);
        return rebuilt;
      }
    }
    const party: Customer = {
      id: null,
      clientUuid: uuid7(),
      code: null,
      name: name.trim(),
      mobile: m,
      saghfEtebar: null,
      updatedAt: new Date().toISOString(),
      isLocalOnly: true,
    };
    await this.store.saveLocalCustomerWithOutbox(party, newOutboxRow('customer', party.clientUuid, toCustomerPayload(party)));
    this.queued();
    return party;
  }

  // The lock

  /** Runs the task alone under the sync lock (see `SyncLock.exclusive`). */
  exclusive<T>(task: () => Promise<T> | T): Promise<T> {
    return this.lock.exclusive(task);
  }

  // Pushing

  /** A push now with the retry series started again; while the lock is held, right after it. */
  async pushNow(): Promise<void> {
    this.backoffMs = FIRST_RETRY_MS;
    this.cancelRetry();
    if (this.lock.syncing()) {
      this.pushAgain = true;
      return;
    }
    await this.pushOutbox();
  }

  /** One batch. Never fails; does nothing while the device is not activated or the lock is held. */
  async pushOutbox(): Promise<void> {
    if (!this.session.isActivated() || !this.lock.tryAcquire()) return;
    const mark = this.reporter().runMark();
    try {
      const outcome = await pushBatch({
        store: this.store,
        api: this.api,
        deviceToken: () => this.session.deviceToken(),
        nowMs: () => this.platform.now(),
      });
      if (outcome.kind === 'empty') {
        await this.refreshCounts();
      } else if (outcome.kind === 'answered') {
        const reporter = this.reporter();
        this.backoffMs = FIRST_RETRY_MS;
        await reporter.recordSynced(outcome.token, mark);
        await this.refreshCounts();
        if (outcome.ghabzSent) {
          reporter.pullEntity('havaleBaz', outcome.token).catch(() => undefined);
        }
        if (this.pendingState() > 0) {
          if (outcome.answeredPending) this.pushAgain = true;
          else this.armRetry();
        }
      }
    } catch (failure) {
      // A token change while the answer was applied is not a failure of this device.
      if ((failure as Error | null)?.name !== 'ActivationChanged') {
        try {
          this.reporter().handleSyncError(failure, PUSH_LABEL);
        } catch (e) {
          console.error('[sync] reporting a failed push failed', e);
        }
        this.armRetry();
      }
    } finally {
      this.lock.release();
    }
  }

  private armRetry(): void {
    this.cancelRetry();
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      void this.pushOutbox();
    }, this.backoffMs);
    this.backoffMs = Math.min(this.backoffMs * 2, LONGEST_RETRY_MS);
  }

  private cancelRetry(): void {
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  /** Stops the retry timer; the engine calls it when it shuts down. */
  stop(): void {
    this.cancelRetry();
    this.pushAgain = false;
  }

  // Maintenance of rejected rows

  /** Sends a rejected row with the next batch; its attempts and message stay. */
  async retryItem(id: number): Promise<void> {
    const row = await this.store.getOutbox(id);
    if (row?.status === 'error') await this.store.updateOutbox(id, { status: 'pending' });
    await this.pushOutbox();
  }

  async retryAllErrors(): Promise<void> {
    for (const row of await this.store.errorOutbox()) await this.store.updateOutbox(row.id!, { status: 'pending' });
    await this.pushOutbox();
  }

  /**
   * Removes a rejected row with a manager's approval; its document becomes "dropped". The
   * conditions are checked before asking and again under the lock, since a push may have
   * answered the row while the dialog was open.
   */
  async deleteOutboxItem(id: number): Promise<RemovalAnswer> {
    const check =
      (stateChanged: string): RemovalCheck =>
      (row, unsent) => {
        if (!row || row.status !== 'error') return stateChanged;
        return removalRefusal(row, unsent);
      };
    const asked = await this.store.getOutbox(id);
    const refusal = check(ONLY_ERROR_ROWS_REMOVABLE)(asked, asked ? await this.store.unsentOutbox() : []);
    if (!asked || refusal) return { ok: false, message: refusal };

    const approver = await this.access.requireApproval(REMOVE_ROW_APPROVAL_REASON);
    if (!approver) return { ok: false, message: null };

    const result = await this.exclusive(async (): Promise<RemovalAnswer> => {
      const again = await this.store.removeOutboxDropped(id, check(ROW_STATE_CHANGED));
      return { ok: again === null, message: again };
    });
    if (result.ok) {
      await this.audit
        .log('outbox_hazf', asked.kind, asked.clientUuid, { kind: asked.kind, message: asked.message, attempts: asked.attempts }, null, approver.id)
        .catch((e) => console.error('[sync] writing the removal to the audit log failed', e));
      await this.refreshCounts();
    }
    return result;
  }
}
