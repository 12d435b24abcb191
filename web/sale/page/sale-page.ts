import {
  ChangeDetectionStrategy,
  ChangeDetectorRef,
  Component,
  DestroyRef,
  ElementRef,
  Injector,
  afterNextRender,
  computed,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { Router } from '@angular/router';

import { ManagerApprovalService } from '../../access';
import { FontScaleService } from '../../ui/theme/font-scale-service';
import { ConfirmDialogComponent } from '../../ui/confirm-dialog';
import { LoadingOverlayComponent } from '../../ui/loading-overlay';
import { ModalFocusDirective } from '../../ui/modal-focus';
import { PosIconComponent } from '../../ui/pos-icon';
import { PAYMENT_SHORTCUT_KEYS, PaymentDialogComponent, PaymentPanelComponent } from '../../payment';
import { CardChargeLoop, CardOverlayComponent } from '../../payment/card';
import { ReceiptPromptService } from '../../print';
import { CartService, MoneyInputDirective, formatMoneyInput, formatRial, toFa } from '../../sale-core';
import { SelectOnFocusDirective } from '../../text';
import { POS_STORE, readSaleLayout, type Istgah, type Kala, type KalaGroup, type Miz, type RaveshPardakht, type ServerId, type TableOrder } from '../../store';
import { DeviceSessionService } from '../../sync';
import { CameraScanButtonComponent, type ScanHandler } from '../camera';
import { CustomerPickerDialogComponent, SaleCustomerModel, shownPartyLabel } from '../customer';
import { HeldOrdersService } from '../held-orders.service';
import { PhoneService } from '../phone';
import { PictureComponent } from '../pictures';
import { ProductTypeaheadComponent, type TypeaheadPick } from '../search';
import { ShortcutService } from '../shortcuts';
import { ShortcutsPopoverComponent } from '../shortcuts-popover';
import { TanzimatDialogComponent } from '../display-settings';
import { TanzimatService } from '../tanzimat';
import { CartPanelComponent, LineCardsComponent, LineSheetComponent, ProductGridComponent, isZeroPrice, revealChangedLines } from '../widgets';
import type { SalePageContext } from './context';
import { injectLineEditor, shownQuantity } from './line-editor';
import { figureColumns } from './figure-columns';
import { kalaIndex, lineTotalsList, stockWarnings, tedadSum } from './line-rules';
import {
  FavouritesStripComponent,
  injectProductEntry,
  injectSaleSubmission,
  injectTableOrders,
  NumericKeypadDialogComponent,
  PorkarbordManageDialogComponent,
} from './neighbours';
import { PhoneOverlays } from './phone-overlays';
import { REFERENCE_READ_FAILED, readSaleReference } from './reference-data';
import { SaleKeyHandling, takeTypedField } from './sale-keys';
import { HeldStripComponent } from './tables/held-strip';
import { MizTransferDialogComponent } from './tables/miz-transfer-dialog';
import { CartTabsBarComponent, CartTabsService } from './tabs';
import { SaleBannersComponent } from './submission/sale-banners';

/**
 * The sale screen: the cart on the left, the payment on the right, in the table layout, the tile
 * layout or, on a phone's screen, the phone layout. The page only wires its pieces together; the
 * rules live in the plain classes it holds.
 */
@Component({
  selector: 'app-sale-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    CameraScanButtonComponent,
    CardOverlayComponent,
    CartPanelComponent,
    CartTabsBarComponent,
    ModalFocusDirective,
    ConfirmDialogComponent,
    CustomerPickerDialogComponent,
    FavouritesStripComponent,
    HeldStripComponent,
    NumericKeypadDialogComponent,
    ShortcutsPopoverComponent,
    TanzimatDialogComponent,
    LineCardsComponent,
    LineSheetComponent,
    LoadingOverlayComponent,
    MizTransferDialogComponent,
    MoneyInputDirective,
    SelectOnFocusDirective,
    PaymentDialogComponent,
    PaymentPanelComponent,
    PictureComponent,
    PorkarbordManageDialogComponent,
    PosIconComponent,
    ProductGridComponent,
    ProductTypeaheadComponent,
    SaleBannersComponent,
  ],
  providers: [SaleCustomerModel, { provide: PAYMENT_SHORTCUT_KEYS, useExisting: ShortcutService }],
  host: {
    '(document:keydown)': 'keys.onGlobalKeydown($event)',
    '(document:input)': 'keys.onFieldInput($event)',
    '(document:change)': 'keys.onFieldChange($event)',
  },
  templateUrl: './sale-page.html',
  styleUrl: './sale-page.css',
})
export class SalePage implements SalePageContext {
  readonly cart = inject(CartService);
  private readonly store = inject(POS_STORE);
  protected readonly session = inject(DeviceSessionService);
  protected readonly shortcuts = inject(ShortcutService);
  protected readonly tz = inject(TanzimatService);
  readonly showShortcuts = signal(false);
  readonly showTanzimat = signal(false);
  readonly showQuickManage = signal(false);
  private readonly prompt = inject(ReceiptPromptService);
  protected readonly heldOrders = inject(HeldOrdersService);
  protected readonly customer = inject(SaleCustomerModel);
  private readonly fontScale = inject(FontScaleService);
  private readonly router = inject(Router);
  private readonly injector = inject(Injector);
  private destroyed = false;

