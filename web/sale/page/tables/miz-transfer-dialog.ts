import { ChangeDetectionStrategy, Component, type ElementRef, afterNextRender, computed, input, output, signal, viewChild } from '@angular/core';

import { ModalFocusDirective } from '../../../ui/modal-focus';
import type { Miz } from '../../../store';

/** The tables whose name holds the query, ignoring case and the spaces around it; all for none. */
export function matchTables(tables: readonly Miz[], query: string): readonly Miz[] {
  const q = query.trim().toLowerCase();
  return q ? tables.filter((t) => t.name.toLowerCase().includes(q)) : tables;
}

/** Picks the table a table's order moves to. */
@Component({
  selector: 'app-miz-transfer-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective],
  template: `
    <div class="backdrop pos-backdrop" (click)="close.emit()">
      <div class="dialog pos-card pos-dialog" role="dialog" aria-modal="true" aria-labelledby="miz-transfer-title"
           [appModalFocus]="onCancel" (click)="$event.stopPropagation()">
        <h2 id="miz-transfer-title">انتقال به میز دیگر</h2>
        <input #search type="search" class="pos-input" placeholder="جستوجوی میز…" aria-label="جستوجوی میز…"
               [value]="query()" (input)="query.set(search.value)" />
        <div class="tables">
          @for (miz of shown(); track miz.id) {
            <button type="button" class="pos-btn" (click)="pick.emit(miz.name)">{{ miz.name }}</button>
          } @empty {
            <p class="muted">میز آزادی یافت نشد</p>
          }
        </div>
        <button type="button" class="pos-btn pos-btn--ghost" (click)="close.emit()">بستن<span class="key-hint"> (Esc)</span></button>
      </div>
    </div>
  `,
  styles: `
    h2 {
      margin: 0;
      font-size: 1.1rem;
    }
    .tables {
      display: grid;
      grid-template-columns: repeat(auto-fill, minmax(110px, 1fr));
      gap: 6px;
      max-height: 50vh;
      overflow: auto;
    }
  `,
})
export class MizTransferDialogComponent {
  protected readonly onCancel = () => this.close.emit();

  readonly freeTables = input.required<readonly Miz[]>();
  readonly pick = output<string>();
  readonly close = output<void>();

  protected readonly query = signal('');
  protected readonly shown = computed(() => matchTables(this.freeTables(), this.query()));
  private readonly search = viewChild.required<ElementRef<HTMLInputElement>>('search');

  constructor() {
    afterNextRender(() => this.search().nativeElement.focus());
  }
}
