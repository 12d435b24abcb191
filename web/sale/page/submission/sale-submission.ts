import { signal, type Signal } from '@angular/core';

import type { DialogPayment, PaymentPanelComponent } from '../../../payment';
import type { ExitSlipView, PrintContext, ReceiptView } from '../../../print';
import { maxDiscountPercent, toTotalsLines, type CartService, type CartSnapshot, type FinalizeOptions, type Sale, type SalePayment } from '../../../sale-core';
import type { Karbar, SaleVaziat, ServerId } from '../../../store';
import type { SaleSubmission } from '../context';
import type { SaleEditModel } from './edit-mode';
import * as T from './texts';

/** Everything the submission reads and calls outside itself; the page wires the real services. */
export interface SubmissionDeps {
  cart: CartService;
  pageError: { set(text: string): void };
  panel(): Pick<PaymentPanelComponent, 'rows' | 'canSubmit' | 'tryAutoAssignCash' | 'getPayments' | 'getChangeDue' | 'reset'> | undefined;
  loading(): boolean;
  focusBarcode(): void;
  tableMode(): boolean;
  returnMode(): boolean;
  leaveReturnMode(): void;
  deactivated(): boolean;
  hasOpenShift(): boolean;
  marketerBlocked(): boolean;
  operator(): Pick<Karbar, 'id' | 'name' | 'saghfTakhfifDarsad'> | null;
  promptOpen(): boolean;
  promptBusy(): boolean;
  ask(receipt: ReceiptView, slip: ExitSlipView | null, options?: { receiptDone?: boolean }): void;
  printReceipt(view: ReceiptView): Promise<void>;
  printExitSlip(view: ExitSlipView): Promise<void>;
  receiptOf(sale: Sale, customerLabel: string): { receipt: ReceiptView; slip: ExitSlipView | null };
  validateCart(cart: CartSnapshot, payments: readonly SalePayment[]): void;
  finalizeSale(cart: CartSnapshot, payments: readonly SalePayment[], options: FinalizeOptions): Promise<Sale>;
  editSale(sale: Sale, cart: CartSnapshot, payments: readonly SalePayment[], vaziat: SaleVaziat): Promise<Sale>;
  requireApproval(reason: string): Promise<Pick<Karbar, 'id'> | null>;
  audit(action: string, entityClientUuid: string | null, before: object | null, after: object | null, approverId: ServerId | null): Promise<unknown>;
  creditCheck(amount: string): Promise<{ warning: string | null; exceeds: boolean }>;
  chargeCardReaders(payments: readonly SalePayment[]): Promise<SalePayment[] | null>;
  markUsed(cardTxnClientUuids: readonly string[], saleClientUuid: string): Promise<void>;
  dropCardOrderRef(): Promise<void>;
  clearActiveTab(): void;
  /** Ends table mode once the table's sale is stored: its order is deleted and the tables page opens. */
  settleTable(): Promise<void>;
  navigate(url: string): Promise<unknown>;
  /** Gives the phone's payment overlay its place on the back stack; the call returned releases it. */
  registerBack(close: () => void): (options?: { keepEntry?: boolean }) => void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export interface SaleNotice {
  shomare: string;
  change: string | null;
}

/** A dialog payment with the fields the dialog leaves to the page. */
export function fromDialog(p: DialogPayment): SalePayment {
  return { noe: p.noe, mablagh: p.mablagh, posDeviceId: p.posDeviceId, codeRahgiri: p.codeRahgiri, raveshPardakhtId: null };
}

const positive = (text: string) => Number(text) > 0;

/**
 * Turns the cart into a stored sale and tidies up after it. `submitting` is set before the first
 * wait, so every way in (button, key, panel Enter, dialog confirm) meets the same guard, and the
 * cart is read once then, so approvals, validation, charge and save all see the same cart.
 */
export class SaleSubmissionModel implements SaleSubmission {
  private readonly submittingState = signal(false);
  private readonly showPaymentState = signal(false);
  private readonly noticeState = signal<SaleNotice | null>(null);
  private readonly lastSaleState = signal<Sale | null>(null);
  private lastReceipt: ReceiptView | null = null;
  private noticeTimer: unknown = null;
  private payRelease: ((options?: { keepEntry?: boolean }) => void) | null = null;

