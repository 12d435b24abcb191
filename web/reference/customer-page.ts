import { CdkFixedSizeVirtualScroll, CdkVirtualForOf, CdkVirtualScrollViewport } from '@angular/cdk/scrolling';
import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { PageHeaderComponent } from '../ui/page-header';
import { toFa } from '../text';
import { POS_STORE, type Customer } from '../store';
import { SyncService } from '../sync';
import { CustomerBook } from './customer-book';
import { trackLoad } from './page-load';

/** The step of the virtual list: a 78 px row and the 8 px under it. */
export const CUSTOMER_ROW_STEP_PX = 86;

/** The parties this device knows, and a new party made on the device for the server. */
@Component({
  selector: 'app-customer-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, CdkVirtualScrollViewport, CdkFixedSizeVirtualScroll, CdkVirtualForOf],
  template: `
    <div class="page workspace-page" data-page="customers">
      <app-page-header title="مشتریان" section="دفتر مشتریان" icon="customer"
        description="یک دفتر منظم برای شناخت مشتری و ثبت ارتباطهای تازه."
        help="نام، موبایل یا کد را جستجو کنید. برای مشتری جدید، نام و موبایل ۱۱ رقمی لازم است. مشتری محلی پس از همگامسازی به سرور ارسال میشود.">
        <div class="heading-metric"><strong>{{ book.complete() ? fa(book.parties().length) : '…' }}</strong><span>مشتری ثبتشده</span></div>
      </app-page-header>

      <div class="toolbar">
        <input class="search" type="search" name="customerSearch" autocomplete="off" placeholder="نام، موبایل یا کد…"
               [value]="book.query()" (input)="book.query.set(inputValue($event))" />
        <button type="button" class="pos-btn" [class.pos-btn--primary]="!book.formOpen()" [class.pos-btn--ghost]="book.formOpen()"
                (click)="book.toggleForm()">{{ book.formOpen() ? 'انصراف' : '+ طرف حساب جدید' }}</button>
      </div>

      @if (book.formOpen()) {
        <form class="customer-form pos-card" (submit)="$event.preventDefault(); book.createNew()">
          <div class="fields">
            <input name="newName" autocomplete="off" placeholder="نام" [value]="book.name()" (input)="book.name.set(inputValue($event))" />
            <input name="newMobile" autocomplete="off" inputmode="numeric" maxlength="11" dir="ltr" placeholder="موبایل (۱۱ رقم)"
                   [value]="book.mobile()" (input)="book.mobile.set(inputValue($event))" />
          </div>
          @if (book.error()) {
            <p class="field-error" role="alert">{{ book.error() }}</p>
          }
          <button type="submit" class="pos-btn pos-btn--primary" [disabled]="book.saving()">ثبت</button>
        </form>
      }

      @if (loadFailed()) {
        <div class="alert" role="alert">خواندن طرف حسابهای این دستگاه ناموفق بود؛ صفحه را دوباره باز کنید.</div>
      } @else if (book.loaded()) {
        @if (book.shown().length === 0) {
          <p class="empty">{{ book.complete() ? 'طرف حسابی یافت نشد' : 'در حال خواندن همهٔ طرف حسابها…' }}</p>
        }
        <!-- Hidden rather than removed while empty: the next key press then needs no new viewport. -->
        <cdk-virtual-scroll-viewport class="list-viewport" [class.is-empty]="book.shown().length === 0" [itemSize]="rowStep" minBufferPx="172" maxBufferPx="344">
          <div *cdkVirtualFor="let party of book.shown(); let i = index; trackBy: trackParty" class="row pos-card">
            <span class="avatar" [attr.data-tone]="i % 3" aria-hidden="true">{{ initial(party.name) }}</span>
            <div class="row-text">
              <strong class="name">{{ party.name }}</strong>
              <small class="code muted">کد مشتری {{ party.code ? fa(party.code) : '—' }}</small>
            </div>
            <span class="mobile" dir="ltr">{{ fa(party.mobile || '') }}</span>
            @if (party.isLocalOnly) {
              <span class="pos-badge pos-badge--pending">در انتظار ارسال</span>
            }
          </div>
        </cdk-virtual-scroll-viewport>
      }
    </div>
  `,
  styles: `
    .fields {
      display: flex;
      flex-wrap: wrap;
      gap: 8px;
      width: 100%;
    }
    .fields input {
      flex: 1;
      min-width: 160px;
    }
    .list-viewport.is-empty {
      display: none;
    }
    .row-text {
      display: grid;
      flex: 1;
      min-width: 0;
    }
    .name {
      overflow: hidden;
      text-overflow: ellipsis;
      white-space: nowrap;
    }
    .code {
      font-size: 12px;
    }
    .mobile {
      font-variant-numeric: tabular-nums;
    }
  `,
})
export class CustomerPage {
  private readonly store = inject(POS_STORE);
  private readonly sync = inject(SyncService);

  protected readonly book = new CustomerBook({
    firstCustomers: (limit) => this.store.firstCustomers(limit),
    allCustomer: () => this.store.allCustomer(),
    createLocalCustomer: (typed) => this.sync.createLocalCustomer(typed),
  });
  protected readonly fa = toFa;
  protected readonly rowStep = CUSTOMER_ROW_STEP_PX;
  protected readonly loadFailed = trackLoad(this.book.load(), 'the parties').failed;

  protected trackParty(_: number, party: Customer): string {
    return party.clientUuid;
  }

  protected initial(name: string): string {
    return [...(name ?? '').trim()][0] ?? '';
  }

  protected inputValue(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
