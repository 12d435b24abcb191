import { ChangeDetectionStrategy, Component, effect, inject, signal, untracked } from '@angular/core';

import { ManagerApprovalService, OperatorSessionService } from '../access';
import { PageHeaderComponent } from '../frame/widgets/page-header';
import { pishFaktorView, POS_PRINTER } from '../print';
import { CartService, formatRial, quantityText, readQuantity, toFa } from '../sale-core';
import { CameraScanButtonComponent, type ScanHandler } from '../sale/camera';
import { CustomerPickerDialogComponent } from '../sale/customer/picker';
import { ProductTypeaheadComponent, type TypeaheadPick } from '../sale/search';
import { CartPanelComponent } from '../sale/widgets';
import { POS_STORE, uuid7, type CartLine, type PishFaktor } from '../store';
import { AuditService, DeviceSessionService, SyncService, toPishFaktorPayload } from '../sync';
import { canModify, orderBadge, orderStateLabel } from './sefaresh-order';
import { SefareshPageModel } from './sefaresh-page-model';

/** The marketer's orders: a private cart saved as an order for a named party, and the orders list. */
@Component({
  selector: 'app-sefaresh-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  providers: [CartService],
  imports: [PageHeaderComponent, ProductTypeaheadComponent, CameraScanButtonComponent, CartPanelComponent, CustomerPickerDialogComponent],
  template: `
    <div class="page workspace-page" data-page="sefaresh">
      <app-page-header title="سفارش" section="پیشفاکتور بازاریاب" icon="cart"
        description="کالاها و طرف حساب را انتخاب و سفارش را ثبت کنید؛ پس از تأیید مدیر به فاکتور تبدیل میشود."
        help="سفارش بدون اینترنت هم ثبت میشود و پس از اتصال ارسال میگردد. تا قبل از ارسال میتوانید آن را ویرایش یا حذف کنید." />
      <div class="columns">
        <section class="entry">
          @if (model.editing()) {
            <div class="alert banner">ویرایش سفارش — تغییرات با «ثبت تغییرات» ذخیره میشود.</div>
          }
          <div class="row">
            <app-product-typeahead class="grow" placeholder="جستجوی نام یا کد کالا" [kalaList]="model.catalogue()"
              (pick)="onPick($event)" (barcode)="onCode($event)" />
            <app-camera-scan-button continuous [handler]="scan" />
          </div>
          <app-cart-panel [lines]="cart.lines()" [totals]="cart.totals()" [customerLabel]="cart.customerLabel()"
            [showHold]="false" [showHeaderDiscount]="false" [payLabel]="model.editing() ? 'ثبت تغییرات' : 'ثبت سفارش'"
            (increment)="step($event, 1)" (decrement)="step($event, -1)" (removeLine)="cart.removeLine($event.clientUuid)"
            (qtyChange)="cart.updateLineTeadad($event.line.clientUuid, $event.teadad)"
            (priceChange)="cart.updateLinePrice($event.line.clientUuid, $event.mablaghVahed)"
            (discountChange)="cart.updateLineDiscount($event.line.clientUuid, $event.takhfif)"
            (noteChange)="cart.updateLineTozihat($event.line.clientUuid, $event.tozihat)"
            (pickCustomer)="pickerOpen.set(true)" (clear)="model.clear()" (pay)="model.submit()" />
          @if (model.error(); as error) {
            <div class="alert error" role="alert">{{ error }}</div>
          }
        </section>
        <section class="orders">
          <h2>سفارشهای من</h2>
          @for (order of model.orders(); track order.clientUuid) {
            <div class="order row">
              <span class="grow">
                <strong>{{ model.partyOf(order) }}</strong>
                @if (order.shomare) { <span> #{{ fa(order.shomare) }}</span> }
                <span class="muted"> {{ fa(order.kalaList.length) }} ردیف@if (order.mablaghKol) { · {{ rial(order.mablaghKol) }}}@if (order.tozihat) { — {{ order.tozihat }}}</span>
              </span>
              <span class="pos-badge" [class]="'pos-badge--' + badge(order)">{{ label(order) }}</span>
              <button type="button" class="pos-btn pos-btn--ghost" [disabled]="order.kalaList.length === 0" (click)="model.print(order)">چاپ</button>
              @if (modifiable(order)) {
                <button type="button" class="pos-btn pos-btn--ghost" (click)="model.edit(order)">ویرایش</button>
                <button type="button" class="pos-btn pos-btn--danger" (click)="model.remove(order)">حذف</button>
              }
            </div>
          } @empty {
            <p class="empty">هنوز سفارشی ثبت نشده است</p>
          }
        </section>
      </div>
      @if (pickerOpen()) {
        <app-customer-picker-dialog [customers]="model.parties()" defaultLabel="بدون انتخاب" [defaultCustomerId]="null"
          [selectedCustomerId]="cart.customerId()" [selectedClientUuid]="cart.customerClientUuid()"
          (picked)="model.choose($event); pickerOpen.set(false)" (createLocalCustomer)="createParty($event)" (close)="pickerOpen.set(false)" />
      }
    </div>
  `,
  styleUrl: './document-page.css',
  styles: `
    .columns { display: flex; flex-wrap: wrap; gap: 16px; max-width: 1100px; }
    .columns > section { flex: 1 1 320px; min-width: 320px; display: grid; gap: 8px; align-content: start; }
  `,
})
export class SefareshPage {
  protected readonly cart = inject(CartService);
  private readonly store = inject(POS_STORE);
  private readonly sync = inject(SyncService);
  private readonly auditLog = inject(AuditService);
  private readonly printer = inject(POS_PRINTER);
  private readonly operators = inject(OperatorSessionService);
  private readonly device = inject(DeviceSessionService);
  private readonly approvals = inject(ManagerApprovalService);