  readonly submitting = this.submittingState.asReadonly();
  readonly editing: Signal<boolean>;
  readonly editClientUuid: Signal<string | null>;
  /** The sale being edited, for the banner. */
  readonly editingSale: Signal<Sale | null>;
  readonly returnMode: Signal<boolean>;
  readonly payOpen = signal(false);
  /** The cancel confirmation is shown. */
  readonly cancelAsked = signal(false);
  readonly showPayment = this.showPaymentState.asReadonly();
  readonly notice = this.noticeState.asReadonly();
  readonly lastSale = this.lastSaleState.asReadonly();

  constructor(
    private readonly d: SubmissionDeps,
    returnMode: Signal<boolean>,
    readonly edit: SaleEditModel,
  ) {
    this.returnMode = returnMode;
    this.editing = edit.editing;
    this.editClientUuid = edit.clientUuid;
    this.editingSale = edit.sale;
  }

  /** An edited sale is settled or saved again under the shift it already belongs to. */
  private shiftOk(): boolean {
    return this.editing() || this.d.hasOpenShift();
  }

  /** Whether the cart itself can be saved: lines, prices, quantities and the header discount. */
  private cartReady(): boolean {
    const lines = this.d.cart.lines();
    return (
      lines.length > 0 &&
      lines.every((l) => positive(l.mablaghVahed) && positive(l.teadad)) &&
      this.d.cart.totals().headerTakhfifValid
    );
  }

  private blocked(): boolean {
    return this.submittingState() || this.d.promptOpen() || this.d.deactivated();
  }

  canSubmitNew(): boolean {
    if (this.blocked() || this.d.loading() || !this.shiftOk() || !this.cartReady()) return false;
    const panel = this.d.panel();
    if (!panel) return false;
    return panel.rows().length === 0 || panel.canSubmit();
  }

  canSaveMovaghat(): boolean {
    const edited = this.edit.sale();
    return !this.d.tableMode() && !this.returnMode() && (!edited || edited.vaziat === 'movaghat');
  }

  submitNew(): void {
    if (this.blocked()) return;
    const cart = this.d.cart;
    if (cart.lineCount() > 0 && this.d.marketerBlocked()) return this.d.pageError.set(T.MARKETER_NEEDS_PARTY);
    if (!this.shiftOk()) return this.d.pageError.set(T.OPEN_A_SHIFT);
    if (cart.lines().some((l) => !positive(l.teadad))) return this.d.pageError.set(T.QTY_NOT_POSITIVE);
    if (!this.cartReady()) return;
    const panel = this.d.panel();
    if (!panel) return;
    const payments = panel.rows().length === 0 ? panel.tryAutoAssignCash() : panel.getPayments();
    if (!payments) return;
    void this.run(payments, T.SAVE_FAILED, panel.getChangeDue());
  }

  openPayment(): void {
    const cart = this.d.cart;
    if (cart.lineCount() === 0) return;
    if (this.d.marketerBlocked()) return this.d.pageError.set(T.MARKETER_NEEDS_PARTY);
    if (cart.lines().some((l) => !positive(l.teadad))) return this.d.pageError.set(T.QTY_NOT_POSITIVE);
    if (!this.cartReady()) return;
    if (!this.shiftOk()) return this.d.pageError.set(T.OPEN_A_SHIFT);
    this.showPaymentState.set(true);
  }

  closePayment(): void {
    this.showPaymentState.set(false);
    this.d.focusBarcode();
  }

  onPaymentConfirmed(payments: readonly DialogPayment[]): void {
    this.showPaymentState.set(false);
    if (this.blocked()) return;
    void this.run(payments.map(fromDialog), T.SAVE_FAILED_TILE, null);
  }