  readonly kalaList = signal<readonly Kala[]>([]);
  readonly groups = signal<readonly KalaGroup[]>([]);
  readonly istgahList = signal<readonly Istgah[]>([]);
  readonly mizList = signal<readonly Miz[]>([]);
  readonly tableOrdersList = signal<readonly TableOrder[]>([]);
  readonly raveshPardakhtList = signal<readonly RaveshPardakht[]>([]);
  private readonly tabs = inject(CartTabsService);
  private readonly referenceLoading = signal(true);
  /** The carts the register kept are still being read: the cart on the page is not yet the kept one. */
  private readonly cartRestoring = signal(true);
  readonly loading = computed(() => this.referenceLoading() || this.cartRestoring());
  readonly pageError = signal('');
  readonly tileLayout = signal(false);
  /** The layout flag has been read; no layout is drawn before, so none flashes. */
  protected readonly layoutKnown = signal(false);
  readonly isPhone = inject(PhoneService).isPhone;
  protected readonly expandedNoteLines = signal<ReadonlySet<string>>(new Set());
  readonly showNote = signal(false);

  readonly submission = injectSaleSubmission(this);
  readonly tables = injectTableOrders(this);
  readonly entry = injectProductEntry(this);
  readonly editor = injectLineEditor(this, this.tables, (event, action) => this.shortcuts.matches(event, action));
  readonly phoneOverlays = new PhoneOverlays(this, (line) => this.editor.confirmRemoveLine(line));
  readonly cardLoop = inject(CardChargeLoop);
  private readonly approval = inject(ManagerApprovalService);
  private readonly view = inject(ChangeDetectorRef);
  protected readonly keys = new SaleKeyHandling({
    cardPhase: () => this.cardLoop.cardState()?.phase ?? null,
    blocked: () => this.keyboardTaken(),
    matches: (event, action) => this.shortcuts.matches(event, action),
    tileLayout: () => this.tileLayout(),
    tableMode: () => this.tables.tableMode(),
    editing: () => this.submission.editing(),
    hasLines: () => this.cart.lineCount() > 0,
    focusEntry: () => this.focusBarcode(),
    focusSearchBox: () => this.search()?.focus(),
    focusGridSearch: () => this.grid()?.focusSearch(),
    // The party of a sale being stored stays as it was read.
    openCustomerPicker: () => void (this.submitting() || this.customer.openCustomerPicker()),
    hold: () => this.tables.holdOrder(),
    focusHeaderDiscount: () => this.panel()?.focusDiscount(),
    focusCashReceived: () => this.panel()?.focusCashReceived(),
    openPayment: () => this.submission.openPayment(),
    submitNew: () => this.submission.submitNew(),
    cancelSale: () => this.submission.cancelSale(),
    toggleMethod: (noe) => this.panel()?.toggleMethod(noe),
    takeTyped: (field) => this.takeTyped(field),
  });

