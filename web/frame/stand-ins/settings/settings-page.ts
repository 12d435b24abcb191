// Stand-in for the device settings page until it is built (a folder of its own, since the sync area
// takes the update stand-in from the folder above): the page header and, where card readers can
// be driven, the card-reader section; elsewhere the placeholder's text.
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { CARD_READER_HOST, CardReaderSettingsComponent } from '../../../payment/card';
import { PageHeaderComponent } from '../../widgets/page-header';

@Component({
  selector: 'app-settings-page',
  imports: [PageHeaderComponent, CardReaderSettingsComponent],
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="page workspace-page" data-page="settings">
      <app-page-header title="تنظیمات صندوق" section="شخصیسازی دستگاه" icon="settings" />
      @if (cardReaders) {
        <app-card-reader-settings />
      } @else {
        <p class="muted">این بخش هنوز در دسترس نیست.</p>
      }
    </div>
  `,
})
export class SettingsPage {
  protected readonly cardReaders = inject(CARD_READER_HOST).supported;
}