  /** Approvals, card charge and save, on the cart as it was when the submission began. */
  private async run(payments: SalePayment[], fallback: string, change: string | null): Promise<void> {
    this.submittingState.set(true);
    this.d.pageError.set('');
    const snapshot = this.d.cart.snapshot();
    try {
      const returning = this.returnMode();
      let approverId: ServerId | null = null;
      if (returning) {
        const approver = await this.d.requireApproval(T.REASON_RETURN);
        if (!approver) return this.d.pageError.set(T.RETURN_REFUSED);
        approverId = approver.id;
      } else if (!(await this.discountApproved(snapshot))) {
        return;
      }
      if (!(await this.creditApproved(payments))) return;
      this.d.validateCart(snapshot, payments);
      // The bridge only charges: a return's card row is recorded as typed, never sent as a sale.
      const charged = returning ? payments : await this.d.chargeCardReaders(payments);
      if (!charged) return;
      await this.completeSale(snapshot, charged, change, approverId);
    } catch (error) {
      this.d.pageError.set(T.saveErrorMessage(error, fallback));
    } finally {
      this.submittingState.set(false);
      if (this.d.cart.lineCount() === 0) this.d.focusBarcode();
    }
  }

  private async discountApproved(snapshot: CartSnapshot): Promise<boolean> {
    const cap = this.d.operator()?.saghfTakhfifDarsad;
    if (cap === null || cap === undefined) return true;
    const totals = this.d.cart.totals();
    const percent = maxDiscountPercent(toTotalsLines(snapshot.lines), totals, snapshot.takhfif || '0');
    if (percent <= cap) return true;
    const approver = await this.d.requireApproval(T.REASON_DISCOUNT);
    if (!approver) {
      this.d.pageError.set(T.DISCOUNT_REFUSED);
      return false;
    }
    await this.d.audit('discount_over_cap', null, { cap }, { percent: Math.round(percent) }, approver.id).catch(() => undefined);
    return true;
  }

  private async creditApproved(payments: readonly SalePayment[]): Promise<boolean> {
    const nasie = payments.find((p) => p.noe === 'nasie');
    if (!nasie) return true;
    const verdict = await this.d.creditCheck(nasie.mablagh);
    if (!verdict.exceeds) return true;
    const approver = await this.d.requireApproval(T.REASON_CREDIT);
    if (!approver) {
      this.d.pageError.set(T.CREDIT_REFUSED);
      return false;
    }
    await this.d.audit('credit_over_limit', null, { mablagh: nasie.mablagh }, { warning: verdict.warning }, approver.id).catch(() => undefined);
    return true;
  }

  private async completeSale(snapshot: CartSnapshot, payments: SalePayment[], change: string | null, approverId: ServerId | null): Promise<void> {
    const returning = this.returnMode();
    const edited = this.edit.sale();
    const options: FinalizeOptions = returning
      ? { noe: 'bargasht', aslClientUuid: null, taeedKonandeKarbarId: approverId }
      : { noe: 'forosh' };
    const sale = edited
      ? await this.d.editSale(edited, snapshot, payments, 'ghatei')
      : await this.d.finalizeSale(snapshot, payments, options);
    if (returning) {
      await this.d.audit('return_no_invoice', sale.clientUuid, null, { mablaghKol: sale.mablaghKol }, approverId).catch(() => undefined);
    }
    const { receipt, slip } = this.d.receiptOf(sale, snapshot.customerLabel || this.d.cart.customerLabel());
    this.lastSaleState.set(sale);
    this.lastReceipt = receipt;
    const cardIds = payments.flatMap((p) => (p.cardTxnClientUuid ? [p.cardTxnClientUuid] : []));
    if (cardIds.length > 0) {
      void this.d.markUsed(cardIds, sale.clientUuid).catch(() => undefined);
      void this.printCardSale(receipt, slip);
    } else {
      this.d.ask(receipt, slip);
    }
    this.showNotice({ shomare: sale.shomareDastgah, change });
    const tableSale = this.d.tableMode();
    this.clearCartAndTab();
    this.resetNewLayoutState();
    if (edited) void this.edit.finishEdit();
    if (returning) this.d.leaveReturnMode();
    if (tableSale) {
      void this.d.settleTable().catch((err) => {
        console.error('[miz] removing the settled table order failed', err);
        this.d.pageError.set(T.TABLE_CLOSE_FAILED);
      });
    }
  }

  private async printCardSale(receipt: ReceiptView, slip: ExitSlipView | null): Promise<void> {
    try {
      await this.d.printReceipt(receipt);
    } catch {
      return this.d.ask(receipt, slip);
    }
    if (!slip) return;
    try {
      await this.d.printExitSlip(slip);
    } catch {
      this.d.ask(receipt, slip, { receiptDone: true });
    }
  }