  readonly stockWarningSet = computed(() => stockWarnings(this.cart.lines(), this.kalaList()));
  readonly lineTotalsList = computed(() => lineTotalsList(this.cart.lineCount(), this.cart.totals().lineTotals));
  readonly zoomStyle = computed(() => {
    const scale = this.fontScale.scale();
    return scale === 100 ? null : scale / 100;
  });
  protected readonly tedadSumDisplay = computed(() => tedadSum(this.cart.lines()));
  protected readonly hasMissingPriceLine = computed(() => this.cart.lines().some((l) => isZeroPrice(l.mablaghVahed)));
  protected readonly showLineDiscount = computed(() => this.tz.show('takhfif.radif'));
  protected readonly emptyRowColspan = computed(() => (this.showLineDiscount() ? 7 : 6));
  /** The room the items table's figure columns need for the cart's figures. */
  protected readonly figureColumns = computed(() =>
    figureColumns(this.cart.lines(), this.lineTotalsList(), this.showLineDiscount()),
  );
  protected readonly hasRealCustomer = computed(() => {
    if (this.cart.customerClientUuid()) return true;
    const id = this.cart.customerId();
    return id !== null && id !== '' && String(id) !== this.customer.defaultCustomerId();
  });
  protected readonly naghdSari = computed(() => this.session.dastgah()?.naghdSari ?? []);
  private readonly kalaById = computed(() => kalaIndex(this.kalaList()));

  private readonly search = viewChild(ProductTypeaheadComponent);
  private readonly panel = viewChild(PaymentPanelComponent);
  private readonly strip = viewChild(FavouritesStripComponent);
  private readonly grid = viewChild(ProductGridComponent);
  private readonly settlement = viewChild<ElementRef<HTMLElement>>('settlement');

  protected readonly scanHandler: ScanHandler = (code) => this.entry.scanToCart(code);
  protected readonly fa = toFa;
  protected readonly rial = formatRial;
  protected readonly moneyInput = formatMoneyInput;
  protected readonly zeroPrice = isZeroPrice;
  protected readonly qtyShown = shownQuantity;
  protected readonly partyLabel = shownPartyLabel;

  constructor() {
    inject(DestroyRef).onDestroy(() => (this.destroyed = true));
    this.customer.focusEntry = () => this.focusBarcode();
    this.customer.start();
    effect(() => {
      const dastgah = this.session.dastgah();
      untracked(() => {
        this.cart.setBaMaliat(dastgah?.baMaliat ?? false);
        this.cart.setRoundingUnit(String(dastgah?.gerdKardan ?? '0') || '0');
      });
    });
    effect(() => {
      if (this.isPhone()) return;
      untracked(() => {
        this.submission.closePay();
        this.phoneOverlays.closeAll();
      });
    });
    effect(() => {
      if (this.prompt.receipt() || this.prompt.busy()) return;
      untracked(() => this.focusBarcode());
    });
    // A scanned, picked or weighed line lands last (or raises an earlier line): the items table scrolls
    // to it, so the cashier sees what the scan did. The tile layout's cart panel does the same itself.
    revealChangedLines(this.cart.lines, this.tileLayout);
    // The next customer's sale starts with the payable amount in sight, not where the last one was scrolled to.
    effect(() => {
      const settlement = this.settlement()?.nativeElement;
      if (settlement && this.cart.lineCount() === 0) settlement.scrollTop = 0;
    });
    void this.start();
  }

  submitting(): boolean {
    return this.submission.submitting();
  }

  paymentPanel(): PaymentPanelComponent | undefined {
    return this.panel();
  }

  /** After the next render, and only when nothing else holds the keyboard: the search box. */
  closeShortcuts(): void {
    this.showShortcuts.set(false);
    this.focusBarcode();
  }

  closeTanzimat(): void {
    this.showTanzimat.set(false);
    this.focusBarcode();
  }

  /** The strip shows what the editor saved only after it reads the device record again. */
  closeQuickManage(): void {
    this.showQuickManage.set(false);
    void this.strip()?.loadQuickAccess();
    this.focusBarcode();
  }

  /** The search box, unless a dialog holds the focus: a lookup that ends under the keypad leaves it there. */
  focusBarcode(): void {
    // Work that outlives the page (a code answered late, a submission's end) may still ask.
    if (this.destroyed) return;
    afterNextRender(
      () => {
        if (this.submitting() || this.keyboardTaken() || this.cardLoop.cardState() || this.isPhone()) return;
        this.search()?.focus();
      },
      { injector: this.injector },
    );
  }

