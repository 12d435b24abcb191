import { DOCUMENT } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  computed,
  inject,
  input,
  output,
  signal,
  viewChild,
} from '@angular/core';

import { ModalFocusDirective, enterBelongsToControl } from '../../ui/modal-focus';
import { formatRial, toFa } from '../../sale-core';
import { KeypadKeys, type KeypadKey } from './keypad-model';

const GRID: readonly KeypadKey[] = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '0', 'back'];

/**
 * The keypad for a weighed item's quantity. It holds the focus while open and hears the keys of
 * the whole document before any other handler: digits, the point and Backspace type, Escape
 * cancels, Enter confirms unless it is pressed on one of its buttons. A code that a scanner sends
 * meanwhile is handed on as `scanned` rather than typed into the weight.
 */
@Component({
  selector: 'app-numeric-keypad-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective],
  template: `
    <div class="backdrop pos-backdrop" (click)="cancelled.emit()">
      <div #dialog class="pos-card pos-dialog keypad" role="dialog" aria-modal="true" [attr.aria-label]="title()"
           [appModalFocus]="onCancel" (click)="$event.stopPropagation()">
        <h3 class="keypad__title">{{ title() }}</h3>
        @if (item()) {
          <p class="keypad__item" data-keypad-item>{{ item() }}</p>
        }
        <div class="keypad__value" data-keypad-value>{{ shown() }} {{ unit() }}</div>
        <!-- A tap leaves the focus where it was, so the keyboard's Enter after it still confirms. -->
        <div class="keypad__grid">
          @for (key of grid; track key) {
            <button type="button" class="pos-btn" [attr.data-key]="key" (mousedown)="$event.preventDefault()"
                    (click)="press(key)">{{ label(key) }}</button>
          }
        </div>
        <div class="keypad__actions">
          <button type="button" class="pos-btn" data-keypad-cancel (click)="cancelled.emit()">انصراف<span class="key-hint"> (Esc)</span></button>
          <button type="button" class="pos-btn pos-btn--primary" data-keypad-ok [disabled]="result() === null" (click)="confirm()">تأیید<span class="key-hint"> (Enter)</span></button>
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
  /** A code a scanner sent while the keypad was open; it belongs to the entry queue. */
  readonly scanned = output<string>();

  protected readonly grid = GRID;
  private readonly keys = new KeypadKeys();
  private readonly text = signal('');
  protected readonly result = computed(() => (this.text(), this.keys.value.result()));
  protected readonly shown = computed(() => {
    const value = this.text();
    if (!value) return toFa('0');
    return this.unit() === 'ریال' ? formatRial(value) : toFa(value);
  });
  private readonly dialog = viewChild<ElementRef<HTMLElement>>('dialog');

  constructor() {
    const doc = inject(DOCUMENT);
    const listener = (event: KeyboardEvent) => this.onKeydown(event);
    doc.addEventListener('keydown', listener, true);
    inject(DestroyRef).onDestroy(() => doc.removeEventListener('keydown', listener, true));
  }

  protected readonly onCancel = () => this.cancelled.emit();

  protected label(key: KeypadKey): string {
    if (key === 'back') return '⌫';
    if (key === '.') return '٫';
    return toFa(key);
  }

  protected press(key: KeypadKey): void {
    this.keys.value.press(key);
    this.text.set(this.keys.value.value);
  }

  protected confirm(): void {
    const qty = this.keys.value.result();
    if (qty !== null) this.submitted.emit(qty);
  }

  protected onKeydown(event: KeyboardEvent): void {
    const action = this.keys.key(event.key, event.timeStamp);
    this.text.set(this.keys.value.value);
    if (action.kind === 'ignored') return;
    event.stopPropagation();
    switch (action.kind) {
      case 'scanned':
        event.preventDefault();
        this.scanned.emit(action.code);
        return;
      case 'confirm':
        if (event.repeat) event.preventDefault();
        else if (!enterBelongsToControl(event, this.dialog()?.nativeElement)) {
          event.preventDefault();
          this.confirm();
        }
        return;
      case 'typed':
        event.preventDefault();
    }
  }
}
