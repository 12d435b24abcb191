import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  DOCUMENT,
  ElementRef,
  Injector,
  afterNextRender,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';

import { ModalFocusDirective } from '../ui/modal-focus';
import { toFa } from '../text';
import { Karbar, POS_STORE } from '../store';
import { ManagerApprovalService, type ApprovalRequest } from './manager-approval.service';
import { OperatorSessionService } from './operator-session.service';
import { attemptPin, type PinAttempt } from './pin-attempt';
import { PinLockout } from './pin-lockout';
import { PIN_MAX_LENGTH, pinInputValue } from './pin-input';
import { isManager } from './sections';

/**
 * The manager's PIN dialog for the open approval request: pick an approver, type the PIN, and the
 * request settles with that manager. Modal above every other dialog: while it is open, Escape
 * anywhere refuses the request and no Enter reaches a dialog underneath.
 */
@Component({
  selector: 'app-manager-approval-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective],
  template: `
    @if (approval.pending(); as request) {
      <div class="backdrop pos-backdrop">
        <div class="dialog pos-card pos-dialog" role="dialog" aria-modal="true" aria-labelledby="approval-title"
             [appModalFocus]="onCancel" (keydown)="keepEnterInside($event)">
          <h2 id="approval-title">تأیید مدیر لازم است</h2>
          <p class="reason">{{ request.reason }}</p>
          @if (selected(); as approver) {
            <p class="approver">تأییدکننده: <strong>{{ approver.name }}</strong></p>
            <input #pinField class="pos-input pin" type="password" inputmode="numeric" dir="ltr" autocomplete="off"
                   placeholder="PIN" [maxLength]="pinMaxLength" [value]="pin()"
                   (input)="typePin($event)" (keydown.enter)="confirm()" />
            @if (error()) {
              <p class="error" role="alert">{{ error() }}</p>
            }
            <div class="actions">
              <button type="button" class="pos-btn pos-btn--ghost back" (click)="back()"> بازگشت </button>
              <button type="button" class="pos-btn pos-btn--primary ok" [disabled]="!pin() || busy()"
                      (click)="confirm()"> تأیید </button>
            </div>
          } @else {
            <div class="approvers">
              @for (approver of approvers(); track approver.id) {
                <button type="button" class="pos-btn approver-choice" (click)="choose(approver)">{{ approverLabel(approver) }}</button>
              } @empty {
                @if (approversRead()) {
                  <p class="muted none">هیچ اپراتور مدیر/مالکی روی این دستگاه فعال نیست.</p>
                }
              }
            </div>
            <button type="button" class="pos-btn pos-btn--ghost cancel" (click)="cancel()">انصراف<span class="key-hint"> (Esc)</span></button>
          }
        </div>
      </div>
    }
  `,
  styles: `
    /* Above every other dialog: an approval may be asked while a confirm dialog is open. */
    .backdrop {
      z-index: var(--z-modal-top);
    }
    h2,
    p {
      margin: 0;
    }
    h2 {
      font-size: 1.1rem;
    }
    .approvers {
      display: grid;
      gap: 8px;
    }
    .pin {
      text-align: center;
      letter-spacing: .3em;
      font-size: 1.2rem;
    }
    .error {
      color: var(--danger);
    }
    .actions {
      display: grid;
      grid-template-columns: 1fr 1fr;
      gap: 8px;
    }
  `,
})
export class ManagerApprovalDialogComponent {
  protected readonly approval = inject(ManagerApprovalService);
  private readonly operatorSession = inject(OperatorSessionService);
  private readonly store = inject(POS_STORE);
  private readonly lockout = inject(PinLockout);
  private readonly injector = inject(Injector);
  private readonly host: HTMLElement = inject(ElementRef).nativeElement;

  protected readonly pinMaxLength = PIN_MAX_LENGTH;
  protected readonly approvers = signal<Karbar[]>([]);
  /** The list was read: until then an empty list means "not yet", not "none". */
  protected readonly approversRead = signal(false);
  protected readonly selected = signal<Karbar | null>(null);
  protected readonly pin = signal('');
  protected readonly error = signal('');
  protected readonly busy = signal(false);
  private readonly pinField = viewChild<ElementRef<HTMLInputElement>>('pinField');

