import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { PageHeaderComponent } from '../ui/page-header';
import { toFa } from '../text';
import { POS_STORE } from '../store';
import { STATUS_LABELS, SyncPageModel, kindLabel, lastSyncText } from './sync-page-model';
import { SyncService } from './sync.service';

/** The register's communication centre: network, counts, the last failure and the outbox rows. */
@Component({
  selector: 'app-sync-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent],
  template: `
    <div class="sync-page">
      <app-page-header title="همگامسازی" section="مرکز ارتباط" icon="sync"
        description="وضعیت ارتباط، اطلاعات تازه و صف ارسال دستگاه."
        help="آنلاین بودن شبکه، تأیید سرور نیست. خطای ارتباط و پیام هر رکورد را بررسی کنید. دریافت کامل، اطلاعات مرجع را تازه میکند؛ تلاش دوباره، رکوردهای خطادار را مجدداً ارسال میکند.">
        <div class="figure"><strong>{{ fa(sync.pendingCount()) }}</strong><span>رکورد در انتظار ارسال</span></div>
      </app-page-header>

      <div class="summary pos-card">
        <div><span class="caption">اتصال شبکه</span>
          <strong [class.ok]="sync.online()" [class.bad]="!sync.online()">{{ sync.online() ? 'آنلاین' : 'آفلاین' }}</strong></div>
        <div><span class="caption">در صف ارسال</span><strong>{{ fa(sync.pendingCount()) }}</strong></div>
        <div><span class="caption">خطا</span><strong [class.bad]="sync.errorCount() > 0">{{ fa(sync.errorCount()) }}</strong></div>
        <div><span class="caption">آخرین همگامسازی</span><strong>{{ lastSync() }}</strong></div>
      </div>

      @if (sync.lastError(); as lastError) {
        <div class="alert" role="alert">{{ lastError }}</div>
      }
      @for (notice of sync.pullNotices(); track notice) {
        <p class="pull-notice" role="status">{{ notice }}</p>
      }

      <div class="actions">
        <button type="button" class="pos-btn pos-btn--primary" [disabled]="model.pulling()" (click)="model.forceFullPull()">
          {{ model.pulling() ? 'در حال دریافت…' : 'دریافت کامل مجدد' }}
        </button>
        <button type="button" class="pos-btn" [disabled]="sync.errorCount() === 0" (click)="model.retryAll()">تلاش دوباره برای همهٔ خطاها</button>
      </div>

      @if (model.pulling() && model.progress()) {
        <p class="progress">{{ model.progressText() }}</p>
      }

      <h2>صف ارسال</h2>
      @if (model.notice(); as notice) {
        <div class="alert" role="alert">{{ notice }}</div>
      }
      @for (row of model.outbox(); track row.id ?? row.clientUuid) {
        <div class="row pos-card">
          <div class="row-head">
            <span class="kind">{{ kindLabel(row.kind) }}</span>
            <span class="badge badge--{{ row.status }}">{{ statusLabels[row.status] }}</span>
          </div>
          @if (row.message) {
            <p class="message">{{ row.message }}</p>
          }
          @if (row.status === 'error') {
            <div class="row-actions">
              <button type="button" class="pos-btn" (click)="model.retryOne(row)">تلاش دوباره</button>
              <button type="button" class="pos-btn pos-btn--danger" (click)="model.deleteOne(row)">حذف از صف (تأیید مدیر)</button>
            </div>
          }
        </div>
      } @empty {
        <p class="empty muted">صف ارسال خالی است</p>
      }
    </div>
  `,
  styles: `
    .sync-page { display: grid; gap: 12px; max-width: 640px; margin: 0 auto; }
    .figure { display: grid; justify-items: center; }
    .summary { display: grid; grid-template-columns: 1fr 1fr; gap: 12px; padding: 16px; }
    .summary > div { display: grid; gap: 4px; }
    .caption { font-size: .8rem; color: var(--muted); }
    .ok { color: var(--success, #067647); }
    .bad { color: var(--danger, #b42318); }
    .alert { padding: 10px 12px; border-radius: 8px; background: var(--danger-bg); color: var(--danger); }
    .actions, .row-actions { display: flex; gap: 8px; flex-wrap: wrap; }
    h2 { margin: 8px 0 0; font-size: 1rem; }
    .row { display: grid; gap: 6px; padding: 12px; }
    .row-head { display: flex; justify-content: space-between; align-items: center; }
    .message, .progress, .empty { margin: 0; }
    .pull-notice { margin: 0; padding: 8px 12px; border-radius: 8px; background: var(--warn-bg); color: var(--warn); }
    .badge { padding: 2px 8px; border-radius: 999px; font-size: .8rem; }
    .badge--pending { background: var(--warn-bg); color: var(--warn); }
    .badge--sent { background: var(--success-bg); color: var(--success); }
    .badge--error { background: var(--danger-bg); color: var(--danger); }
  `,
})
export class SyncPage {
  protected readonly sync = inject(SyncService);
  private readonly store = inject(POS_STORE);

  protected readonly statusLabels = STATUS_LABELS;
  protected readonly kindLabel = kindLabel;
  protected readonly fa = toFa;
  protected readonly lastSync = computed(() => lastSyncText(this.sync.lastSyncAt()));

  protected readonly model = new SyncPageModel({
    listOutbox: () => this.store.listOutbox(),
    forceFullPull: (onProgress) => this.sync.forceFullPull(onProgress),
    retryAllErrors: () => this.sync.retryAllErrors(),
    retryItem: (id) => this.sync.retryItem(id),
    deleteOutboxItem: (id) => this.sync.deleteOutboxItem(id),
  });

  constructor() {
    void this.model.refresh();
  }
}
