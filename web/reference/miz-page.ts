import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { Router } from '@angular/router';

import { ConfirmDialogComponent } from '../ui/confirm-dialog';
import { PageHeaderComponent } from '../ui/page-header';
import { PosIconComponent } from '../ui/pos-icon';
import { HeldOrdersService } from '../sale/held-orders.service';
import { CartHolder } from '../sale/page/tables/cart-holder';
import { CartService } from '../sale-core';
import { toFa } from '../text';
import { POS_STORE } from '../store';
import { MIZ_STATE_LABELS, MizBoard } from './miz-board';
import { trackLoad } from './page-load';

/** The restaurant's tables by salon, each in its state, and the way into a table on the sale screen. */
@Component({
  selector: 'app-miz-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, PosIconComponent, ConfirmDialogComponent],
  template: `
    <div class="page workspace-page" data-page="tables">
      <app-page-header title="میزها و سالنها" section="فضای پذیرایی" icon="table"
        description="از اولین سفارش تا تسویه؛ وضعیت سالن را یکجا ببینید."
        help="سالن را انتخاب و میز را باز کنید. سفارش باز به همان میز متصل است. اگر سبد دیگری دارید، پیش از ورود به میز میتوانید آن را نگه دارید. رنگ و نوشته هر میز وضعیت واقعی آن را نشان میدهند.">
        <div class="heading-metric"><strong>{{ fa(board.filteredTables().length) }}</strong><span>میز در این سالن</span></div>
      </app-page-header>

      <div class="chips" role="group" aria-label="سالن">
        <button type="button" class="chip pos-btn" [class.is-active]="board.salon() === null" [attr.aria-pressed]="board.salon() === null"
                (click)="board.salon.set(null)">همه</button>
        @for (salon of board.salons(); track salon) {
          <button type="button" class="chip pos-btn" [class.is-active]="board.salon() === salon" [attr.aria-pressed]="board.salon() === salon"
                  (click)="board.salon.set(salon)">{{ salon }}</button>
        }
      </div>

      @if (board.error()) {
        <div class="alert" role="alert">{{ board.error() }}</div>
      }
      @if (loadFailed()) {
        <div class="alert" role="alert">خواندن میزهای این دستگاه ناموفق بود؛ صفحه را دوباره باز کنید.</div>
      } @else if (loaded()) {
        @if (board.filteredTables().length === 0) {
          <p class="empty">میزی یافت نشد</p>
        } @else {
          <div class="tiles">
            @for (miz of board.filteredTables(); track miz.id) {
              @let state = board.stateOf(miz);
              <button type="button" class="tile" [class.state-open]="state === 'open'" [class.state-held]="state === 'held'"
                      [attr.data-state]="state" (click)="board.open(miz)">
                <span class="table-shape"><app-pos-icon name="table" /></span>
                <strong class="miz-name">{{ fa(miz.name) }}</strong>
                <span class="salon muted">{{ miz.salon || 'سالن اصلی' }}</span>
                <span class="state-tag">{{ labels[state] }}</span>
              </button>
            }
          </div>
        }
      }

      <div class="legend muted">
        <span><i class="mark"></i> آزاد</span>
        <span><i class="mark mark--open"></i> دارای سفارش باز</span>
        <span><i class="mark mark--held"></i> نگهداشتهشده</span>
      </div>

      @if (board.waiting()) {
        <app-confirm-dialog title="نگهداشتن سبد فعلی؟"
          message="سبد فعلی خالی نیست. برای رفتن به این میز، ابتدا سبد فعلی نگه داشته میشود."
          confirmLabel="نگهداشتن و ادامه" cancelLabel="انصراف"
          (confirm)="board.confirmOpen()" (cancel)="board.cancelOpen()" />
      }
    </div>
  `,
  styles: `
    .chips {
      flex-wrap: nowrap;
      overflow-x: auto;
      flex: none;
    }
    .chip {
      flex: none;
      white-space: nowrap;
    }
    .tiles {
      flex: 1;
      min-height: 0;
      overflow-y: auto;
      align-content: start;
    }
    .tile {
      min-height: 84px;
      color: var(--text);
      font: inherit;
      cursor: pointer;
    }
    .table-shape {
      display: grid;
      place-items: center;
      color: var(--success);
    }
    .state-open .table-shape {
      color: var(--warn);
    }
    .state-held .table-shape {
      color: var(--info);
    }
    .salon {
      font-size: 12px;
    }
    .legend {
      display: flex;
      flex-wrap: wrap;
      gap: 16px;
      font-size: 12px;
    }
    .mark {
      display: inline-block;
      width: 12px;
      height: 12px;
      vertical-align: middle;
      border: 1px solid var(--border);
      border-radius: 4px;
      background: var(--surface);
    }
    .mark--open {
      border-color: var(--warn);
      background: var(--warn-bg);
    }
    .mark--held {
      border-color: var(--info);
      background: var(--info-bg);
    }
  `,
})
export class MizPage {
  private readonly store = inject(POS_STORE);
  private readonly heldOrders = inject(HeldOrdersService);
  private readonly holder = inject(CartHolder);
  private readonly router = inject(Router);

  protected readonly board = new MizBoard({
    allMiz: () => this.store.allMiz(),
    allTableOrders: () => this.store.allTableOrders(),
    refreshHeld: () => this.heldOrders.refresh(),
    held: () => this.heldOrders.list(),
    cart: inject(CartService),
    hold: (_cart, label) => this.holder.holdOrdinary(label),
    openSale: (mizName) => void this.router.navigate(['/sale'], { queryParams: { miz: mizName } }),
  });
  protected readonly labels = MIZ_STATE_LABELS;
  protected readonly fa = toFa;
  private readonly reading = trackLoad(this.board.load(), 'the tables');
  protected readonly loaded = this.reading.loaded;
  protected readonly loadFailed = this.reading.failed;
}
