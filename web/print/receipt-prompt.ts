import {
  ChangeDetectionStrategy,
  Component,
  DOCUMENT,
  ElementRef,
  Injector,
  afterNextRender,
  computed,
  effect,
  inject,
  untracked,
  viewChild,
} from '@angular/core';

import { ModalFocusDirective, enterBelongsToControl } from '../ui/modal-focus';
import { PosIconComponent } from '../ui/pos-icon';
import { formatRial, toFa } from './print-text';
import { ReceiptPromptService } from './receipt-prompt.service';

/** Keys the prompt keeps from every other handler of the page while it is open; Escape is its cancel. */
const HELD_KEYS = new Set(['Enter', 'F12', 'F9']);

/**
 * The receipt question above every page. While it is open, Enter prints unless it is pressed on one
 * of its buttons, which then does what that button says; Escape (and so the device's Back) closes
 * it without printing, unless a print runs; and none of the sale page's shortcut keys get through to
 * the page under it. It belongs to the sale rather than to the page: after a table's sale it goes
 * along to the tables page.
 */
@Component({
  selector: 'app-receipt-prompt',
  imports: [ModalFocusDirective, PosIconComponent],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (prompt.receipt(); as receipt) {
      <div class="backdrop">
        <div #dialog class="dialog pos-card" role="dialog" aria-modal="true" aria-labelledby="receipt-prompt-title"
             [appModalFocus]="onCancel" modalFollowsPage>
          <div class="tile"><app-pos-icon name="printer" /></div>
          <div class="sold">فروش ثبت شد</div>
          <h2 id="receipt-prompt-title">رسید چاپ شود؟</h2>
          @if (summary(); as summary) {
            <p class="summary"> فاکتور <bdi>{{ summary.number }}</bdi> — <bdi>{{ summary.amount }}</bdi> ریال </p>
          }
          @if (prompt.error()) {
            <p class="alert" role="alert">{{ prompt.error() }}</p>
          }
          <div class="actions">
            <button type="button" class="pos-btn pos-btn--ghost" [disabled]="prompt.busy()" (click)="prompt.cancel()">
              بدون چاپ <span class="key key-hint">Esc</span>
            </button>
            @if (!prompt.receiptDone() || !prompt.slip()) {
              <button #receiptButton type="button" class="pos-btn pos-btn--primary" [disabled]="prompt.busy()"
                      (click)="prompt.confirm()">
                {{ prompt.busy() ? 'در حال آمادهسازی…' : 'چاپ رسید' }} <span class="key key-hint">Enter</span>
              </button>
            }
            @if (prompt.slip() && !prompt.slipDone()) {
              <button #slipButton type="button" class="pos-btn" data-testid="print-exit-slip"
                      [class.pos-btn--primary]="prompt.receiptDone()" [disabled]="prompt.busy()"
                      (click)="prompt.confirmSlip()">
                چاپ قبض خروج
              </button>
            }
          </div>
        </div>
      </div>
    }
  `,
  styles: `
    .backdrop {
      position: fixed;
      inset: 0;
      z-index: 100;
      display: flex;
      align-items: center;
      justify-content: center;
      padding: 16px;
      background: #17212bb3;
    }
    .dialog {
      display: flex;
      flex-direction: column;
      align-items: center;
      gap: 14px;
      width: 100%;
      max-width: 440px;
      padding: 28px;
      border-radius: 18px;
      outline: none;
    }
    .tile {
      display: flex;
      align-items: center;
      justify-content: center;
      width: 60px;
      height: 60px;
      border-radius: 16px;
      color: var(--pos-primary);
      background: var(--pos-accent-bg);
    }
    .tile app-pos-icon {
      width: 32px;
      height: 32px;
    }
    .sold {
      color: var(--pos-success);
      font-size: 13px;
    }
    h2 {
      margin: 0;
      font-size: 23px;
    }
    .summary {
      margin: 0;
      text-align: center;
      color: var(--muted);
      font-size: 13px;
    }
    .alert {
      margin: 0;
      padding: 12px;
      border-radius: 8px;
      color: var(--pos-danger);
      background: var(--pos-danger-bg);
    }
    .actions {
      display: grid;
      grid-template-columns: repeat(auto-fit, minmax(140px, 1fr));
      gap: 10px;
      width: 100%;
      margin-top: 10px;
    }
    .key {
      font-size: 10px;
      border: 1px solid var(--text);
      border-radius: 4px;
      padding: 2px 4px;
    }
  `,
})
export class ReceiptPromptComponent {
  protected readonly prompt = inject(ReceiptPromptService);
  private readonly injector = inject(Injector);
  private readonly window = inject(DOCUMENT).defaultView;
  private readonly dialog = viewChild<ElementRef<HTMLElement>>('dialog');
  private readonly receiptButton = viewChild<ElementRef<HTMLButtonElement>>('receiptButton');
  private readonly slipButton = viewChild<ElementRef<HTMLButtonElement>>('slipButton');
  // Each value is isolated: a sale number that starts with a Latin letter ("P1-000001") would
  // otherwise take the amount after it into its own left-to-right run, and the two swap places.
  protected readonly summary = computed(() => {
    const receipt = this.prompt.receipt();
    return receipt ? { number: toFa(receipt.shomareDastgah), amount: formatRial(receipt.mablaghKol) } : null;
  });

  constructor() {
    // Heard on the window in the capture phase, before any listener of the document or the page,
    // and only while the question is open.
    effect((onCleanup) => {
      if (!this.prompt.receipt() || !this.window) return;
      const win = this.window;
      const keydown = (event: KeyboardEvent) => this.onKeydown(event);
      win.addEventListener('keydown', keydown, true);
      onCleanup(() => win.removeEventListener('keydown', keydown, true));
    });

    // The main button takes the focus when the question opens and again after each print, since a
    // button that was disabled while printing has dropped it; meanwhile the dialog itself holds it.
    effect(() => {
      if (!this.prompt.receipt()) return;
      const busy = this.prompt.busy();
      this.prompt.receiptDone();
      untracked(() => afterNextRender(() => this.focusMain(busy), { injector: this.injector }));
    });
  }

  private focusMain(busy: boolean): void {
    const main = this.prompt.receiptDone() ? this.slipButton() : this.receiptButton();
    (busy ? this.dialog() : (main ?? this.dialog()))?.nativeElement.focus();
  }

  private onKeydown(event: KeyboardEvent): void {
    if (!HELD_KEYS.has(event.key)) return;
    event.stopImmediatePropagation();
    // Kept from the page, but the focused button still presses itself: «بدون چاپ» never prints.
    if (event.key === 'Enter' && !event.repeat && enterBelongsToControl(event, this.dialog()?.nativeElement)) return;
    event.preventDefault();
    if (event.repeat) return;
    if (event.key === 'Enter') void this.prompt.confirm();
  }

  protected readonly onCancel = () => this.prompt.cancel();
}
