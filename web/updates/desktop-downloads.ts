import { ChangeDetectionStrategy, Component } from '@angular/core';

import { isDesktopShell } from '../host-bridge/host-bridge';
import { DOWNLOAD_BASE, detectOs, installersFor } from './installers';

/** Links to the register's installers, the visitor's own system first; shown only outside the desktop program. */
@Component({
  selector: 'app-desktop-downloads',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (!isDesktop) {
      <div class="desktop-downloads">
        <p class="desktop-downloads__title">دانلود برنامهٔ نصبی صندوق</p>
        <div class="desktop-downloads__list">
          @for (item of downloads; track item.file) {
            <a class="pos-btn pos-btn--sm" [class.pos-btn--primary]="item.os === os" [class.pos-btn--ghost]="item.os !== os"
               [href]="base + item.file" download rel="noopener">{{ item.label }}</a>
          }
        </div>
        <p class="desktop-downloads__note">چاپ رسید بدون پنجرهٔ چاپ (ویندوز) و اطلاع از نسخهٔ تازه. هر نصب دستگاه جداگانهای است و کد فعالسازی خودش را میخواهد.</p>
      </div>
    }
  `,
  styles: `
    .desktop-downloads { display: grid; gap: 8px; }
    .desktop-downloads__title { margin: 0; font-weight: 600; font-size: 13px; }
    .desktop-downloads__list { display: flex; flex-wrap: wrap; gap: 8px; }
    .desktop-downloads__list a { text-decoration: none; }
    .desktop-downloads__note { margin: 0; color: var(--muted); font-size: 12px; line-height: 1.9; }
  `,
})
export class DesktopDownloadsComponent {
  readonly isDesktop = isDesktopShell;
  readonly base = DOWNLOAD_BASE;
  readonly os = detectOs(typeof navigator === 'undefined' ? '' : navigator.userAgent);
  readonly downloads = installersFor(this.os);
}
