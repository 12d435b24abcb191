import { ChangeDetectionStrategy, Component, computed, inject, output, signal } from '@angular/core';

import { ModalFocusDirective } from '../../ui/modal-focus';
import { ShortcutService } from '../shortcuts';
import { TanzimatService } from '../tanzimat';
import { type DisplaySection, displayMapToSave, displaySections } from './display-keys';

export const SAVE_OFFLINE = 'برای ذخیره باید آنلاین باشید.';
export const SAVE_FAILED = 'ذخیره ناموفق بود؛ دوباره تلاش کنید.';

/** The device's display settings: one check box per element of the sale screen it may hide. */
@Component({
  selector: 'app-tanzimat-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective],
  templateUrl: './display-settings-dialog.html',
  styles: `
    .tanzimat-dialog { max-width: 640px; max-height: calc(100vh - 32px); overflow-y: auto; }
    .sections { display: grid; grid-template-columns: repeat(auto-fit, minmax(250px, 1fr)); gap: 10px; }
    h2, .note { margin: 0; }
    fieldset { display: grid; align-content: start; gap: 4px; margin: 0; padding: 6px 12px 10px; border: 1px solid var(--border); border-radius: 10px; }
    legend { display: flex; align-items: center; gap: 8px; padding-inline: 6px; font-weight: 600; }
    legend .pos-btn { min-height: 30px; padding: 2px 10px; font-size: .85rem; font-weight: 500; }
    .tanzimat-key { display: flex; align-items: flex-start; gap: 8px; min-height: 32px; padding-block: 4px; cursor: pointer; }
    .tanzimat-key input { flex: none; margin-block-start: 4px; }
    .tanzimat-key__text { display: grid; gap: 2px; }
    .hint { color: var(--muted); font-size: .8rem; }
    .error { margin: 0; color: var(--danger); }
    .actions { display: flex; flex-wrap: wrap; justify-content: flex-end; gap: 8px; margin-top: 4px; }
    .actions > :first-child { margin-inline-end: auto; }
  `,
})
export class TanzimatDialogComponent {
  protected readonly tz = inject(TanzimatService);
  private readonly shortcuts = inject(ShortcutService);

  readonly close = output<void>();
  readonly sections = computed(() => displaySections(this.shortcuts.keyFor('cashReceived')));
  private readonly offered = this.sections().flatMap((s) => s.keys.map((k) => k.key));
  readonly ticked = signal<ReadonlySet<string>>(new Set(this.offered.filter((key) => this.tz.show(key))));
  readonly saving = signal(false);
  readonly error = signal('');

  protected readonly onCancel = () => this.close.emit();

  toggle(key: string, on: boolean): void {
    const next = new Set(this.ticked());
    if (on) next.add(key);
    else next.delete(key);
    this.ticked.set(next);
  }

  /** Ticks every key of the section, or of all sections. */
  tickAll(section?: DisplaySection): void {
    const keys = section ? section.keys.map((k) => k.key) : this.offered;
    this.ticked.set(new Set([...this.ticked(), ...keys]));
  }

  async save(): Promise<void> {
    if (this.saving()) return;
    if (!this.tz.online()) {
      this.error.set(SAVE_OFFLINE);
      return;
    }
    this.error.set('');
    this.saving.set(true);
    try {
      await this.tz.save(displayMapToSave(this.offered, this.ticked(), this.tz.current()));
      this.close.emit();
    } catch {
      this.error.set(SAVE_FAILED);
    } finally {
      this.saving.set(false);
    }
  }
}
