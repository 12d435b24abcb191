import { ChangeDetectionStrategy, Component, computed, DestroyRef, effect, inject, signal, untracked } from '@angular/core';

import { ManagerApprovalService, OperatorSessionService } from '../access';
import { ModalFocusDirective } from '../ui/modal-focus';
import { PageHeaderComponent } from '../ui/page-header';
import { pishFaktorView, POS_PRINTER } from '../print';
import { CartService, formatRial, quantityText, readQuantity, toFa } from '../sale-core';
import { CameraScanButtonComponent, type ScanHandler } from '../sale/camera';
import { CustomerPickerDialogComponent } from '../sale/customer/picker';
import { PhoneService } from '../sale/phone';
import { ProductTypeaheadComponent, type TypeaheadPick } from '../sale/search';
import { CartPanelComponent, LineCardsComponent, LineSheetComponent, quantityAsNumber } from '../sale/widgets';
import { POS_STORE, uuid7, type CartLine, type PishFaktor } from '../store';
import { AuditService, DeviceSessionService, SyncService, toPishFaktorPayload } from '../sync';
import { canModify, orderBadge, orderStateLabel } from './sefaresh-order';
import { NOT_ADDED, SefareshPageModel } from './sefaresh-page-model';
import { SefareshPhone } from './sefaresh-phone';

/** The marketer's orders: a private cart saved as an order for a named party, and the orders list. */
@Component({
  selector: 'app-sefaresh-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  providers: [CartService],
  imports: [
    PageHeaderComponent,
    ProductTypeaheadComponent,
    CameraScanButtonComponent,
    CartPanelComponent,
    LineCardsComponent,
    LineSheetComponent,
    CustomerPickerDialogComponent,
    ModalFocusDirective,
  ],
  templateUrl: './sefaresh-page.html',
  styleUrls: ['./document-page.css', './sefaresh-page.css'],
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

  protected readonly isPhone = inject(PhoneService).isPhone;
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

  protected readonly phone = new SefareshPhone(this.cart, this.model.catalogue, this.model.error);
  protected readonly lineTotals = computed(() => this.cart.totals().lineTotals.map((line) => String(line.total)));
  protected readonly reviewTitle = computed(() => (this.model.editing() ? 'ثبت تغییرات سفارش' : 'ثبت سفارش'));

  protected readonly scan: ScanHandler = async (code) => {
    const before = new Map(this.cart.lines().map((line) => [line.clientUuid, line.teadad]));
    const result = await this.model.addCode(code);
    if (!result.ok) return { ok: false, message: result.message };
    const changed = this.cart.lines().find((line) => before.get(line.clientUuid) !== line.teadad);
    if (!changed) return { ok: false, message: NOT_ADDED };
    return { ok: true, message: `${changed.kalaName} · تعداد ${toFa(quantityAsNumber(changed.teadad) ?? changed.teadad)}` };
  };

  constructor() {
    this.model.load().catch((e) => console.error('[documents] reading the orders failed', e));
    // A push or a pull changes the orders' states: show them at once.
    effect(() => {
      this.sync.lastSyncAt();
      this.sync.pendingCount();
      untracked(() => void this.model.reload().catch(() => undefined));
    });
    effect(() => {
      const phone = this.isPhone();
      const empty = this.cart.lineCount() === 0;
      untracked(() => {
        if (!phone) this.phone.closeAll();
        else if (empty) this.phone.review.hide();
      });
    });
    // The back stack leaves the history to the router while it opens the next page.
    inject(DestroyRef).onDestroy(() => this.phone.closeAll());
  }

  protected onPick(pick: TypeaheadPick): void {
    if (this.isPhone()) this.phone.openAddSheet(pick.kala, pick.qty);
    else this.model.pick(pick.kala, pick.qty);
  }

  protected edit(order: PishFaktor): void {
    if (this.model.edit(order)) this.phone.list.hide();
  }

  protected clearFromReview(): void {
    this.model.clear();
    this.phone.review.hide();
  }

  protected onCode(code: string): void {
    void this.model.addCode(code).then((result) => {
      if (!result.ok) this.model.error.set(result.message);
    });
  }

  protected step(line: CartLine, by: number): void {
    const next = (readQuantity(line.teadad) ?? 0n) + BigInt(by) * 1_000_000n;
    if (next <= 0n) this.cart.removeLine(line.clientUuid);
    else this.model.editLine(line, { teadad: quantityText(next) });
  }

  protected createParty(request: { name: string; mobile: string }): void {
    this.model.createParty(request).catch((e) => console.error('[documents] the new party could not be stored', e));
  }
}
