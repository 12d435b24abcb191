import { CdkFixedSizeVirtualScroll, CdkVirtualForOf, CdkVirtualScrollViewport } from '@angular/cdk/scrolling';
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { PageHeaderComponent } from '../ui/page-header';
import { CameraScanButtonComponent, type ScanHandler } from '../sale/camera';
import { PictureComponent } from '../sale/pictures';
import { listPriceText, toFa, UNREADABLE_PRICE } from '../text';
import { POS_STORE, type Kala } from '../store';
import { lastSyncText } from '../sync/sync-page-model';
import { KalaCatalogue, stockOf } from './kala-catalogue';
import { trackLoad } from './page-load';

/** The step of the virtual list: a 72 px row and the 8 px under it. */
export const KALA_ROW_STEP_PX = 80;

/** The products this device knows, with price, unit and stock; read-only. */
@Component({
  selector: 'app-kala-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, CameraScanButtonComponent, PictureComponent, CdkVirtualScrollViewport, CdkFixedSizeVirtualScroll, CdkVirtualForOf],
  template: `
    <div class="page workspace-page" data-page="catalog">
      <app-page-header title="کالاها" section="کاتالوگ فروشگاه" icon="box"
        description="قیمت و موجودی کالاها، همیشه در دسترس صندوق."
        help="اطلاعات کالاها فقط خواندنی است. نام، کد یا بارکد را جستجو کنید و گروه را انتخاب کنید؛ روی گوشی با دکمهٔ دوربین بارکد کالا را اسکن کنید. تغییر کالا و قیمت در پنل اصلی انجام میشود؛ برای دریافت اطلاعات تازه به همگامسازی بروید.">
        <div class="heading-metric"><strong>{{ fa(shown().length) }}</strong><span>کالای نمایشدادهشده</span></div>
      </app-page-header>

      <div class="toolbar">
        <input class="search" type="search" name="kalaSearch" autocomplete="off" placeholder="نام، کد یا بارکد…"
               [value]="catalogue.query()" (input)="catalogue.query.set(inputValue($event))" />
        <app-camera-scan-button [continuous]="false" [handler]="scanToSearch" />
        <select name="kalaGroup" aria-label="گروه کالا" (change)="catalogue.chooseGroup(inputValue($event))">
          <option value="" [selected]="catalogue.groupId() === null">همه گروهها</option>
          @for (group of catalogue.groups(); track group.id) {
            <option [value]="group.id" [selected]="catalogue.groupId() === '' + group.id">{{ group.name }}</option>
          }
        </select>
      </div>

      <div class="list-caption"><span>نام کالا و موجودی</span><span>قیمت فروش · ریال</span></div>
      <p class="last-pull muted">آخرین دریافت کالاها: {{ pullTime(catalogue.lastPullSince()) }}</p>
      @if (loadFailed()) {
        <div class="alert" role="alert">خواندن کالاهای این دستگاه ناموفق بود؛ صفحه را دوباره باز کنید.</div>
      } @else if (loaded()) {
        @if (shown().length === 0) {
          <p class="empty">کالایی یافت نشد</p>
        }
        <!-- Hidden rather than removed while empty: the next key press then needs no new viewport. -->
        <cdk-virtual-scroll-viewport class="list-viewport" [class.is-empty]="shown().length === 0" [itemSize]="rowStep" minBufferPx="160" maxBufferPx="320">
          <div *cdkVirtualFor="let kala of shown(); trackBy: trackKala" class="row pos-card">
            <app-picture class="thumb" [class.thumb--empty]="!kala.imageUrl" [src]="kala.imageUrl" [alt]="kala.name" />
            <div class="row-text">
              <strong class="name" [title]="kala.name">{{ kala.name }}</strong>
              <div class="row-meta muted">
                کد {{ fa(kala.code) }}، {{ kala.vahedName }}@if (stock(kala); as s) {، موجودی {{ fa(s.text) }}
                  @if (s.out) {
                    <span class="pos-badge out-of-stock">ناموجود</span>
                  }
                }
              </div>
            </div>
            @let price = priceText(kala.sellPrice);
            <div class="price" [class.unreadable]="price === unreadablePrice">{{ price }} @if (price !== unreadablePrice) {<small>ریال</small>}</div>
          </div>
        </cdk-virtual-scroll-viewport>
      }
    </div>
  `,
  styles: `
    .list-viewport.is-empty {
      display: none;
    }
    .last-pull {
      margin: 0;
      font-size: 12px;
    }
    .row-text {
      flex: 1;
      min-width: 0;
    }
    .name {
      display: block;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .row-meta {
      font-size: 12px;
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .price small {
      font-size: 11px;
      color: var(--muted);
    }
    .price.unreadable {
      color: var(--danger);
    }
  `,
})
export class KalaPage {
  protected readonly catalogue = new KalaCatalogue(inject(POS_STORE));
  readonly shown = this.catalogue.shown;

  protected readonly rowStep = KALA_ROW_STEP_PX;
  protected readonly fa = toFa;
  private readonly reading = trackLoad(this.catalogue.load(), 'the catalogue');
  protected readonly loaded = this.reading.loaded;
  protected readonly loadFailed = this.reading.failed;
  protected readonly priceText = listPriceText;
  protected readonly unreadablePrice = UNREADABLE_PRICE;
  protected readonly stock = stockOf;
  protected readonly pullTime = lastSyncText;
  protected readonly scanToSearch: ScanHandler = (code) => this.catalogue.scanToSearch(code);

  protected trackKala(_: number, kala: Kala): string {
    return kala.id;
  }

  protected inputValue(event: Event): string {
    return (event.target as HTMLInputElement | HTMLSelectElement).value;
  }
}
