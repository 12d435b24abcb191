import { Injectable, computed, inject } from '@angular/core';

import { DeviceApiService, DeviceSessionService, SyncService } from '../../sync';

/** The error of a save tried while the server cannot be reached. */
export const TANZIMAT_OFFLINE = 'OFFLINE';

const NOTHING_HIDDEN: Readonly<Record<string, boolean>> = Object.freeze({});

/**
 * The sale screen's display settings: a map of elements the device hides, kept on the server and
 * in the device record. Only an explicit false hides; a missing key is shown.
 */
@Injectable({ providedIn: 'root' })
export class TanzimatService {
  private readonly session = inject(DeviceSessionService);
  private readonly api = inject(DeviceApiService);

  readonly online = inject(SyncService).online;
  readonly current = computed<Readonly<Record<string, boolean>>>(() => this.session.dastgah()?.tanzimat ?? NOTHING_HIDDEN);

  show(key: string): boolean {
    return this.current()[key] !== false;
  }

  /** Sends the map and keeps what the server answers (the sent map when it answers none). */
  async save(map: Record<string, boolean>): Promise<void> {
    if (!this.online()) throw new Error(TANZIMAT_OFFLINE);
    const answer = await this.api.putTanzimat(map);
    await this.session.applyTanzimat(answer?.tanzimat ?? map);
  }
}
