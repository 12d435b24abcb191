import { InjectionToken } from '@angular/core';

/** What the sync engine hears from the platform. */
export interface NetworkWatchers {
  /** The network is back (the "online" event, or a connection change while the flag is up). */
  online(): void;
  /** The network is gone (the "offline" event, or a connection change while the flag is down). */
  offline(): void;
  /** The page became visible. */
  visible(): void;
}

/** The browser facilities the sync engine uses, behind one token so tests can swap them. */
export interface SyncPlatform {
  /** The platform's network flag; true when the platform cannot tell. */
  isOnline(): boolean;
  /** The clock in epoch milliseconds. */
  now(): number;
  /** Installs the watchers; the answer removes them again. */
  watch(watchers: NetworkWatchers): () => void;
}

interface ConnectionLike {
  addEventListener(type: 'change', listener: () => void): void;
  removeEventListener(type: 'change', listener: () => void): void;
}

function browserPlatform(): SyncPlatform {
  const isOnline = () => globalThis.navigator?.onLine ?? true;
  return {
    isOnline,
    now: () => Date.now(),
    watch(watchers) {
      const win = globalThis.window;
      const doc = globalThis.document;
      const connection = (globalThis.navigator as { connection?: ConnectionLike } | undefined)?.connection;
      const online = () => watchers.online();
      const offline = () => watchers.offline();
      const changed = () => (isOnline() ? watchers.online() : watchers.offline());
      const visibility = () => {
        if (doc?.visibilityState === 'visible') watchers.visible();
      };
      win?.addEventListener('online', online);
      win?.addEventListener('offline', offline);
      connection?.addEventListener?.('change', changed);
      doc?.addEventListener('visibilitychange', visibility);
      return () => {
        win?.removeEventListener('online', online);
        win?.removeEventListener('offline', offline);
        connection?.removeEventListener?.('change', changed);
        doc?.removeEventListener('visibilitychange', visibility);
      };
    },
  };
}

export const SYNC_PLATFORM = new InjectionToken<SyncPlatform>('SYNC_PLATFORM', {
  providedIn: 'root',
  factory: browserPlatform,
});
