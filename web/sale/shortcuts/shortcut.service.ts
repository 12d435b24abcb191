import { Injectable, inject, signal } from '@angular/core';

import { POS_STORE, readShortcutBindings } from '../../store';
import { defaultBindings, layBindings, type ShortcutAction, type ShortcutBindings } from './shortcut-actions';

export type RebindAnswer = { ok: true } | { ok: false; conflict: ShortcutAction };

/**
 * The device's key bindings: the defaults with the stored `shortcutBindings` laid over them. Changes
 * store the whole map. Every change waits for the stored map to be read first, and changes run one
 * after another, so a change made early never writes the defaults over what the device had stored.
 */
@Injectable({ providedIn: 'root' })
export class ShortcutService {
  private readonly store = inject(POS_STORE);
  private readonly bindingsState = signal<ShortcutBindings>(defaultBindings());
  private readonly loadedState = signal(false);
  private queue: Promise<unknown>;

  readonly bindings = this.bindingsState.asReadonly();
  readonly loaded = this.loadedState.asReadonly();

  constructor() {
    this.queue = this.load();
  }

  keyFor(action: ShortcutAction): string {
    return this.bindingsState()[action];
  }

  /** The event's `key` as the platform names it, compared with its case; modifiers are not looked at. */
  matches(event: Pick<KeyboardEvent, 'key'>, action: ShortcutAction): boolean {
    return event.key === this.keyFor(action);
  }

  /** Binds the key unless another action holds it; the answer names that action. */
  rebind(action: ShortcutAction, key: string): Promise<RebindAnswer> {
    return this.inTurn(async () => {
      const current = this.bindingsState();
      const conflict = (Object.keys(current) as ShortcutAction[]).find((other) => other !== action && current[other] === key);
      if (conflict) return { ok: false, conflict } satisfies RebindAnswer;
      await this.keep({ ...current, [action]: key });
      return { ok: true } satisfies RebindAnswer;
    });
  }

  resetDefaults(): Promise<void> {
    return this.inTurn(() => this.keep(defaultBindings()));
  }

  private async load(): Promise<void> {
    try {
      this.bindingsState.set(layBindings(readShortcutBindings(await this.store.getMeta())));
    } catch (err) {
      console.warn('[shortcuts] stored bindings unreadable, the defaults stay', err);
    } finally {
      this.loadedState.set(true);
    }
  }

  /** Stores the map, then shows it: a failed write leaves the keys as they were. */
  private async keep(bindings: ShortcutBindings): Promise<void> {
    await this.store.setMeta({ shortcutBindings: { ...bindings } });
    this.bindingsState.set(bindings);
  }

  private inTurn<T>(op: () => Promise<T>): Promise<T> {
    const run = this.queue.then(op, op);
    this.queue = run.catch(() => undefined);
    return run;
  }
}
