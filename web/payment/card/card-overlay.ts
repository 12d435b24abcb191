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
  input,
  output,
  untracked,
  viewChild,
} from '@angular/core';

import { ModalFocusDirective } from '../../ui/modal-focus';
import { formatRial } from '../../text';
import type { CardChargeLoop } from './card-charge-loop';

/**
 * The full-screen card overlay of the sale page: waiting for the terminal, a failed charge, a
 * doubtful one that the operator has to decide, or a charge approved after the page started
 * again or before its answer could be stored, for the cart still to be sold. While it shows, no key reaches the page under it.
 */
@Component({
  selector: 'app-card-overlay',
  imports: [ModalFocusDirective],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (loop().cardState(); as state) {
      <div class="card-overlay">
        <div #dialog class="card-overlay__box" role="dialog" aria-modal="true" aria-labelledby="card-overlay-title"
             [appModalFocus]="cancel" [attr.data-phase]="state.phase">
          @switch (state.phase) {
            @case ('waiting') {
              <h2 id="card-overlay-title">کارت را روی کارتخوان بکشید</h2>
              <span class="card-overlay__spinner" aria-hidden="true"></span>
              <p class="body">
                مبلغ <strong>{{ rial(state.amount) }} ریال</strong> به کارتخوان «{{ state.deviceName }}» فرستاده شد.
                منتظر پرداخت مشتری و پاسخ بانک…
              </p>
              <p class="muted hint">تا پاسخ کارتخوان این پنجره باز میماند؛ برنامه را نبندید.</p>
            }
            @case ('failed') {
              @if (state.inDoubt) {
                <h2 id="card-overlay-title">پاسخ کارتخوان ثبت نشد</h2>
                <p class="message">{{ state.message }}</p>
                <p class="body">
                  ممکن است مبلغ <strong>{{ rial(state.amount) }} ریال</strong> کسر شده باشد. پیش از هر تلاش دوباره، آخرین تراکنش را
                  روی خود کارتخوان بررسی کنید؛ برنامه این پرداخت را خودکار تکرار نمیکند.
                </p>
              } @else {
                <h2 id="card-overlay-title">پرداخت انجام نشد</h2>
                <p class="message">{{ state.message }}</p>
                @if (state.afterError) {
                  <p class="body">پیش از هر تلاش دوباره، آخرین تراکنش را روی خود کارتخوان بررسی کنید.</p>
                } @else {
                  <p class="body">مبلغی کسر نشده است. میتوانید دوباره «ثبت و پرداخت» را بزنید یا روش پرداخت را عوض کنید.</p>
                }
              }
              <button #closeButton type="button" class="pos-btn pos-btn--primary close" (click)="close()">بستن<span class="key-hint"> (Esc)</span></button>
            }
            @case ('paid') {
              <h2 id="card-overlay-title">پرداخت کارتخوان انجام شد</h2>
              <p class="body">
                مبلغ <strong>{{ rial(state.amount) }} ریال</strong> با کارتخوان «{{ state.deviceName }}» پرداخت شد
                (مرجع <span class="ltr" dir="ltr">{{ state.reference || '—' }}</span>).
              </p>
              @if (state.message) {
                <p class="message">{{ state.message }}</p>
              }
              @if (state.cartName === undefined) {
                <p class="body">
                  برای ثبت فروش، همین مبلغ را با کارت و همین کارتخوان دوباره «ثبت و پرداخت» کنید؛ کارت دوباره کشیده نمیشود.
                </p>
              } @else if (state.cartName) {
                <p class="body cart">
                  این پرداخت برای سبد «{{ state.cartName }}» است؛ برای ثبت فروش، همان سبد را باز کنید و با همین مبلغ و همین
                  کارتخوان «ثبت و پرداخت» کنید؛ کارت دوباره کشیده نمیشود.
                </p>
              } @else {
                <p class="body cart">
                  سبدی که این پرداخت برای آن بود دیگر باز نیست و هیچ «ثبت و پرداختی» آن را برنمیدارد؛ این پرداخت را در
                  «تنظیمات ← اتصال کارتخوان» به مشتری برگردانید.
                </p>
              }
              <button #closeButton type="button" class="pos-btn pos-btn--primary close" (click)="close()">بستن<span class="key-hint"> (Esc)</span></button>
            }
            @case ('uncertain') {
              <h2 id="card-overlay-title">نتیجهٔ پرداخت نامشخص است</h2>
              <p class="message">{{ state.message }}</p>
              <p class="body">
                ممکن است مبلغ <strong>{{ rial(state.amount) }} ریال</strong> کسر شده باشد. پیش از هر کاری آخرین تراکنش را روی
                خود کارتخوان (یا رسید چاپی آن) بررسی کنید؛ برنامه این پرداخت را خودکار تکرار نمیکند.
              </p>
              <label class="ref">
                <span>شمارهٔ مرجع/پیگیری روی رسید کارتخوان (اگر پرداخت انجام شده)</span>
                <input #refField class="pos-input ltr card-overlay__ref" dir="ltr" inputmode="numeric" autocomplete="off"
                       [value]="loop().cardRefInput()" (input)="typeRef($event)" />
              </label>
              <div class="card-overlay__actions">
                <button type="button" class="pos-btn pos-btn--primary paid" (click)="loop().decideCard('paid')">پرداخت انجام شده — ثبت فروش</button>
                <button type="button" class="pos-btn pos-btn--danger not-paid" (click)="loop().decideCard('notPaid')">پرداخت انجام نشده</button>
                <button type="button" class="pos-btn pos-btn--ghost later" (click)="loop().decideCard('later')">بعداً بررسی میکنم</button>
              </div>
            }
            @case ('spare') {
              <h2 id="card-overlay-title">این سبد پرداخت کارتخوانِ ثبتنشده دارد</h2>
              <p class="body">
                برای این سبد <strong>{{ rial(state.amount) }} ریال</strong> با کارتخوان «{{ state.deviceName }}» پرداخت شده که در
                هیچ فاکتوری ثبت نشده است.
              </p>
              <p class="message">{{ state.message }}</p>
              <p class="muted hint">با «پرداخت تازه» آن پرداخت کنار میماند تا در «تنظیمات ← اتصال کارتخوان» برگشت داده شود.</p>
              <div class="card-overlay__actions">
                @if (state.usable) {
                  <button #choice type="button" class="pos-btn pos-btn--primary use" (click)="loop().decideSpare('use')">استفاده در این فاکتور</button>
                }
                <button #anew type="button" class="pos-btn anew" (click)="loop().decideSpare('anew')">پرداخت تازه</button>
                <button type="button" class="pos-btn pos-btn--ghost cancel" (click)="loop().decideSpare('cancel')">انصراف<span class="key-hint"> (Esc)</span></button>
              </div>
            }
          }
        </div>
      </div>
    }
  `,
  // The overlay's box, spinner, field and buttons are styled by the global sale-screen sheet.
  styles: `
    .card-overlay__box:focus {
      outline: none;
    }
    h2,
    p {
      margin: 0;
    }
    h2 {
      font-size: 1.15rem;
    }
    .hint {
      font-size: .85rem;
    }
    .message {
      font-weight: 600;
    }
    .ref {
      display: grid;
      gap: 4px;
      width: 100%;
      font-size: .9rem;
    }
  `,
})
export class CardOverlayComponent {
  readonly loop = input.required<CardChargeLoop>();
  /** The failed or paid phase was closed; the page takes the focus back. */
  readonly closed = output<void>();

  private readonly document = inject(DOCUMENT);
  private readonly injector = inject(Injector);
  private readonly host = inject(ElementRef<HTMLElement>);
  private readonly dialog = viewChild<ElementRef<HTMLElement>>('dialog');
  private readonly closeButton = viewChild<ElementRef<HTMLButtonElement>>('closeButton');
  private readonly refField = viewChild<ElementRef<HTMLInputElement>>('refField');
  private readonly choice = viewChild<ElementRef<HTMLButtonElement>>('choice');
  private readonly anew = viewChild<ElementRef<HTMLButtonElement>>('anew');

  protected readonly rial = formatRial;

  constructor() {
    // Capturing on the document comes before every handler of the page, which must not act on a
    // key while the overlay shows.
    const keydown = (event: KeyboardEvent) => this.onKeydown(event);
    this.document.addEventListener('keydown', keydown, true);
    inject(DestroyRef).onDestroy(() => this.document.removeEventListener('keydown', keydown, true));

    effect(() => {
      const phase = this.loop().cardState()?.phase;
      if (!phase) return;
      untracked(() => afterNextRender(() => this.focusPhase(), { injector: this.injector }));
    });
  }

  protected close(): void {
    if (this.loop().closeCardState()) this.closed.emit();
  }

  /**
   * Escape and Back: a finished charge closes, a spare approval is left unused, and while the
   * terminal works the overlay stays, and the page with it.
   */
  protected readonly cancel = (): boolean | void => {
    const phase = this.loop().cardState()?.phase;
    if (phase === 'failed' || phase === 'paid') this.close();
    else if (phase === 'spare') this.loop().decideSpare('cancel');
    else if (phase) return false;
  };

  protected typeRef(event: Event): void {
    this.loop().cardRefInput.set((event.target as HTMLInputElement).value);
  }

  private focusPhase(): void {
    const target = this.closeButton() ?? this.refField() ?? this.choice() ?? this.anew() ?? this.dialog();
    target?.nativeElement.focus();
  }

  private onKeydown(event: KeyboardEvent): void {
    const state = this.loop().cardState();
    if (!state) return;
    // Stopped here, the key never reaches a handler of the page; inside the overlay its default
    // action (typing, pressing a focused button) still happens.
    event.stopPropagation();
    const inside = event.target instanceof Node && this.host.nativeElement.contains(event.target);
    if (!inside) event.preventDefault();
  }
}
