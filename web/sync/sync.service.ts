import { DestroyRef, Injectable, inject } from '@angular/core';

import { POS_STORE } from '../store';
import { DeviceApiService, PullEntity } from './device-api.service';
import { DeviceSessionService } from './device-session.service';
import { OutboxService } from './outbox.service';
import { PullProgress, ReferencePull } from './reference-pull';
import { SYNC_PLATFORM } from './sync-platform';
import { SyncState } from './sync-state';

/** The engine's round: a pull and a push every two minutes. */
export const SYNC_INTERVAL_MS = 120_000;

/** What the engine's triggers ask of the outbox push. */
export interface OutboxPushHalf {
  /** Recounts the outbox rows. */
  refreshCounts(): Promise<void>;
  /** One push of one batch; never fails. */
  pushOutbox(): Promise<void>;
  /** A push now, starting the back-off series again. */
  pushNow(): Promise<void>;
}

/**
 * The sync engine: keeps the local copy of the server's reference data current and sends what
 * the register recorded. The pull lives in `ReferencePull`, the push behind `OutboxPushHalf`;
 * this service owns their shared state, the start-up and the triggers.
 */
@Injectable({ providedIn: 'root' })
export class SyncService {
  private readonly platform = inject(SYNC_PLATFORM);
  private readonly state = new SyncState(inject(POS_STORE), this.platform);
  private readonly reference = new ReferencePull({
    api: inject(DeviceApiService),
    store: inject(POS_STORE),
    session: inject(DeviceSessionService),
    state: this.state,
    platform: this.platform,
  });
  private readonly outbox = inject(OutboxService);
  private readonly push: OutboxPushHalf = this.outbox;
  private stopTriggers: (() => void) | null = null;

  readonly online = this.state.online.asReadonly();
  readonly lastError = this.state.lastError.asReadonly();
  readonly lastSyncAt = this.state.lastSyncAt.asReadonly();
  readonly dataVersion = this.state.dataVersion.asReadonly();
  readonly pullNotices = this.state.pullNotices;

  // The outbox half: counts, the lock and the queueing operations.
  readonly pendingCount = this.outbox.pendingCount;
  readonly errorCount = this.outbox.errorCount;
  readonly oldestPendingAt = this.outbox.oldestPendingAt;
  readonly syncing = this.outbox.syncing;
  readonly exclusive = this.outbox.exclusive.bind(this.outbox);
  readonly enqueueEvent = this.outbox.enqueueEvent.bind(this.outbox);
  readonly enqueueHazine = this.outbox.enqueueHazine.bind(this.outbox);
  readonly enqueueShift = this.outbox.enqueueShift.bind(this.outbox);
  readonly enqueuePishFaktor = this.outbox.enqueuePishFaktor.bind(this.outbox);
  readonly enqueueCustomer = this.outbox.enqueueCustomer.bind(this.outbox);
  readonly createGhabz = this.outbox.createGhabz.bind(this.outbox);
  readonly createLocalCustomer = this.outbox.createLocalCustomer.bind(this.outbox);
  readonly normalizeMobile = this.outbox.normalizeMobile;
  readonly retryItem = this.outbox.retryItem.bind(this.outbox);
  readonly retryAllErrors = this.outbox.retryAllErrors.bind(this.outbox);
  readonly deleteOutboxItem = this.outbox.deleteOutboxItem.bind(this.outbox);

  constructor() {
    this.outbox.connect({
      dataVersion: this.state.dataVersion,
      handleSyncError: (failure, label) => this.state.handleSyncError(failure, label),
      runMark: () => this.state.runMark(),
      recordSynced: (token, mark) => this.state.recordSynced(token, mark),
      pullEntity: (entity, token) => this.pullEntity(entity, token),
    });
    inject(DestroyRef).onDestroy(() => {
      this.stopTriggers?.();
      this.outbox.stop();
    });
  }

  /**
   * Called once at start-up, after the device and operator sessions are loaded: installs the
   * triggers and the timer, restores `lastSyncAt`, recounts and pushes the outbox, and pulls
   * when there is a network. Nothing of it is awaited.
   */
  start(): void {
    if (this.stopTriggers) return;
    const unwatch = this.platform.watch({
      online: () => {
        this.state.networkBack();
        void this.pushNow();
        void this.pullAll();
      },
      offline: () => this.state.networkLost(),
      visible: () => void this.pushNow(),
    });
    // A round skips the pull while the last one is still running (the push skips itself under
    // the lock), so a slow server never gathers runs.
    const timer = setInterval(() => {
      if (!this.reference.busy) void this.pullAll();
      void this.pushOutbox();
    }, SYNC_INTERVAL_MS);
    this.stopTriggers = () => {
      unwatch();
      clearInterval(timer);
    };
    this.state.restoreLastSyncAt().catch((e) => console.error('[sync] reading the last sync time failed', e));
    this.state.restoreUnreadable().catch((e) => console.error('[sync] reading the unreadable records failed', e));
    void this.refreshCounts();
    void this.pushOutbox();
    if (this.platform.isOnline()) void this.pullAll();
  }

  /** One pull run; the progress callback hears of each entity before it is pulled. Never fails. */
  pullAll(onProgress?: (progress: PullProgress) => void): Promise<void> {
    return this.reference.pullAll(onProgress);
  }

  /** Forgets every pull mark and pulls everything again; a run under way cannot undo it. Never fails. */
  forceFullPull(onProgress?: (progress: PullProgress) => void): Promise<void> {
    return this.reference.forceFullPull(onProgress);
  }

  /** The paged pull of one entity under the token; fails with `ActivationChanged` or the HTTP failure. */
  pullEntity(entity: PullEntity, token: string): Promise<void> {
    return this.reference.pullEntity(entity, token);
  }

  /** Records a failed pull or push under its label. */
  handleSyncError(failure: unknown, label: string): void {
    this.state.handleSyncError(failure, label);
  }

  refreshCounts(): Promise<void> {
    return this.push.refreshCounts();
  }

  pushOutbox(): Promise<void> {
    return this.push.pushOutbox();
  }

  pushNow(): Promise<void> {
    return this.push.pushNow();
  }
}
