import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterRenderEffect, inject, viewChild } from '@angular/core';
import { ActivatedRoute, Router } from '@angular/router';

import { OperatorSessionService } from '../access';
import { ConfirmDialogComponent } from '../ui/confirm-dialog';
import { PageHeaderComponent } from '../ui/page-header';
import { POS_PRINTER } from '../print';
import { SaleBuilderService } from '../sale-core';
import { formatRial, toFa } from '../text';
import { POS_STORE } from '../store';
import { DeviceSessionService } from '../sync';
import { lineTotal } from './line-total';
import { remainingText, type RefundMethod } from './partial-return';
import { SaleDetailModel } from './sale-detail-model';
import { badgeClass, detailStatusLabel, vaziatBadge } from './sale-text';
import { SaleVoidService } from './sale-void.service';

/** One invoice of this device with its lines, its reprint and the corrections a final sale allows. */
@Component({
  selector: 'app-sale-detail-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, ConfirmDialogComponent],
  providers: [SaleVoidService],
  template: `
    <div class="page workspace-page" data-page="receipt">
      <div class="column">
        <app-page-header title="جزئیات فاکتور" section="سوابق صندوق" icon="receipt"
          description="ردیفهای فروش، مبلغ نهایی و عملیات رسید در یک نگاه."
          help="رسید را دوباره چاپ کنید، فاکتور فروش را تا پیش از بستن روز ویرایش کنید یا برگشت جزئی بزنید. فاکتور موقت را از همینجا تسویه یا حذف کنید. فقط مقدار باقیمانده قابل برگشت است و بازپرداخت باید با روش واقعی پرداخت هماهنگ باشد.">
          <div class="heading-metric"><strong>{{ fa(model.lineCount()) }}</strong><span>ردیف فاکتور</span></div>
        </app-page-header>

        @if (model.sale(); as sale) {
          <div class="head-row">
            <button type="button" class="pos-btn pos-btn--ghost back" (click)="model.back()">‹ بازگشت</button>
            <h2 class="number">{{ fa(sale.shomareDastgah) }}</h2>
            @if (stateBadge(sale); as state) {
              <span class="pos-badge state" [class.state--batel]="sale.vaziat === 'batel'">{{ state }}</span>
            }
            <span class="pos-badge sync" [class]="badgeClass(sale.syncStatus)">{{ statusLabel(sale.syncStatus) }}</span>
          </div>

          @if (sale.vaziat === 'batel') {
            <div class="alert voided" role="alert"> این فاکتور باطل شده است @if (sale.batelElat) {<span> — دلیل: </span><span class="void-reason">{{ sale.batelElat }}</span>}</div>
          }
          @if (sale.serverMessage) {
            <div class="alert server-message" role="alert">{{ sale.serverMessage }}</div>
          }

          <section class="pos-card lines">
            @for (line of sale.kalaList; track $index) {
              <div class="line-row">
                <strong class="line-name">{{ model.kalaName(line.kalaId) }}</strong>
                <span class="line-detail muted">{{ fa(line.teadad) }} × {{ rial(line.mablaghVahed) }}</span>
                <span class="line-amount">{{ rial(lineTotal(line)) }}</span>
              </div>
            }
            <div class="totals">
              <div class="total-row"><span>تخفیف</span><span class="takhfif">{{ rial(sale.takhfif) }}</span></div>
              <div class="total-row"><span>مالیات/عوارض</span><span class="maliat">{{ rial(sale.maliat) }}</span></div>
              <div class="total-row grand-total"><span>جمع کل</span><strong class="mablagh-kol">{{ rial(sale.mablaghKol) }}</strong></div>
            </div>
          </section>

          <div class="actions">
            @if (sale.vaziat === 'movaghat') {
              <button type="button" class="pos-btn pos-btn--primary" [disabled]="model.busy()" (click)="model.edit()"> تسویه / ویرایش </button>
              <button type="button" class="pos-btn pos-btn--danger" [disabled]="model.busy()" (click)="model.askDelete()"> حذف فاکتور موقت </button>
            } @else {
              <button type="button" class="pos-btn pos-btn--ghost" (click)="model.reprint()">چاپ دوباره</button>
              @if (sale.vaziat !== 'batel' && sale.noe === 'forosh' && !model.voiding() && !model.returning()) {
                <button type="button" class="pos-btn pos-btn--danger" [disabled]="model.voidDisabled()" (click)="model.startVoid()"> ابطال فاکتور </button>
                <button type="button" class="pos-btn" (click)="model.startReturn()">برگشت جزئی</button>
              }
            }
          </div>

          @if (sale.noe === 'forosh') {
            @if (model.hasReturns()) {
              <p class="note muted">این فاکتور برگشت دارد و دیگر ابطال نمیشود.</p>
            }
            @if (sale.vaziat !== 'batel' && sale.syncStatus === 'dropped') {
              <p class="note muted">این فاکتور از صف ارسال حذف شده و ابطال نمیشود.</p>
            }
          }
          @if (model.returnNotice()) {
            <div class="return-notice" role="status">{{ model.returnNotice() }}</div>
          }
          @if (model.actionError()) {
            <div class="alert action-error" role="alert">{{ model.actionError() }}</div>
          }

          @if (model.voiding()) {
            <section class="pos-card void-panel">
              <h2>ابطال فاکتور</h2>
              <label class="field">
                <span>دلیل ابطال (الزامی)</span>
                <input type="text" name="voidElat" autocomplete="off" [value]="model.voidElat()" (input)="model.voidElat.set(inputValue($event))" />
              </label>
              <p class="muted">پس از تأیید مدیر، فاکتور «باطل» میشود و از جمعهای روز/شیفت بیرون میرود؛ کالاها به موجودی برمیگردند.</p>
              @if (model.voidError()) {
                <div class="alert" role="alert">{{ model.voidError() }}</div>
              }
              <div class="panel-actions">
                <button type="button" class="pos-btn pos-btn--ghost" (click)="model.cancelVoid()">انصراف</button>
                <button type="button" class="pos-btn pos-btn--danger" [disabled]="model.busy()" (click)="model.submitVoid()"> ادامه و تأیید مدیر </button>
              </div>
            </section>
          }

          @if (model.returning()) {
            <section #returnPanel class="pos-card return-panel">
              <h2>برگشت جزئی</h2>
              <!-- A long sale's rows scroll here, so the refund and «ثبت برگشت» stay in sight with the heading. -->
              <div class="return-rows">
                @for (row of model.returnRows(); track $index; let i = $index) {
                  <div class="return-row">
                    <label class="return-pick">
                      <input type="checkbox" [checked]="row.selected" (change)="model.setSelected(i, checked($event))" />
                      <span>{{ row.kalaName }}</span>
                    </label>
                    <span class="remaining muted">باقی قابل برگشت: {{ fa(remaining(row)) }}</span>
                    <input class="return-qty ltr" type="text" inputmode="decimal" autocomplete="off" [attr.aria-label]="'مقدار برگشت ' + row.kalaName"
                           [disabled]="!row.selected" [value]="fa(row.returnQty)" (input)="model.setReturnQty(i, inputValue($event))" />
                  </div>
                }
              </div>
              <label class="field">
                <span>روش بازپرداخت</span>
                <select name="refundMethod" [value]="model.refundMethod()" (change)="model.refundMethod.set(refundValue($event))">
                  <option value="naghd">نقد</option>
                  <option value="pos">کارتخوان</option>
                </select>
              </label>
              <!-- Its line is kept while empty, so the buttons under it do not move when a row is chosen. -->
              <p class="refund-preview" role="status">{{ model.refundPreview() }}</p>
              @if (model.returnError()) {
                <div class="alert" role="alert">{{ model.returnError() }}</div>
              }
              <div class="panel-actions">
                <button type="button" class="pos-btn pos-btn--ghost" (click)="model.cancelReturn()">انصراف</button>
                <button type="button" class="pos-btn pos-btn--primary" [disabled]="model.busy()" (click)="model.submitReturn()">ثبت برگشت</button>
              </div>
            </section>
          }
        }
      </div>

      @if (model.confirmDelete()) {
        <app-confirm-dialog title="حذف فاکتور موقت؟" danger
          message="فاکتور حذف و کالاهایش به موجودی انبار برمیگردد. این کار برگشتپذیر نیست."
          confirmLabel="بله، حذف" (confirm)="model.deleteMovaghat()" (cancel)="model.confirmDelete.set(false)" />
      }
    </div>
  `,
  styles: `
    .column {
      display: grid;
      align-content: start;
      gap: 16px;
      width: 100%;
      max-width: 560px;
      margin-inline: auto;
    }
    .head-row {
      display: flex;
      flex-wrap: wrap;
      align-items: center;
      gap: 10px;
    }
    .head-row .number {
      margin: 0;
      font-size: 20px;
    }
    .state {
      background: var(--warn-bg);
      color: var(--warn);
    }
    .state--batel {
      background: var(--danger-bg);
      color: var(--danger);
    }
    .lines {
      display: grid;
      gap: 10px;
    }
    .line-amount {
      direction: ltr;
    }
    .totals {
      display: grid;
      gap: 6px;
      border-top: 1px solid var(--border);
      padding-top: 10px;
    }
    .total-row {
      display: flex;
      justify-content: space-between;
    }
    .actions,
    .panel-actions {
      display: flex;
      flex-wrap: wrap;
      gap: 8px;
    }
    .return-notice {
      border-radius: 8px;
      padding: 10px 12px;
      background: var(--success-bg);
      color: var(--success);
    }
    .note {
      margin: 0;
      font-size: 13px;
    }
    .field {
      display: grid;
      gap: 6px;
    }
    .return-rows {
      display: grid;
      gap: 8px;
      max-height: 45vh;
      overflow-y: auto;
      padding-inline-end: 2px;
    }
    .return-row {
      display: grid;
      grid-template-columns: minmax(0, 1fr) 96px;
      align-items: center;
      gap: 4px 10px;
    }
    .return-pick {
      display: flex;
      align-items: center;
      gap: 8px;
    }
    .remaining {
      grid-column: 1;
      font-size: 12px;
    }
    .return-row > .return-qty {
      grid-column: 2;
      grid-row: 1 / 3;
    }
    .refund-preview {
      min-height: 1.6em;
      margin: 0;
      font-weight: 700;
    }
    .return-panel {
      scroll-margin-block: 12px;
    }
  `,
})
export class SaleDetailPage {
  private readonly store = inject(POS_STORE);
  private readonly router = inject(Router);
  private readonly builder = inject(SaleBuilderService);
  private readonly printer = inject(POS_PRINTER);
  private readonly session = inject(DeviceSessionService);
  private readonly operators = inject(OperatorSessionService);
  /** One for the life of the page. */
  readonly voidService = inject(SaleVoidService);

