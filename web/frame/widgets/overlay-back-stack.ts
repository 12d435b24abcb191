import { Injectable, InjectionToken, inject } from '@angular/core';

/** The window's history and its popstate event, as far as the overlay back stack uses them. */
export interface OverlayHistoryHost {
  readonly history: Pick<History, 'state' | 'pushState' | 'replaceState' | 'back'>;
  addEventListener(type: 'popstate', listener: () => void): void;
}

export const OVERLAY_HISTORY_HOST = new InjectionToken<OverlayHistoryHost | null>('OVERLAY_HISTORY_HOST', {
  providedIn: 'root',
  factory: () => (typeof window !== 'undefined' && window.history ? window : null),
});

export interface OverlayReleaseOptions {
  /** Leave the overlay's history entry in place (without its overlay mark) instead of stepping back. */
  readonly keepEntry?: boolean;
}

export type OverlayRelease = (options?: OverlayReleaseOptions) => void;

interface OverlayEntry {
  readonly id: number;
  readonly close: () => void;
  pushed: boolean;
}

type HistoryState = Record<string, unknown> | null;

/**
 * Ties full-screen overlays to the browser history, so the device's Back closes the topmost overlay
 * instead of leaving the page. Each overlay gets a history entry on the same URL marked with its id;
 * the rest of the state (the router's) is kept, so the router ignores these entries.
 */
@Injectable({ providedIn: 'root' })
export class OverlayBackStack {
  private readonly host: OverlayHistoryHost | null = inject(OVERLAY_HISTORY_HOST);
  private readonly overlays: OverlayEntry[] = [];
  private deferred: OverlayEntry[] = [];
  /** Steps back this stack took itself; their popstate events are not the user's Back. */
  private pendingBacks = 0;
  private nextId = 1;
  private listening = false;

  register(close: () => void): OverlayRelease {
    if (!this.listening && this.host) {
      this.listening = true;
      this.host.addEventListener('popstate', () => this.onPopState());
    }
    const entry: OverlayEntry = { id: this.nextId++, close, pushed: false };
    this.overlays.push(entry);
    if (this.pendingBacks > 0) this.deferred.push(entry);
    else this.pushEntry(entry);
    return (options) => this.release(entry, options);
  }

  private pushEntry(entry: OverlayEntry): void {
    if (!this.host) return;
    const state = this.host.history.state as HistoryState;
    this.host.history.pushState({ ...state, posOverlay: entry.id }, '');
    entry.pushed = true;
  }

  private currentOverlayId(): number {
    const mark = (this.host?.history.state as HistoryState)?.['posOverlay'];
    return typeof mark === 'number' ? mark : 0;
  }

  private onPopState(): void {
    if (this.pendingBacks > 0) {
      this.pendingBacks--;
      if (this.pendingBacks === 0) {
        const waiting = this.deferred;
        this.deferred = [];
        for (const entry of waiting) if (this.overlays.includes(entry)) this.pushEntry(entry);
      }
      return;
    }
    const current = this.currentOverlayId();
    while (this.overlays.length > 0 && this.overlays[this.overlays.length - 1].id > current) {
      const top = this.overlays.pop()!;
      try {
        top.close();
      } catch (err) {
        // One overlay's failing close must not leave the ones below it open over the page.
        console.error('[overlay] closing an overlay on Back failed', err);
      }
    }
  }

  private release(entry: OverlayEntry, options?: OverlayReleaseOptions): void {
    const at = this.overlays.indexOf(entry);
    if (at < 0) return;
    this.overlays.splice(at, 1);
    this.deferred = this.deferred.filter((e) => e !== entry);
    if (!this.host || this.currentOverlayId() !== entry.id) return;
    if (options?.keepEntry) {
      const { posOverlay: _mark, ...rest } = this.host.history.state as Record<string, unknown>;
      this.host.history.replaceState(rest, '');
      return;
    }
    if (entry.pushed) {
      this.pendingBacks++;
      this.host.history.back();
    }
  }
}
