import { DOCUMENT } from '@angular/common';
import { InjectionToken, inject } from '@angular/core';

import { POS_STORE } from '../store';
import { DeviceSessionService, SyncService } from '../sync';
import { DesktopUpdateService, OperatorSessionService } from './neighbours';
import { showStoreUpgrade } from './store-upgrade-notice';
import { ThemeService } from '../ui/theme/theme-service';

/** The browser's persistent-storage request, where the browser offers one. */
export type PersistRequest = (() => Promise<unknown>) | null;

export const PERSIST_STORAGE = new InjectionToken<PersistRequest>('PERSIST_STORAGE', {
  providedIn: 'root',
  factory: () => {
    const storage = globalThis.navigator?.storage;
    return typeof storage?.persist === 'function' ? () => storage.persist() : null;
  },
});

/**
 * Runs before the first screen: opens the database, loads the device and operator sessions (in this
 * order, each waiting for the previous), starts the sync engine and the update check in the
 * background, and asks for persistent storage. Rejects with the first failing step's error. While
 * the database is upgraded to this release, the splash says so.
 */
export function startUp(): Promise<void> {
  inject(ThemeService);
  const store = inject(POS_STORE);
  const session = inject(DeviceSessionService);
  const operatorSession = inject(OperatorSessionService);
  const sync = inject(SyncService);
  const updates = inject(DesktopUpdateService);
  const persist = inject(PERSIST_STORAGE);
  const doc = inject(DOCUMENT);
  return (async () => {
    let upgradeEnded = () => {};
    try {
      await store.init(() => (upgradeEnded = showStoreUpgrade(doc)));
    } finally {
      upgradeEnded();
    }
    await session.load();
    await operatorSession.init();
    sync.start();
    updates.start();
    if (persist) {
      try {
        await persist();
      } catch {
        // Without persistent storage the browser may evict data under pressure; the register works on.
      }
    }
  })();
}
