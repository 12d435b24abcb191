import { ChangeDetectionStrategy, Component, HostListener, computed, inject, output, signal } from '@angular/core';

import { ModalFocusDirective } from '../../frame/widgets/modal-focus';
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

  @HostListener('document:keydown.escape')
  protected onEscape(): void {
    this.close.emit();
  }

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