  private showNotice(notice: SaleNotice): void {
    if (this.noticeTimer !== null) this.d.clearTimer(this.noticeTimer);
    this.noticeState.set(notice);
    this.noticeTimer = this.d.setTimer(() => {
      this.noticeTimer = null;
      this.noticeState.set(null);
    }, T.NOTICE_MS);
  }

  clearCartAndTab(): void {
    void this.d.dropCardOrderRef().catch(() => undefined);
    this.d.cart.clear();
    if (!this.d.tableMode()) this.d.clearActiveTab();
  }

  resetNewLayoutState(): void {
    this.d.panel()?.reset();
    this.d.focusBarcode();
  }

  saveMovaghat(): void {
    if (this.blocked() || !this.canSaveMovaghat() || this.d.cart.lineCount() === 0) return;
    if (!this.shiftOk()) return this.d.pageError.set(T.OPEN_A_SHIFT);
    if (this.d.marketerBlocked()) return this.d.pageError.set(T.MARKETER_NEEDS_PARTY);
    if (this.d.cart.lines().some((l) => !positive(l.mablaghVahed))) return this.d.pageError.set(T.MISSING_PRICE);
    if (!this.d.cart.totals().headerTakhfifValid) return;
    void this.runMovaghat();
  }

  private async runMovaghat(): Promise<void> {
    this.submittingState.set(true);
    this.d.pageError.set('');
    try {
      const edited = this.edit.sale();
      const snapshot = this.d.cart.snapshot();
      const sale = edited
        ? await this.d.editSale(edited, snapshot, [], 'movaghat')
        : await this.d.finalizeSale(snapshot, [], { noe: 'forosh', vaziat: 'movaghat' });
      this.showNotice({ shomare: sale.shomareDastgah, change: null });
      this.clearCartAndTab();
      this.resetNewLayoutState();
      if (edited) void this.edit.finishEdit();
    } catch (error) {
      this.d.pageError.set(T.saveErrorMessage(error, T.MOVAGHAT_FAILED));
    } finally {
      this.submittingState.set(false);
    }
  }

  resumeEditFromDraft(saleId: number): Promise<void> {
    return this.edit.resumeEditFromDraft(saleId);
  }

  /** Drops the edit and its cart and goes back to the sale's page; a cart held for it stays held. */
  async cancelEdit(): Promise<void> {
    const sale = this.edit.sale();
    if (!sale || this.submittingState()) return;
    this.clearCartAndTab();
    this.resetNewLayoutState();
    await this.edit.finishEdit();
    await this.d.navigate(`/sales/${sale.id}`);
  }

  cancelReturnNoInvoice(): void {
    if (this.submittingState()) return;
    this.clearCartAndTab();
    this.resetNewLayoutState();
    this.d.leaveReturnMode();
  }

  cancelSale(): void {
    if (this.submittingState() || this.d.cart.lineCount() === 0) return;
    this.cancelAsked.set(true);
  }

  confirmCancel(): void {
    this.cancelAsked.set(false);
    this.clearCartAndTab();
    this.resetNewLayoutState();
  }

  dismissCancel(): void {
    this.cancelAsked.set(false);
    this.d.focusBarcode();
  }

  printLastReceipt(): void {
    const receipt = this.lastReceipt;
    if (!receipt || this.d.promptBusy()) return;
    this.d.printReceipt(receipt).catch(() => this.d.pageError.set(T.REPRINT_FAILED));
  }

  printReceipt(): void {
    this.printLastReceipt();
  }

  openPay(): void {
    if (this.payOpen() || this.d.cart.lineCount() === 0) return;
    this.payOpen.set(true);
    this.payRelease = this.d.registerBack(() => {
      this.payRelease = null;
      this.payOpen.set(false);
    });
  }

  /** `keepEntry` leaves the history entry in place (the overlay closed itself, not through Back). */
  closePay(options?: { keepEntry?: boolean }): void {
    this.payOpen.set(false);
    const release = this.payRelease;
    this.payRelease = null;
    release?.(options);
  }
}