  protected readonly model = new SaleDetailModel({
    getSale: (id) => this.store.getSale(id),
    allKala: () => this.store.allKala(),
    returnsOfSale: (clientUuid) => this.store.returnsOfSale(clientUuid),
    allRaveshPardakht: () => this.store.allRaveshPardakht(),
    deleteMovaghat: (sale) => this.builder.deleteMovaghat(sale),
    finalizeSale: (cart, payments, options) => this.builder.finalizeSale(cart, payments, options),
    voidSale: (sale, reason) => this.voidService.voidSale(sale, reason),
    printReceipt: (view) => this.printer.printReceipt(view),
    company: () => this.session.company(),
    dastgah: () => this.session.dastgah(),
    posDevices: () => this.session.posDevices(),
    operator: () => this.operators.operator(),
    navigate: (path, queryParams) => this.router.navigate([path], { queryParams }),
  });

  protected readonly fa = toFa;
  protected readonly rial = formatRial;
  protected readonly lineTotal = lineTotal;
  protected readonly remaining = remainingText;
  protected readonly statusLabel = detailStatusLabel;
  protected readonly badgeClass = badgeClass;
  protected readonly stateBadge = vaziatBadge;

  private readonly returnPanel = viewChild<ElementRef<HTMLElement>>('returnPanel');

  constructor() {
    // «برگشت جزئی» opens the panel under the sale's lines, often below the fold: it is scrolled into
    // sight as soon as it is drawn, once per opening.
    afterRenderEffect(() => this.returnPanel()?.nativeElement.scrollIntoView?.({ block: 'nearest' }));
    const subscription = inject(ActivatedRoute).paramMap.subscribe((params) => {
      this.model.load(params.get('id')).catch((e) => console.error('[history] reading the sale failed', e));
    });
    inject(DestroyRef).onDestroy(() => subscription.unsubscribe());
  }

  protected inputValue(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }

  protected checked(event: Event): boolean {
    return (event.target as HTMLInputElement).checked;
  }

  protected refundValue(event: Event): RefundMethod {
    return (event.target as HTMLSelectElement).value === 'pos' ? 'pos' : 'naghd';
  }
}
