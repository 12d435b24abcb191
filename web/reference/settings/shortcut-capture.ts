import { signal } from '@angular/core';

import { shortcutActions, typingKeyRefused, type RebindAnswer, type ShortcutAction } from '../../sale/shortcuts';
import { SETTING_NOT_SAVED } from './stored-setting';

/** Keys that only change the next key; a binding to them alone could never be pressed as "+" or "*". */
const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock']);

export interface ShortcutCaptureDeps {
  rebind(action: ShortcutAction, key: string): Promise<RebindAnswer>;
  resetDefaults(): Promise<void>;
}

const labelOf = (action: ShortcutAction) => shortcutActions.find((a) => a.id === action)?.label ?? action;

const keyName = (key: string) => (key === ' ' ? 'Space' : key);

export function shortcutClashText(key: string, action: ShortcutAction): string {
  return `کلید «${key}» قبلاً برای «${labelOf(action)}» تنظیم شده است.`;
}

export function typingKeyText(key: string, action: ShortcutAction): string {
  return `کلید «${keyName(key)}» هنگام تایپ لازم است؛ برای «${labelOf(action)}» کلید دیگری مانند F1 تا F12 انتخاب کنید.`;
}

/**
 * Rebinding a sale shortcut: after "تغییر" the next key press anywhere is the new key. The page
 * hands every key press to `keydown` in the capture phase, so the sale screen's own handlers never
 * see the key that is being bound.
 */
export class ShortcutCapture {
  readonly capturing = signal<ShortcutAction | null>(null);
  readonly error = signal<string | null>(null);

  constructor(private readonly deps: ShortcutCaptureDeps) {}

  start(action: ShortcutAction): void {
    this.error.set(null);
    this.capturing.set(action);
  }

  /** Takes the key while capturing; any other time the key goes on untouched. */
  async keydown(event: KeyboardEvent): Promise<void> {
    const action = this.capturing();
    if (action === null) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    // A modifier alone waits for the key it modifies: Shift comes before "+" on most keyboards.
    if (MODIFIER_KEYS.has(event.key)) return;
    this.capturing.set(null);
    if (typingKeyRefused(action, event.key)) {
      this.error.set(typingKeyText(event.key, action));
      return;
    }
    let answer: RebindAnswer;
    try {
      answer = await this.deps.rebind(action, event.key);
    } catch (error) {
      // The keys stay as they were stored; the page says the change did not take.
      console.error('[settings] a shortcut was not stored', error);
      this.error.set(SETTING_NOT_SAVED);
      return;
    }
    this.error.set(answer.ok ? null : shortcutClashText(event.key, answer.conflict));
  }

  async reset(): Promise<void> {
    this.capturing.set(null);
    this.error.set(null);
    try {
      await this.deps.resetDefaults();
    } catch (error) {
      console.error('[settings] the default shortcuts were not stored', error);
      this.error.set(SETTING_NOT_SAVED);
    }
  }
}
