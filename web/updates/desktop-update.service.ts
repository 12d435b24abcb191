import { DOCUMENT, Injectable, inject, signal } from '@angular/core';

import { Channel } from '../host-bridge/host-bridge';
import { DOWNLOAD_BASE } from './installers';
import { isNewerVersion } from './is-newer-version';
import { checkFailureText, installFailureText } from './update-failure';
import { UPDATE_HOST } from './update-host';

export { INSTALL_FAILED } from './update-failure';

/** The manifest on the update server; the shell's updater reads the same address. */
export const UPDATE_MANIFEST_URL = `${DOWNLOAD_BASE}latest.json`;

export const FIRST_CHECK_MS = 20_000;
export const ANDROID_FIRST_CHECK_MS = 3_000;
export const CHECK_EVERY_MS = 6 * 60 * 60 * 1000;
/** On Android a page that becomes visible checks again once this much has passed since the last check began. */
export const ANDROID_VISIBLE_RECHECK_MS = 30 * 60 * 1000;

/** What the shell's updater gives for a newer version. */
export interface UpdateHandle {
  rid: number;
  version: string;
}

interface AndroidEntry {
  version?: unknown;
  url?: unknown;
}

/**
 * Looks for a newer version of the program and installs it on request. Inside the desktop shell
 * the shell's updater checks, downloads, verifies and installs; in the Android packaging the
 * manifest is read here and the package handed to the system. Outside the shell it stays idle.
 * An offered version stays offered for the life of the page.
 */
@Injectable({ providedIn: 'root' })
export class DesktopUpdateService {
  private readonly host = inject(UPDATE_HOST);
  private readonly document = inject(DOCUMENT);

  readonly available = signal<string | null>(null);
  readonly installing = signal(false);
  readonly error = signal<string | null>(null);
  readonly checkError = signal<string | null>(null);
  readonly serverVersion = signal<string | null>(null);
  readonly isAndroid = this.host.isAndroid;

  private update: UpdateHandle | null = null;
  private androidUrl: string | null = null;
  private lastCheck = 0;

  /** Sets up the checks: once soon after start, then every six hours, and on Android when the page comes back into view. */
  start(): void {
    if (!this.host.isDesktop) return;
    // The timers and the listener live as long as the page; a manual check does not move them.
    setTimeout(() => void this.checkNow(), this.isAndroid ? ANDROID_FIRST_CHECK_MS : FIRST_CHECK_MS);
    setInterval(() => void this.checkNow(), CHECK_EVERY_MS);
    if (this.isAndroid) {
      this.document.addEventListener('visibilitychange', () => {
        if (this.document.visibilityState === 'visible' && Date.now() - this.lastCheck > ANDROID_VISIBLE_RECHECK_MS) {
          void this.checkNow();
        }
      });
    }
  }

  /** Checks once; never fails, a failure lands in checkError and leaves what is offered. */
  async checkNow(): Promise<void> {
    if (!this.host.isDesktop || this.installing()) return;
    this.lastCheck = Date.now();
    this.checkError.set(null);
    try {
      if (this.isAndroid) {
        await this.checkAndroid();
        return;
      }
      const handle = await this.host.invoke<UpdateHandle | null>('plugin:updater|check', {});
      if (handle) {
        this.update = handle;
        this.available.set(handle.version);
      }
    } catch (error) {
      console.warn('[desktop-update] check failed', error);
      this.checkError.set(checkFailureText(error));
    }
  }

  /** Android: reads the manifest's android entry and offers it when it is newer than the running program. */
  async checkAndroid(): Promise<void> {
    const response = await this.host.fetch(UPDATE_MANIFEST_URL, { method: 'GET', cache: 'no-store' });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const manifest = (await response.json()) as { android?: AndroidEntry | null } | null;
    const android = manifest?.android ?? null;
    const version = typeof android?.version === 'string' ? android.version : null;
    this.serverVersion.set(version);
    if (!android) return;
    if (version === null) throw new Error('the manifest names no Android version');
    const running = await this.host.invoke<string>('plugin:app|version', {});
    if (isNewerVersion(version, running)) {
      this.androidUrl = typeof android.url === 'string' ? android.url : null;
      this.available.set(version);
    }
  }

  /**
   * Desktop: downloads and installs the offered version, then restarts the program; a failure lands
   * in error and the offer stays. Android: hands the package's address to the system; a failure
   * there reaches the caller.
   */
  async install(): Promise<void> {
    if (this.installing()) return;
    if (this.isAndroid) {
      if (this.androidUrl) await this.host.invoke('plugin:opener|open_url', { url: this.androidUrl });
      return;
    }
    const update = this.update;
    if (!update) return;
    this.installing.set(true);
    this.error.set(null);
    // Progress messages are not shown; the channel only has to exist for the updater.
    const progress = new Channel();
    let installed = false;
    try {
      await this.host.invoke('plugin:updater|download_and_install', { onEvent: progress, rid: update.rid });
      installed = true;
      // installing stays set: the program goes down from here.
      await this.host.invoke('plugin:process|restart', {});
    } catch (error) {
      console.warn('[desktop-update] install failed', error);
      this.error.set(installFailureText(error, installed));
      this.installing.set(false);
    } finally {
      progress.close();
    }
  }
}
