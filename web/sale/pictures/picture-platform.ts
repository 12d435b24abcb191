import { InjectionToken } from '@angular/core';

import { isDesktopShell } from '../../host-bridge/host-bridge';

/** What the pictures need of the page. */
export interface PicturePlatform {
  /**
   * True inside the desktop host, whose content policy shows only own, data: and blob: images:
   * a picture on another server is fetched (the page's fetch goes through the host there) and
   * shown from a blob: URL.
   */
  readonly viaHost: boolean;
  fetch(url: string, init: RequestInit): Promise<Response>;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const PICTURE_PLATFORM = new InjectionToken<PicturePlatform>('PICTURE_PLATFORM', {
  providedIn: 'root',
  factory: () => ({
    viaHost: isDesktopShell,
    // Looked up at each call: the host's fetch bridge replaces the page's fetch at start-up.
    fetch: (url, init) => globalThis.fetch(url, init),
    createObjectURL: (blob) => URL.createObjectURL(blob),
    revokeObjectURL: (url) => URL.revokeObjectURL(url),
    setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
    clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  }),
});
