import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { ConfirmDialogComponent } from '../ui/confirm-dialog';
import { PageHeaderComponent } from '../ui/page-header';
import { formatRial, toFa } from '../text';
import { POS_STORE } from '../store';
import { DeviceApiService, SyncService } from '../sync';
import { RuzPageModel } from './ruz-page-model';

/** The device's working day: the server's figures, today's unsent local totals and the day close. */
@Component({
  selector: 'app-ruz-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, ConfirmDialogComponent],
  template: `
    <div class="page workspace-page" data-page="day">
      <app-page-header title="گزارش روز" section="عملکرد صندوق" icon="chart"
        description="تصویر روشن روز کاری؛ ارقام سرور و صف محلی را جدا ببینید. مبالغ به ریال."
        help="مبالغ ریال هستند. جمع سرور و جمع محلی ارسالنشده دو منبع جدا دارند و نباید دوباره شمرده شوند. بستن روز پس از خالی شدن صف و بررسی خطاها، اسناد نهایی را در سرور ایجاد میکند.">
        <div class="heading-metric"><strong>{{ fa(local().count) }}</strong><span>فاکتور محلی ارسالنشده</span></div>
      </app-page-header>

      <section class="pos-card server-day">
        <h2>روز سرور</h2>
        @if (model.loadingServer()) {
          <p class="muted">در حال دریافت…</p>
        } @else if (model.serverRuz(); as day) {
          <div class="grid">
            <div><span>وضعیت</span><strong>{{ day.open ? 'باز' : 'بسته' }}</strong></div>
            <div><span>تعداد فروش</span><strong>{{ fa(day.tedadForosh) }}</strong></div>
            <div><span>جمع فروش</span><strong>{{ rial(day.jameForosh) }}</strong></div>
            <div><span>جمع برگشت</span><strong>{{ rial(day.jameBargasht) }}</strong></div>
            <div><span>نقد</span><strong>{{ rial(day.jameNaghd) }}</strong></div>
            <div><span>کارتخوان</span><strong>{{ rial(day.jamePos) }}</strong></div>
            <div><span>نسیه</span><strong>{{ rial(day.jameNasie) }}</strong></div>
            <div><span>کارتبهکارت/انتقال</span><strong>{{ rial(day.jameEnteghal) }}</strong></div>
            <div><span>باطلشده</span><strong>{{ fa(day.tedadBatel) }}</strong></div>
          </div>
          @if (day.tedadMovaghat > 0) {
            <div class="alert" role="alert">{{ fa(day.tedadMovaghat) }} فاکتور موقتِ تسویهنشده هست؛ تا تسویه یا حذف نشوند روز بسته نمیشود («فروشها» ← فقط موقت).</div>
          }
          @if (day.tedadShiftBaz > 0) {
            <div class="alert" role="alert">{{ fa(day.tedadShiftBaz) }} شیفت باز هست؛ تا بستن همهٔ شیفتها روز بسته نمیشود (منوی «شیفت»).</div>
          }
        } @else {
          <p class="server-message">{{ model.serverError() ?? 'برای دیدن وضعیت روز سرور، باید آنلاین باشید.' }}</p>
        }
        <button type="button" class="pos-btn refresh" [disabled]="!sync.online()" (click)="refresh()">بهروزرسانی</button>
      </section>

      <section class="pos-card local-day">
        <h2>جمع محلی (ارسالنشده)</h2>
        <div class="grid">
          <div><span>تعداد فروش</span><strong>{{ fa(local().count) }}</strong></div>
          <div><span>جمع فروش</span><strong>{{ rial(local().forosh) }}</strong></div>
          <div><span>جمع برگشت</span><strong>{{ rial(local().bargasht) }}</strong></div>
          <div><span>نقد</span><strong>{{ rial(local().naghd) }}</strong></div>
          <div><span>کارتخوان</span><strong>{{ rial(local().pos) }}</strong></div>
          <div><span>نسیه</span><strong>{{ rial(local().nasie) }}</strong></div>
          <div><span>کارتبهکارت/انتقال</span><strong>{{ rial(local().enteghal) }}</strong></div>
        </div>
      </section>

      <section class="pos-card day-close">
        <h2>بستن روز</h2>
        <p>بستن روز، فاکتورها و اسناد حسابداری نهایی آن روز را روی سرور میسازد. این کار برگشتپذیر نیست.</p>
        @if (model.dayClosedHere()) {
          <p class="close-done" role="status">{{ model.closeDisabledReason() }}</p>
        } @else if (!model.canClose()) {
          <p class="reason">{{ model.closeDisabledReason() }}</p>
        }
        <button type="button" class="pos-btn pos-btn--danger close-action"
                [disabled]="!model.canClose() || model.closing()" (click)="model.requestClose()">بستن روز</button>
        @if (model.closeError(); as closeError) {
          <div class="alert" role="alert">{{ closeError }}</div>
        }
      </section>

      @if (model.confirmClose()) {
        <app-confirm-dialog title="بستن روز" danger
          message="با بستن روز، فاکتورهای فروش/برگشت، سند حسابداری تجمیعی روزانه و حوالهٔ انبار این دستگاه برای این روز ساخته میشود. این عملیات برگشتپذیر نیست."
          confirmLabel="بله، روز را ببند" cancelLabel="انصراف"
          (confirm)="close()" (cancel)="model.cancelClose()" />
      }
    </div>
  `,
  styles: `
    /* Outside the workspace frame's rules: one column, as a narrow window shows it. */
    .page { display: grid; gap: 12px; max-width: 560px; margin: 0 auto; }
    .grid span { font-size: .8rem; color: var(--muted); }
    .server-message { margin: 0; }
    .refresh { justify-self: start; }
  `,
})
export class RuzPage {
  protected readonly sync = inject(SyncService);
  private readonly api = inject(DeviceApiService);
  private readonly store = inject(POS_STORE);

  protected readonly fa = toFa;
  protected readonly rial = formatRial;

  protected readonly model = new RuzPageModel({
    getRuz: () => this.api.getRuz(),
    bastanRuz: () => this.api.bastanRuz(),
    salesBetween: (from, to) => this.store.salesBetween(from, to),
    online: this.sync.online,
    pendingCount: this.sync.pendingCount,
    errorCount: this.sync.errorCount,
    now: () => new Date(),
  });
  protected readonly local = this.model.localTotals;

  constructor() {
    void this.model.refresh();
  }

  protected refresh(): void {
    void this.model.refresh();
  }

  protected close(): void {
    void this.model.doClose();
  }
}
