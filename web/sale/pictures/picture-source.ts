import { Injectable, inject } from '@angular/core';

import { PICTURE_PLATFORM, type PicturePlatform } from './picture-platform';

/** A picture that takes longer than this to arrive shows the placeholder. */
export const PICTURE_TIME_LIMIT_MS = 30_000;

/** One showing of a picture: where to load it from (null: show the placeholder), and its end. */
export interface PictureLease {
  readonly url: Promise<string | null>;
  release(): void;
}

interface Fetched {
  url: Promise<string | null>;
  readonly abort: AbortController;
  users: number;
  objectUrl: string | null;
}

const fetchedHere = /^https?:\/\//i;

/**
 * Picture addresses as the page can show them. In a plain browser an address is used as it is.
 * Inside the desktop host a picture on a server is fetched once per address, however many tiles
 * show it, and its blob: URL is released when the last of them goes away.
 */
@Injectable({ providedIn: 'root' })
export class PictureSource {
  private readonly platform: PicturePlatform = inject(PICTURE_PLATFORM);
  private readonly fetched = new Map<string, Fetched>();

  acquire(address: string | null | undefined): PictureLease {
    const trimmed = (address ?? '').trim();
    if (trimmed === '') return { url: Promise.resolve(null), release: () => {} };
    if (!this.platform.viaHost || !fetchedHere.test(trimmed)) return { url: Promise.resolve(trimmed), release: () => {} };
    const entry = this.fetched.get(trimmed) ?? this.start(trimmed);
    entry.users++;
    let released = false;
    return {
      url: entry.url,
      release: () => {
        if (released) return;
        released = true;
        if (--entry.users === 0) this.drop(trimmed, entry);
      },
    };
  }

  private start(address: string): Fetched {
    const entry: Fetched = { url: Promise.resolve(null), abort: new AbortController(), users: 0, objectUrl: null };
    this.fetched.set(address, entry);
    entry.url = this.load(address, entry);
    return entry;
  }

  private async load(address: string, entry: Fetched): Promise<string | null> {
    const { signal } = entry.abort;
    const timer = this.platform.setTimeout(() => entry.abort.abort(), PICTURE_TIME_LIMIT_MS);
    try {
      const response = await this.platform.fetch(address, { signal });
      if (!response.ok) throw new Error(`status ${response.status}`);
      const blob = await response.blob();
      // Every tile that showed it may have gone while it arrived.
      if (this.fetched.get(address) !== entry) return null;
      entry.objectUrl = this.platform.createObjectURL(blob);
      return entry.objectUrl;
    } catch (err) {
      if (this.fetched.get(address) === entry) console.warn('[pictures] a picture could not be loaded', address, err);
      return null;
    } finally {
      this.platform.clearTimeout(timer);
    }
  }

  private drop(address: string, entry: Fetched): void {
    if (this.fetched.get(address) === entry) this.fetched.delete(address);
    entry.abort.abort();
    if (entry.objectUrl !== null) this.platform.revokeObjectURL(entry.objectUrl);
  }
}
