import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { toFa } from '../text';
import { DesktopUpdateService } from './desktop-update.service';

/** Announces a newer version of the program and installs it on a click. */
@Component({
  selector: 'app-desktop-update-banner',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (updater.available(); as version) {
      <div class="update-banner" role="status">
        <span class="update-banner__text">نسخهٔ تازهٔ برنامه ({{ toFa(version) }}) آماده است. <span class="update-banner__detail">{{ detail }}</span>
          @if (updater.error(); as error) {
            <strong class="update-banner__error">{{ error }}</strong>
          }
        </span>
        <button type="button" class="pos-btn pos-btn--primary pos-btn--sm" [disabled]="updater.installing()" (click)="install()">
          {{ label() }}
        </button>
      </div>
    }
  `,
  styles: `
    .update-banner {
      display: flex;
      flex-wrap: wrap;
      align-items: center;
      justify-content: space-between;
      gap: 12px;
      margin: 8px 12px 0;
      padding: 10px 14px;
      border: 1px solid var(--primary);
      border-radius: 10px;
      line-height: 1.9;
    }
    .update-banner .pos-btn { flex-shrink: 0; }
    .update-banner__error { display: block; color: var(--danger); }
    :host-context(.access-content) .update-banner { margin: 10px 0 0; font-size: 12px; }
    @media (max-width: 700px) {
      .update-banner { padding: 6px 10px; gap: 8px; font-size: 11px; flex-wrap: nowrap; }
      .update-banner__detail { display: none; }
    }
  `,
})
export class DesktopUpdateBannerComponent {
  protected readonly updater = inject(DesktopUpdateService);
  protected readonly toFa = toFa;

  protected readonly detail = this.updater.isAndroid
    ? 'فایل نصب دانلود میشود؛ پس از دانلود بازش کنید و «بهروزرسانی» را بزنید. اطلاعات و فروشهای ارسالنشده محفوظ میمانند.'
    : 'نصب، برنامه را چند ثانیه میبندد و دوباره باز میکند؛ اطلاعات و فروشهای ارسالنشده محفوظ میمانند.';

  protected readonly label = computed(() => {
    if (this.updater.isAndroid) return 'دانلود نسخهٔ تازه';
    return this.updater.installing() ? 'در حال نصب…' : 'نصب و راهاندازی دوباره';
  });

  /** On Android a failure of the system opener is left to the root error handler. */
  protected install(): void {
    void this.updater.install();
  }
}