  constructor() {
    effect(() => {
      const request = this.approval.pending();
      untracked(() => this.begin(request));
    });
    // Capturing on the window runs before any other key listener of the page.
    const view = inject(DOCUMENT).defaultView;
    const onKey = (event: KeyboardEvent) => this.onWindowKey(event);
    view?.addEventListener('keydown', onKey, { capture: true });
    inject(DestroyRef).onDestroy(() => view?.removeEventListener('keydown', onKey, { capture: true }));
  }

  protected approverLabel(approver: Karbar): string {
    const current = this.operatorSession.operator();
    return current && current.id === approver.id ? `${approver.name} (اپراتور فعلی)` : approver.name;
  }

  protected choose(approver: Karbar): void {
    this.selected.set(approver);
    this.pin.set('');
    this.error.set('');
    afterNextRender(() => this.pinField()?.nativeElement.focus(), { injector: this.injector });
  }

  protected back(): void {
    this.selected.set(null);
    this.pin.set('');
    this.error.set('');
  }

  protected typePin(event: Event): void {
    const field = event.target as HTMLInputElement;
    const pin = pinInputValue(field.value);
    field.value = pin; // the binding alone would keep a dropped character when the value is unchanged
    this.pin.set(pin);
    this.error.set('');
  }

  protected cancel(): void {
    this.approval.settle(null);
  }

  protected async confirm(): Promise<void> {
    const request = this.approval.pending();
    const approver = this.selected();
    const pin = this.pin();
    if (!request || !approver || !pin || this.busy()) return;
    this.busy.set(true);
    let attempt: PinAttempt;
    try {
      attempt = await attemptPin(this.lockout, approver, pin);
    } catch (error) {
      console.warn('[access] PIN derivation failed', error);
      if (this.approval.pending() === request) this.busy.set(false);
      return;
    }
    // A check that finishes after its request closed still counts, so cancelling cannot dodge the lock-out.
    const current = this.approval.pending() === request;
    if (attempt.kind === 'ok') this.lockout.reset();
    if (!current) return;
    this.busy.set(false);
    switch (attempt.kind) {
      case 'locked':
        this.error.set(`تعداد تلاشهای اشتباه زیاد بود؛ ${toFa(attempt.secondsLeft)} ثانیه صبر کنید.`);
        this.clearPin();
        return;
      case 'legacy':
        this.error.set('PIN این اپراتور قدیمی است؛ در پنل دوباره تنظیم شود.');
        return;
      case 'wrong':
        this.error.set(
          attempt.attemptsLeft === 0
            ? 'رمز نادرست است. تعداد تلاشهای اشتباه زیاد بود؛ ۳۰ ثانیه صبر کنید.'
            : `رمز نادرست است (${toFa(attempt.attemptsLeft)} تلاش باقیمانده).`,
        );
        this.clearPin();
        return;
      case 'ok':
        this.approval.settle(approver);
    }
  }

  /** Enter pressed inside the dialog goes no further than the dialog. */
  protected keepEnterInside(event: KeyboardEvent): void {
    if (event.key === 'Enter') event.stopPropagation();
  }

  protected readonly onCancel = () => this.approval.settle(null);

  private onWindowKey(event: KeyboardEvent): void {
    if (!this.approval.pending()) return;
    if (event.key === 'Enter' && !(event.target instanceof Node && this.host.contains(event.target))) {
      event.preventDefault();
      event.stopPropagation();
    }
  }

  private clearPin(): void {
    this.pin.set('');
    const field = this.pinField()?.nativeElement;
    if (field) field.value = '';
  }

  private begin(request: ApprovalRequest | null): void {
    this.selected.set(null);
    this.pin.set('');
    this.error.set('');
    this.busy.set(false);
    this.approvers.set([]);
    this.approversRead.set(false);
    if (!request) return;
    this.store.allKarbar().then(
      (all) => {
        if (this.approval.pending() !== request) return;
        this.approvers.set(all.filter((k) => k.faal && isManager(k)));
        this.approversRead.set(true);
      },
      (error: unknown) => {
        console.warn('[access] approvers could not be read', error);
        if (this.approval.pending() === request) this.approversRead.set(true);
      },
    );
  }
}
