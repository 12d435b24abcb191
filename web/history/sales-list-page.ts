import { CdkFixedSizeVirtualScroll, CdkVirtualForOf, CdkVirtualScrollViewport } from '@angular/cdk/scrolling';
import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { Router } from '@angular/router';

import { PageHeaderComponent } from '../ui/page-header';
import { formatRial, toFa } from '../text';
import { POS_STORE, type Sale } from '../store';
import { badgeClass, formatSaleDate, listStatusLabel, vaziatBadge } from './sale-text';
import { SalesListModel } from './sales-list-model';

/** Height of a row plus the gap under it; the virtual list places rows by this step. */
export const SALES_ROW_STEP_PX = 96;

/** The invoices made on this device, found by number, each opening its detail. */
@Component({
  selector: 'app-sales-list-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, CdkVirtualScrollViewport, CdkFixedSizeVirtualScroll, CdkVirtualForOf],
  template: `
    <div class="page workspace-page" data-page="sales">
      <app-page-header title="فروشها و مرجوعی" section="سوابق صندوق" icon="receipt"
        description="هر فروش، یک رسید روشن؛ سوابق و وضعیت ارسال را دنبال کنید."
        help="با انتخاب هر فاکتور، ردیفها و رسید آن را ببینید. چاپ مجدد، ویرایش، برگشت جزئی و تسویهٔ فاکتور موقت از جزئیات فروش در دسترس است. وضعیت «در صف» به معنی تأیید سرور نیست.">
        <div class="heading-metric"><strong>{{ model.complete() ? fa(filtered().length) : '…' }}</strong><span>فاکتور در این فهرست</span></div>
      </app-page-header>

      <div class="toolbar">
        <input class="search" type="search" name="q" autocomplete="off" placeholder="جستوجوی شماره فاکتور…"
               [value]="model.query()" (input)="model.query.set(inputValue($event))" />
        <label class="today-toggle"><input type="checkbox" name="todayOnly" [checked]="model.todayOnly()"
               (change)="model.todayOnly.set(checked($event))" /> فقط امروز </label>
        <label><input type="checkbox" name="movaghatOnly" [checked]="model.movaghatOnly()"
               (change)="model.movaghatOnly.set(checked($event))" /> فقط موقت ({{ model.complete() ? fa(model.movaghatCount()) : '…' }}) </label>
        <button type="button" class="pos-btn pos-btn--ghost return-no-invoice" (click)="model.returnWithoutInvoice()"> ↶ برگشت بدون فاکتور </button>
      </div>

      <div class="list-caption"><span>شماره و نوع فاکتور</span><span>مبلغ و وضعیت ارسال</span></div>
      @if (loadFailed()) {
        <div class="alert" role="alert">خواندن فروشهای این دستگاه ناموفق بود؛ صفحه را دوباره باز کنید.</div>
      } @else if (model.loaded()) {
        @if (filtered().length === 0) {
          <p class="empty">{{ model.complete() ? 'فروشی یافت نشد' : 'در حال خواندن همهٔ فروشها…' }}</p>
        } @else {
          <cdk-virtual-scroll-viewport class="list-viewport" [itemSize]="rowStep" minBufferPx="400" maxBufferPx="800">
            <button *cdkVirtualFor="let sale of filtered(); trackBy: trackSale" type="button" class="row" (click)="model.open(sale)">
              <div class="row-main">
                <strong class="number">{{ fa(sale.shomareDastgah) }}</strong>
                @if (sale.noe === 'bargasht') {
                  <span class="pos-badge kind kind--bargasht"> برگشت </span>
                } @else {
                  <span class="pos-badge kind"> فروش </span>
                }
                @if (stateBadge(sale); as state) {
                  <span class="pos-badge state" [class.state--batel]="sale.vaziat === 'batel'">{{ state }}</span>
                }
              </div>
              <div class="row-meta muted">{{ formatDate(sale.tarikh) }}</div>
              <div class="amount">{{ rial(sale.mablaghKol) }} <small>ریال</small></div>
              <span class="pos-badge sync" [class]="badgeClass(sale.syncStatus)">{{ statusLabel(sale.syncStatus) }}</span>
            </button>
          </cdk-virtual-scroll-viewport>
        }
      }
    </div>
  `,
  styles: `
    .list-viewport {
      flex: 1;
      min-height: 200px;
    }
    .row {
      box-sizing: border-box;
      width: 100%;
      height: 88px;
      margin-bottom: 8px;
      padding: 12px 18px;
      overflow: hidden;
      border: 1px solid var(--border);
      border-radius: 14px;
      background: var(--surface);
      color: var(--text);
      font: inherit;
      text-align: start;
      cursor: pointer;
    }
    .row-main {
      display: flex;
      align-items: center;
      gap: 8px;
      min-width: 0;
      white-space: nowrap;
    }
    .number {
      font-size: 17px;
    }
    .row-meta {
      font-size: 12px;
    }
    .amount small {
      font-size: 11px;
      color: var(--muted);
    }
    .kind {
      background: var(--pos-surface-2);
      color: var(--text);
    }
    .kind--bargasht,
    .state {
      background: var(--warn-bg);
      color: var(--warn);
    }
    .state--batel {
      background: var(--danger-bg);
      color: var(--danger);
    }
    /* A narrow window keeps the number and date on the right, the amount above the send state. */
    @media (max-width: 700px) {
      :host .workspace-page.workspace-page[data-page='sales'] .row {
        grid-template-columns: minmax(0, 1fr) auto;
        padding: 10px 12px;
      }
      :host .workspace-page.workspace-page[data-page='sales'] .amount {
        grid-row: 1;
        font-size: 16px;
      }
      :host .workspace-page.workspace-page[data-page='sales'] .row > .pos-badge {
        grid-column: 2;
        grid-row: 2;
      }
    }
  `,
})
export class SalesListPage {
  private readonly store = inject(POS_STORE);
  private readonly router = inject(Router);

  protected readonly model = new SalesListModel({
    recentSales: (limit) => this.store.recentSales(limit),
    allSales: () => this.store.allSales(),
    now: () => new Date(),
    navigate: (path, queryParams) => this.router.navigate([path], { queryParams }),
  });
  readonly filtered = this.model.filtered;

  protected readonly loadFailed = signal(false);
  protected readonly rowStep = SALES_ROW_STEP_PX;
  protected readonly fa = toFa;
  protected readonly rial = formatRial;
  protected readonly formatDate = formatSaleDate;
  protected readonly statusLabel = listStatusLabel;
  protected readonly badgeClass = badgeClass;
  protected readonly stateBadge = vaziatBadge;

  constructor() {
    this.model.load().catch((e) => {
      console.error('[history] reading the sales failed', e);
      this.loadFailed.set(true);
    });
  }

  protected trackSale(_: number, sale: Sale): number | string {
    return sale.id ?? sale.clientUuid;
  }

  protected inputValue(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }

  protected checked(event: Event): boolean {
    return (event.target as HTMLInputElement).checked;
  }
}
