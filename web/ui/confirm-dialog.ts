import { booleanAttribute, ChangeDetectionStrategy, Component, ElementRef, input, output, viewChild } from '@angular/core';

import { KeyLabelComponent } from './key-label';
import { ModalFocusDirective, enterBelongsToControl } from './modal-focus';

let lastId = 0;

/**
 * A modal yes/no question. It never closes itself: the caller renders it while its own condition holds
 * and clears that condition in its confirm and cancel handlers. While shown it holds the focus; Escape
 * and the device's Back cancel while it is the topmost overlay, and Enter confirms from anywhere but
 * another dialog, unless it is pressed on one of its buttons, which then does only what that button says.
 */
@Component({
  selector: 'app-confirm-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [KeyLabelComponent, ModalFocusDirective],
  host: {
    '[attr.title]': 'null',
    '(document:keydown)': 'onKeydown($event)',
  },
  template: `
    <div class="backdrop pos-backdrop" (click)="cancel.emit()">
      <div #dialog class="dialog pos-card pos-dialog" role="dialog" aria-modal="true" [attr.aria-labelledby]="titleId"
           [appModalFocus]="onCancel" (click)="$event.stopPropagation()">
        <h2 [id]="titleId">{{ title() }}</h2>
        <p class="message">{{ message() }}</p>
        @if (note()) {
          <p class="note muted">{{ note() }}</p>
        }
        <div class="actions">
          <button type="button" class="pos-btn pos-btn--ghost" (click)="cancel.emit()"><app-key-label [label]="cancelLabel()" /></button>
          <button type="button" class="pos-btn" [class.pos-btn--danger]="danger()" [class.pos-btn--primary]="!danger()"
                  (click)="confirm.emit()"><app-key-label [label]="confirmLabel()" /></button>
        </div>
      </div>
    </div>
  `,
  styles: `
    h2 {
      margin: 0;
      font-size: 1.1rem;
    }
    .message,
    .note {
      margin: 0;
    }
    .note {
      font-size: .85rem;
      color: var(--muted);
    }
    .actions {
      display: grid;
      grid-template-columns: 1fr 1fr;
      gap: 8px;
      margin-top: 6px;
    }
  `,
})
export class ConfirmDialogComponent {
  readonly title = input('تأیید');
  readonly message = input('');
  readonly note = input<string | null>(null);
  readonly confirmLabel = input('تأیید (Enter)');
  readonly cancelLabel = input('انصراف (Esc)');
  readonly danger = input(false, { transform: booleanAttribute });

  readonly confirm = output<void>();
  readonly cancel = output<void>();

  protected readonly titleId = `confirm-dialog-title-${++lastId}`;
  private readonly dialog = viewChild<ElementRef<HTMLElement>>('dialog');

  protected readonly onCancel = () => this.cancel.emit();

  protected onKeydown(event: KeyboardEvent): void {
    // A key pressed in another dialog (one opened over this question) is that dialog's.
    const dialog = this.dialog()?.nativeElement;
    const modal = event.target instanceof Element ? event.target.closest('[aria-modal="true"]') : null;
    if (modal && modal !== dialog) return;
    if (event.key === 'Enter') {
      // A held Enter presses nothing a second time, neither the dialog nor a focused button.
      if (event.repeat) event.preventDefault();
      else if (!enterBelongsToControl(event, dialog)) {
        event.preventDefault();
        this.confirm.emit();
      }
    }
  }
}
