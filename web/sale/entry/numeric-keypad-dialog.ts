import { DOCUMENT } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject, input, output, signal } from '@angular/core';

import { formatRial, toFa } from '../../sale-core';
import { KeypadValue, keypadKeyOf, type KeypadKey } from './keypad-model';

const GRID: readonly KeypadKey[] = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '0', 'back'];

/**
 * The keypad for a weighed item's quantity; it takes the keyboard of the whole document while open.
 * Its keys are caught before they reach the focused element: the search box, which keeps the focus
 * under the keypad, stops Enter and Escape on their way up.
 */
@Component({
  selector: 'app-numeric-keypad-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="backdrop pos-backdrop" (click)="cancelled.emit()">
      <div class="pos-card pos-dialog keypad" role="dialog" aria-modal="true" [attr.aria-label]="title()" (click)="$event.stopPropagation()">
        <h3 class="keypad__title">{{ title() }}</h3>
        @if (item()) {
          <p class="keypad__item" data-keypad-item>{{ item() }}</p>
        }
        <div class="keypad__value" data-keypad-value>{{ shown() }} {{ unit() }}</div>
        <div class="keypad__grid">
          @for (key of grid; track key) {
            <button type="button" class="pos-btn" [attr.data-key]="key" (click)="press(key)">{{ label(key) }}</button>
          }
        </div>
        <div class="keypad__actions">
          <button type="button" class="pos-btn" data-keypad-cancel (click)="cancelled.emit()">انصراف (Esc)</button>
          <button type="button" class="pos-btn pos-btn--primary" data-keypad-ok [disabled]="result() === null" (click)="confirm()"> تأیید (Enter) </button>
        </div>
      </div>
    </div>
  `,
  styles: `
    .keypad__item { margin: 0; text-align: center; font-weight: bold; }
    .keypad__value { font-size: 1.6em; text-align: center; direction: ltr; }
    .keypad__grid { display: grid; grid-template-columns: repeat(3, 1fr); gap: 6px; direction: ltr; }
    .keypad__grid button { font-size: 1.3em; padding: 10px 0; }
    .keypad__actions { display: flex; gap: 8px; justify-content: space-between; }
  `,
})
export class NumericKeypadDialogComponent {
  readonly title = input('مقدار (وزن/تعداد اعشاری)');
  readonly unit = input('');
  /** The name of the item being weighed, so a keypad opening after another's is not mistaken for it. */
  readonly item = input('');
  readonly submitted = output<string>();
  readonly cancelled = output<void>();

  protected readonly grid = GRID;
  private readonly model = new KeypadValue();
  private readonly text = signal('');
  protected readonly result = computed(() => (this.text(), this.model.result()));
  protected readonly shown = computed(() => {
    const value = this.text();
    if (!value) return toFa('0');
    return this.unit() === 'ریال' ? formatRial(value) : toFa(value);
  });

  constructor() {
    const doc = inject(DOCUMENT);
    const listener = (event: KeyboardEvent) => this.onKeydown(event);
    doc.addEventListener('keydown', listener, true);
    inject(DestroyRef).onDestroy(() => doc.removeEventListener('keydown', listener, true));
  }

  protected label(key: KeypadKey): string {
    if (key === 'back') return '⌫';
    if (key === '.') return '٫';
    return toFa(key);
  }

  protected press(key: KeypadKey): void {
    this.model.press(key);
    this.text.set(this.model.value);
  }

  protected confirm(): void {
    const qty = this.model.result();
    if (qty !== null) this.submitted.emit(qty);
  }

  protected onKeydown(event: KeyboardEvent): void {
    const key = keypadKeyOf(event.key);
    if (key === null) return;
    event.stopPropagation();
    if (key === 'escape') this.cancelled.emit();
    else if (key === 'enter') {
      event.preventDefault();
      this.confirm();
    } else {
      event.preventDefault();
      this.press(key);
    }
  }
}
