import { DOCUMENT, Injectable, inject, signal } from '@angular/core';

import { POS_STORE, type FontScale } from '../../store';

/** The font scales offered on the settings page, in percent. */
export const fontScaleOptions: readonly FontScale[] = [90, 100, 115, 130];

/**
 * The device's font scale in percent, kept in the device record. It is published as --pos-font-scale
 * (percent / 100) on the root element; the sale screen zooms its layouts by it.
 */
@Injectable({ providedIn: 'root' })
export class FontScaleService {
  private readonly store = inject(POS_STORE);
  private readonly document = inject(DOCUMENT);
  private readonly scaleState = signal(100);
  private changedBeforeLoad = false;

  readonly scale = this.scaleState.asReadonly();

  constructor() {
    this.show(100);
    void this.load();
  }

  /**
   * Sets the scale at once; the promise settles when it is saved. When saving fails the scale
   * before comes back, as the register would have it the next time, and the promise rejects.
   */
  async set(percent: number): Promise<void> {
    const before = this.scaleState();
    this.changedBeforeLoad = true;
    this.scaleState.set(percent);
    this.show(percent);
    try {
      // Not checked: callers pass a member of fontScaleOptions.
      await this.store.setMeta({ fontScale: percent as FontScale });
    } catch (error) {
      if (this.scaleState() === percent) {
        this.scaleState.set(before);
        this.show(before);
      }
      throw error;
    }
  }

  private async load(): Promise<void> {
    let stored: number | undefined;
    try {
      stored = (await this.store.getMeta()).fontScale;
    } catch (err) {
      console.warn('[font-scale] device record unreadable, keeping 100', err);
      return;
    }
    // A choice made while the record was being read is newer than what the record holds.
    if (this.changedBeforeLoad) return;
    const percent = typeof stored === 'number' ? stored : 100;
    this.scaleState.set(percent);
    this.show(percent);
  }

  private show(percent: number): void {
    this.document.documentElement.style.setProperty('--pos-font-scale', String(percent / 100));
  }
}
