import { booleanAttribute, ChangeDetectionStrategy, Component, input, output } from '@angular/core';

/**
 * A modal yes/no question. It never closes itself: the caller renders it while its own condition holds
 * and clears that condition in its confirm and cancel handlers. While shown, Enter confirms and Escape
 * cancels from anywhere in the document.
 */
@Component({
  selector: 'app-confirm-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    '[attr.title]': 'null',
    '(document:keydown)': 'onKeydown($event)',
  },
  template: `
    <div class="backdrop pos-backdrop" (click)="cancel.emit()">
      <div class="dialog pos-card pos-dialog" role="dialog" aria-modal="true" (click)="$event.stopPropagation()">
        <h2>{{ title() }}</h2>
        <p class="message">{{ message() }}</p>
        @if (note()) {
          <p class="note muted">{{ note() }}</p>
        }
        <div class="actions">
          <button type="button" class="pos-btn pos-btn--ghost" (click)="cancel.emit()">{{ cancelLabel() }}</button>
          <button type="button" class="pos-btn" [class.pos-btn--danger]="danger()" [class.pos-btn--primary]="!danger()"
                  (click)="confirm.emit()">{{ confirmLabel() }}</button>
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

  protected onKeydown(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      if (!event.repeat) this.cancel.emit();
    } else if (event.key === 'Enter') {
      // Suppressed even when repeated, so a held Enter never activates a focused button either.
      event.preventDefault();
      if (!event.repeat) this.confirm.emit();
    }
  }
}
