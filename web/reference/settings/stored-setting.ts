import { signal, type WritableSignal } from '@angular/core';

export const SETTING_NOT_SAVED = 'این تنظیم ذخیره نشد و مقدار قبلی آن برگشت؛ دوباره تلاش کنید.';

/** The settings page's one word on writes the store refused; the next write that goes through clears it. */
export class SettingWrites {
  readonly error = signal<string | null>(null);

  /** Runs one write and answers whether it was stored. */
  async attempt(write: () => Promise<unknown>): Promise<boolean> {
    try {
      await write();
      this.error.set(null);
      return true;
    } catch (error) {
      console.error('[settings] a setting was not stored', error);
      this.error.set(SETTING_NOT_SAVED);
      return false;
    }
  }
}

/**
 * A setting that a control shows and that is stored the moment it changes. The new value shows
 * while it is being stored; when the store refuses it, the value last stored comes back, so the
 * control never shows what the register will not have the next time, unless a later change of
 * the same setting is already on its way (its own answer decides then). `shown` hears every
 * value the setting takes, for what must follow it at once, such as the printer's paper.
 */
export class StoredSetting<T> {
  private stored: T;
  private turn = 0;

  constructor(
    readonly value: WritableSignal<T>,
    private readonly writes: SettingWrites,
    private readonly shown: (value: T) => void = () => undefined,
  ) {
    this.stored = value();
  }

  /** The value read from the device record. */
  load(value: T): void {
    this.stored = value;
    this.show(value);
  }

  async change(next: T, write: (value: T) => Promise<unknown>): Promise<boolean> {
    const turn = ++this.turn;
    this.show(next);
    const stored = await this.writes.attempt(() => write(next));
    if (stored) this.stored = next;
    else if (turn === this.turn) this.show(this.stored);
    return stored;
  }

  private show(value: T): void {
    this.value.set(value);
    this.shown(value);
  }
}