  async loadReferenceData(): Promise<void> {
    try {
      const { data, failed } = await readSaleReference(this.store);
      this.kalaList.set(data.kalaList);
      this.groups.set(data.groups);
      this.customer.customers.set(data.customers);
      this.istgahList.set(data.istgahList);
      this.mizList.set(data.mizList);
      this.tableOrdersList.set(data.tableOrdersList);
      this.raveshPardakhtList.set(data.raveshPardakhtList);
      if (failed) this.pageError.set(REFERENCE_READ_FAILED);
    } finally {
      this.referenceLoading.set(false);
    }
  }

  protected onPickKalaQty({ kala, qty }: TypeaheadPick): void {
    if (!this.tileLayout() && this.isPhone()) this.phoneOverlays.openAddSheet(kala, qty);
    else this.entry.addPicked(kala, qty);
  }

  protected readonly closeHeld = (): void => this.tables.showHeld.set(false);

  protected onSearchFull(full: boolean): void {
    if (full) this.phoneOverlays.closeQuick();
  }

  protected openQuick(): void {
    this.phoneOverlays.openQuick(() => this.search()?.closeFull());
  }

  protected toggleNote(clientUuid: string): void {
    this.expandedNoteLines.update((open) => {
      const next = new Set(open);
      if (!next.delete(clientUuid)) next.add(clientUuid);
      return next;
    });
  }

  protected isNoteOpen(clientUuid: string): boolean {
    return this.expandedNoteLines().has(clientUuid);
  }

  protected toggleInvoiceNote(): void {
    this.showNote.update((open) => !open);
  }

  protected onInvoiceNote(event: Event): void {
    this.cart.setTozihat((event.target as HTMLInputElement | HTMLTextAreaElement).value);
  }

  protected lineRowTotal(index: number): string {
    return this.lineTotalsList()[index] ?? '0';
  }

  protected imageOf(kalaId: ServerId): string {
    return this.kalaById().get(String(kalaId))?.imageUrl ?? '';
  }

  protected focusHeaderDiscount(): void {
    this.panel()?.focusDiscount();
  }

  protected goReturns(): void {
    void this.router.navigateByUrl('/sales');
  }

  private async start(): Promise<void> {
    const reading = this.loadReferenceData();
    void this.restoreKeptCart();
    try {
      this.tileLayout.set(readSaleLayout(await this.store.getMeta()) === 'tile');
    } catch (err) {
      console.error('[sale] reading the layout setting failed', err);
    }
    this.layoutKnown.set(true);
    this.focusBarcode();
    await reading;
  }

  /**
   * Codes scanned before the kept cart is back wait for it: restored over them, they would be lost.
   * The tabs end their read whether or not the device record could be read.
   */
  private async restoreKeptCart(): Promise<void> {
    const release = await this.entry.holdCodes();
    try {
      await this.tabs.whenLoaded();
      // The kept cart knows its card charges before a scan or a change may reach it.
      await this.submission.refreshCarried();
    } finally {
      this.cartRestoring.set(false);
      release();
    }
  }

  /**
   * See `takeTypedField`. A figure taken is shown at once, the payment panel's payable included,
   * so that the key reads the panel as it now stands, not as it stood before the figure.
   */
  private takeTyped(field: HTMLInputElement | HTMLTextAreaElement): boolean {
    const taken = takeTypedField(field, this.pageError, () => this.submission.cancelAsked());
    if (taken) this.view.detectChanges();
    return taken;
  }

  /** A dialog that takes every key is open. */
  private keyboardTaken(): boolean {
    return (
      this.prompt.receipt() !== null ||
      this.submission.showPayment() ||
      this.customer.showCustomerPicker() ||
      this.entry.pendingVazniKala() !== null ||
      this.tables.restorePending() !== null ||
      this.submission.cancelAsked() ||
      this.approval.pending() !== null ||
      this.phoneOverlays.sheetDraft() !== null ||
      this.showShortcuts() ||
      this.showTanzimat() ||
      this.showQuickManage() ||
      this.tables.keyboardTaken()
    );
  }
}