  protected readonly pickerOpen = signal(false);
  protected readonly fa = toFa;
  protected readonly rial = formatRial;
  protected readonly label = orderStateLabel;
  protected readonly badge = orderBadge;
  protected readonly modifiable = canModify;

  protected readonly model = new SefareshPageModel(this.cart, {
    allKala: () => this.store.allKala(),
    allCustomer: () => this.store.allCustomer(),
    allPishFaktor: () => this.store.allPishFaktor(),
    findKalaByBarcode: (text) => this.store.findKalaByBarcode(text),
    findKalaByCode: (code) => this.store.findKalaByCode(code),
    dastgah: () => this.device.dastgah(),
    operator: () => this.operators.operator(),
    requireApproval: (reason) => this.approvals.requireApproval(reason),
    audit: (action, entity, before, after, approverId) => this.auditLog.log(action, entity, null, before, after, approverId),
    enqueuePishFaktor: (order) => this.sync.enqueuePishFaktor(order),
    exclusive: (task) => this.sync.exclusive(task),
    updateUnsentPishFaktor: (id, order) => this.store.updateUnsentPishFaktor(id, order, toPishFaktorPayload(order)),
    deleteUnsentPishFaktor: (id) => this.store.deleteUnsentPishFaktor(id),
    refreshCounts: () => this.sync.refreshCounts(),
    pushNow: () => this.sync.pushNow(),
    createLocalCustomer: (request) => this.sync.createLocalCustomer(request),
    print: (order, partyName, kalaNameOf) =>
      this.printer.printPishFaktor(
        pishFaktorView(order, {
          companyName: this.device.company()?.name ?? '',
          dastgahName: this.device.dastgah()?.name ?? '',
          karbarName: this.operators.operator()?.name ?? '',
          customerLabel: partyName,
          kalaNameOf,
        }),
      ),
    uuid: () => uuid7(),
    now: () => new Date(),
  });

  protected readonly scan: ScanHandler = async (code) => {
    const before = new Map(this.cart.lines().map((line) => [line.clientUuid, line.teadad]));
    const result = await this.model.addCode(code);
    if (!result.ok) return { ok: false, message: result.message };
    const changed = this.cart.lines().find((line) => before.get(line.clientUuid) !== line.teadad);
    if (!changed) return { ok: false, message: 'کالا به سفارش اضافه نشد.' };
    return { ok: true, message: `${changed.kalaName} · تعداد ${toFa(changed.teadad)}` };
  };

  constructor() {
    this.model.load().catch((e) => console.error('[documents] reading the orders failed', e));
    // A push or a pull changes the orders' states: show them at once.
    effect(() => {
      this.sync.lastSyncAt();
      this.sync.pendingCount();
      untracked(() => void this.model.reload().catch(() => undefined));
    });
  }

  protected onPick(pick: TypeaheadPick): void {
    this.model.pick(pick.kala, pick.qty);
  }

  protected onCode(code: string): void {
    void this.model.addCode(code).then((result) => {
      if (!result.ok) this.model.error.set(result.message);
    });
  }

  protected step(line: CartLine, by: number): void {
    const next = (readQuantity(line.teadad) ?? 0n) + BigInt(by) * 1_000_000n;
    if (next <= 0n) this.cart.removeLine(line.clientUuid);
    else this.cart.updateLineTeadad(line.clientUuid, quantityText(next));
  }

  protected createParty(request: { name: string; mobile: string }): void {
    this.model.createParty(request).catch((e) => console.error('[documents] the new party could not be stored', e));
  }
}
