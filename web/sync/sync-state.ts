import { computed, signal } from '@angular/core';

import { nextUnreadable, readUnreadableRecords, type PosStore, type UnreadableUpdate } from '../store';
import { isOfflineFailure } from './device-api-failure';
import { PULL_ENTITIES, type PullEntity } from './device-api.service';
import { skippedRecordsNotice, unreadableRecordsNotice } from './pull-notices';
import { ActivationChanged, failureText } from './sync-failure';
import type { SyncPlatform } from './sync-platform';

/**
 * The state that both halves of the sync engine, the reference pull and the outbox push, report
 * into, and the one way a failed run is recorded.
 */
export class SyncState {
  /** Whether the server answered at the last attempt; starts as the platform's network flag. */
  readonly online = signal(true);
  /** The label and message of the last failed run that reached the server. */
  readonly lastError = signal<string | null>(null);
  /** The end of the last successful pull or push. */
  readonly lastSyncAt = signal<string | null>(null);
  /** Raised whenever local data from the server may have changed; pages refresh on it. */
  readonly dataVersion = signal(0);
  /** Records of each entity left aside since its last full pull for want of their key. */
  private readonly skipped = signal<Readonly<Partial<Record<PullEntity, number>>>>({});
  /** The records of each entity the register cannot read, by key to label, as stored with the pull marks. */
  private readonly unreadable = signal<Readonly<Record<string, Record<string, string>>>>({});
  /** Why the company logo the server names was refused, or null. */
  readonly logoNotice = signal<string | null>(null);
  /** What the pull had to leave aside, in Persian, for the sync page. */
  readonly pullNotices = computed<readonly string[]>(() => {
    const skipped = this.skipped();
    const unreadable = this.unreadable();
    const notices = PULL_ENTITIES.flatMap((entity) => {
      const count = skipped[entity] ?? 0;
      const labels = Object.values(unreadable[entity] ?? {});
      return [
        ...(count > 0 ? [skippedRecordsNotice(entity, count)] : []),
        ...(labels.length > 0 ? [unreadableRecordsNotice(entity, labels)] : []),
      ];
    });
    const logo = this.logoNotice();
    return logo ? [...notices, logo] : notices;
  });

  /** "offline" events heard so far; a run notes the count when it starts. */
  private networkLosses = 0;
  /** The last network event heard was "offline". */
  private networkDown = false;

  constructor(
    private readonly store: PosStore,
    private readonly platform: SyncPlatform,
  ) {
    this.online.set(platform.isOnline());
  }

  /**
   * An entity pulled to its end with `count` records left aside: a full pull gives the whole
   * count, an incremental one adds to it.
   */
  noteSkipped(entity: PullEntity, count: number, full: boolean): void {
    if (!full && count === 0) return;
    this.skipped.update((skipped) => ({ ...skipped, [entity]: (full ? 0 : (skipped[entity] ?? 0)) + count }));
  }

  /** An entity pulled to its end: its records the register cannot read, as the store now keeps them. */
  noteUnreadable(entity: PullEntity, update: UnreadableUpdate): void {
    this.unreadable.update((all) => ({ ...all, [entity]: nextUnreadable(all[entity], update) }));
  }

  /** Takes the records named unreadable by the pulls before this page started. */
  async restoreUnreadable(): Promise<void> {
    const stored = readUnreadableRecords(await this.store.getMeta());
    // An entity pulled since the page started knows better than the stored record did.
    this.unreadable.update((seen) => ({ ...stored, ...seen }));
  }

  /** The platform's "offline" event. */
  networkLost(): void {
    this.networkLosses++;
    this.networkDown = true;
    this.online.set(false);
  }

  /** The platform's "online" event. */
  networkBack(): void {
    this.networkDown = false;
    this.online.set(true);
  }

  /** Taken when a run starts and handed to `recordSynced` when it ends. */
  runMark(): number {
    return this.networkLosses;
  }

  /** Takes the stored `lastSyncAt` unless a run has already set a newer one. */
  async restoreLastSyncAt(): Promise<void> {
    const stored = (await this.store.getMeta()).lastSyncAt ?? null;
    const current = this.lastSyncAt();
    if (stored && (current === null || stored > current)) this.lastSyncAt.set(stored);
  }

  /**
   * Records a successful run that ended now under the token: `lastSyncAt` stored and `online`
   * true, unless the network went away while the run was under way and has not come back. Its
   * answers may then all predate the loss (its writes outlast the "offline" event), and an
   * `online` set after the event would send the pages' requests into a network that is not
   * there until the next run. A run started after the loss proves the server reachable.
   * Fails with `ActivationChanged`, recording nothing, once the token was replaced.
   */
  async recordSynced(deviceToken: string, runMark: number): Promise<void> {
    const at = new Date(this.platform.now()).toISOString();
    if (!(await this.store.setMeta({ lastSyncAt: at }, { deviceToken }))) throw new ActivationChanged();
    if (!(this.networkDown && this.networkLosses !== runMark)) this.online.set(true);
    this.lastSyncAt.set(at);
  }

  /**
   * A failed run: without network only `online` goes false; otherwise the server did answer,
   * so `online` is true and `lastError` tells what went wrong.
   */
  handleSyncError(failure: unknown, label: string): void {
    if (isOfflineFailure(failure, this.platform.isOnline())) {
      this.online.set(false);
      return;
    }
    this.online.set(true);
    this.lastError.set(`${label}: ${failureText(failure)}`);
    console.error(`[sync] ${label} failed`, failure);
  }
}
