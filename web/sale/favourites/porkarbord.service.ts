import { Injectable, inject, signal } from '@angular/core';

import { POS_STORE, type PorkarbordGroup } from '../../store';
import { type BestSeller, DeviceApiService, type PorkarbordGroupInput, SyncService } from '../../sync';

/** The error of a network operation tried while the server cannot be reached. */
export const PORKARBORD_OFFLINE = 'OFFLINE';

/** The device's favourites groups: kept on the shop's server and in the device's meta record. */
@Injectable({ providedIn: 'root' })
export class PorkarbordService {
  private readonly store = inject(POS_STORE);
  private readonly api = inject(DeviceApiService);

  readonly online = inject(SyncService).online;
  private readonly groupsState = signal<readonly PorkarbordGroup[]>([]);
  private readonly loadedState = signal(false);
  readonly groups = this.groupsState.asReadonly();
  readonly loaded = this.loadedState.asReadonly();

  async load(): Promise<readonly PorkarbordGroup[]> {
    const groups = await this.store.getPorkarbordGroups();
    this.groupsState.set(groups);
    this.loadedState.set(true);
    return groups;
  }

  /** Sends the groups in their order and keeps the server's answer, stamp included. */
  async saveAll(groups: readonly PorkarbordGroupInput[]): Promise<readonly PorkarbordGroup[]> {
    this.requireOnline();
    const answer = await this.api.putPorkarbord([...groups]);
    const saved = answer?.groups ?? [];
    await this.store.setPorkarbordGroups(saved, answer?.updatedAt ?? null);
    this.groupsState.set(saved);
    return saved;
  }

  porForosh(days = 30, limit = 40): Promise<BestSeller[]> {
    this.requireOnline();
    return this.api.getPorForosh(days, limit);
  }

  private requireOnline(): void {
    if (!this.online()) throw new Error(PORKARBORD_OFFLINE);
  }
}
