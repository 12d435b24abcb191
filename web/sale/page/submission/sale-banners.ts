import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { Router } from '@angular/router';

import type { CarriedCharge } from '../../../payment/card';
import { formatRial, toFa } from '../../../sale-core';
import { ShiftService } from '../../../shift';
import type { SaleSubmission } from '../context';

/** What the sale screen says of a card charge the cart carries: its amount, and its reference once paid. */
export function carriedChargeText({ txn, paid, reference }: CarriedCharge): string {
  const amount = `${formatRial(txn.amount)} ریال`;
  if (!paid) return `💳 نتیجهٔ پرداخت کارتخوانِ این سبد به مبلغ ${amount} هنوز روشن نیست.`;
  return `💳 این سبد ${amount} با کارتخوان پرداخت کرده است (مرجع ${reference || '—'}) که هنوز در فاکتوری ثبت نشده است.`;
}

/** The mode the page is in (an edit, a return), the card charges its cart carries and a missing shift, above the cart. */
@Component({
  selector: 'app-sale-banners',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (submission().editingSale(); as sale) {
      <div class="sale-banner sale-banner--edit" role="status">
        <span>✎ ویرایش فاکتور {{ fa(sale.shomareDastgah) }}</span>
        @if (sale.vaziat === 'movaghat') {
          <span class="sale-banner__badge">موقت</span>
        }
        <button type="button" class="pos-btn pos-btn--ghost" [disabled]="submission().submitting()"
                (click)="submission().cancelEdit()">انصراف از ویرایش</button>
      </div>
    }
    @if (submission().returnMode()) {
      <div class="sale-banner sale-banner--return" role="status">
        <span>↶ برگشت بدون فاکتور — نیاز به تأیید مدیر</span>
        <button type="button" class="pos-btn pos-btn--ghost" [disabled]="submission().submitting()"
                (click)="submission().cancelReturnNoInvoice()">انصراف</button>
      </div>
    }
    @for (charge of submission().carried(); track charge.txn.clientUuid) {
      <div class="sale-banner sale-banner--card" role="status" [attr.data-charge]="charge.paid ? 'paid' : 'open'">
        <span>{{ chargeText(charge) }}</span>
      </div>
    }
    @if (noShift()) {
      <div class="sale-banner sale-banner--shift" role="alert">
        <span>⛔ شیفتی باز نیست؛ بدون شیفت باز فروشی ثبت نمیشود.</span>
        <button type="button" class="pos-btn" (click)="openShift()">باز کردن شیفت</button>
      </div>
    }
  `,
  styles: `
    :host { display: contents; }
    .sale-banner {
      display: flex;
      align-items: center;
      gap: 8px;
      padding: 6px 12px;
      border-radius: var(--ps-radius-md, 8px);
      background: var(--warn-bg);
    }
    .sale-banner > span:first-child { flex: 1; font-weight: 600; }
    .sale-banner--shift { background: var(--danger-bg); color: var(--danger); }
    .sale-banner--card { background: var(--info-bg); }
    .sale-banner__badge {
      padding: 1px 8px;
      border-radius: 999px;
      background: var(--info-bg);
      font-size: 0.85em;
    }
  `,
})
export class SaleBannersComponent {
  readonly submission = input.required<SaleSubmission>();
  private readonly shift = inject(ShiftService);
  private readonly router = inject(Router);
  protected readonly fa = toFa;

  /** Only once the shift has been read, so the notice does not flash while the page opens. */
  protected readonly noShift = computed(() => this.shift.shiftRead() && !this.shift.hasOpenShift());

  protected readonly chargeText = carriedChargeText;

  protected openShift(): void {
    void this.router.navigateByUrl('/shift');
  }
}
