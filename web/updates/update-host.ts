import { InjectionToken } from '@angular/core';

import { type Invoke, invoke, isAndroidShell, isDesktopShell } from '../host-bridge/host-bridge';

/** What the update service needs of the page's surroundings; tests put a fake shell here. */
export interface UpdateHost {
  /** Inside the desktop shell (Android packaging included). */
  readonly isDesktop: boolean;
  /** In the Android packaging of the shell. */
  readonly isAndroid: boolean;
  readonly invoke: Invoke;
  /** The page's ordinary fetch (inside the shell, carried by the host's HTTP facility). */
  fetch(url: string, init: RequestInit): Promise<Response>;
}

export const UPDATE_HOST = new InjectionToken<UpdateHost>('UPDATE_HOST', {
  providedIn: 'root',
  factory: () => ({
    isDesktop: isDesktopShell,
    isAndroid: isAndroidShell,
    invoke,
    // Looked up at each call: the fetch bridge replaces the page's fetch after start-up.
    fetch: (url, init) => globalThis.fetch(url, init),
  }),
});
