import { computed, signal, type Signal } from '@angular/core';

import type { DialogPayment, PaymentPanelComponent } from '../../../payment';
import { carriedTotal, changeAsks, type CarriedCharge } from '../../../payment/card';
import type { ReceiptView } from '../../../print';
import type { CartLine, CartService, Sale, SalePayment } from '../../../sale-core';
import type { ServerId } from '../../../store';
import type { SaleSubmission } from '../context';
import type { SaleEditModel } from './edit-mode';
import type { SaleSubmissionService, SubmissionPage } from './sale-submission.service';
import * as T from './texts';

/** What the page's side of the submission reads and calls; the page wires the real ones. */
export interface SubmissionDeps {
  cart: CartService;
  pageError: { set(text: string): void };
  panel(): Pick<PaymentPanelComponent, 'rows' | 'canSubmit' | 'tryAutoAssignCash' | 'getPayments' | 'getChangeDue' | 'reset'> | undefined;
  loading(): boolean;
  focusBarcode(): void;
  tableMode(): boolean;
  /** The table the page is on, or null. */
  mizName(): string | null;
  /** The card order key of the cart on the page. */
  cartKey(): string;
  leaveReturnMode(): void;
  deactivated(): boolean;
  hasOpenShift(): boolean;
  marketerBlocked(): boolean;
  promptOpen(): boolean;
  promptBusy(): boolean;
  printReceipt(view: ReceiptView): Promise<void>;
  kalaNameOf(kalaId: ServerId): { name: string; vahedName: string };
  /** Ends table mode once the table's sale is stored: its order is deleted and the tables page opens. */
  settleTable(): Promise<void>;
  navigate(url: string): Promise<unknown>;
  /**
   * Resolves once every code scanned so far has been answered; codes scanned from then on wait
   * until the release it gives is called.
   */
  holdCodes(): Promise<() => void>;
  /** The card charges the cart carries: open, or paid and taken by no sale (see `CardReaderService.carried`). */
  carriedCharges(cartKey: string): Promise<CarriedCharge[]>;
}

export type { SaleNotice } from './sale-submission.service';

/** A dialog payment with the fields the dialog leaves to the page. */
export function fromDialog(p: DialogPayment): SalePayment {
  return { noe: p.noe, mablagh: p.mablagh, posDeviceId: p.posDeviceId, codeRahgiri: p.codeRahgiri, raveshPardakhtId: null };
}

const positive = (text: string) => Number(text) > 0;

/**
 * The sale page's side of the submission: the checks that guard it, the payment dialog and the
 * phone's payment overlay, cancelling. The run itself (approvals, card charge, save) belongs to
 * the app's one `SaleSubmissionService`, which this page attaches to, so it outlives the page.
 * Every way in (button, key, panel Enter, dialog confirm) meets the same `submitting` guard.
 */
export class SaleSubmissionModel implements SaleSubmission {
  private readonly showPaymentState = signal(false);
  /** A submission waits for the codes scanned before it. */
  private readonly startingState = signal(false);

  readonly submitting: Signal<boolean>;
  readonly editing: Signal<boolean>;
  readonly editClientUuid: Signal<string | null>;
  /** The sale being edited, for the banner. */
  readonly editingSale: Signal<Sale | null>;
  readonly returnMode: Signal<boolean>;
  readonly payOpen = signal(false);
  /** The open cancel question's answer: true drops the cart, false keeps it. */
  private readonly cancelAction = signal<((agreed: boolean) => void) | null>(null);
  private askingCancel = false;
  /** The cancel confirmation is shown. */
  readonly cancelAsked = computed(() => this.cancelAction() !== null);
  /** What the cancel confirmation asks: emptying the cart, or a change that gives up a card charge's lines. */
  readonly cancelTexts = signal<T.DropTexts>(T.CANCEL_TEXTS);
  /** Under the cancel question: the cart's card payment that no sale took, with its amount. */
  readonly cancelNote = signal<string | null>(null);
  /** The card charges the cart on the page carries, as last read; the sale screen shows them. */
  readonly carried = signal<readonly CarriedCharge[]>([]);
  private carriedReads = 0;
  readonly showPayment = this.showPaymentState.asReadonly();
  readonly notice: SaleSubmissionService['notice'];
  readonly lastSale: SaleSubmissionService['lastSale'];
  /** What the running submission calls on this page. */
  readonly page: SubmissionPage;

  constructor(
    private readonly d: SubmissionDeps,
    private readonly runner: SaleSubmissionService,
    returnMode: Signal<boolean>,
    readonly edit: SaleEditModel,
  ) {
    this.returnMode = returnMode;
    this.editing = edit.editing;
    this.editClientUuid = edit.clientUuid;
    this.editingSale = edit.sale;
    this.submitting = computed(() => runner.submitting() || this.startingState());
    this.notice = runner.notice;
    this.lastSale = runner.lastSale;
    this.page = {
      cartKey: () => d.cartKey(),
      returnMode: () => this.returnMode(),
      mizName: () => d.mizName(),
      hasOpenShift: () => d.hasOpenShift(),
      editedSale: () => edit.sale(),
      finishEdit: () => void edit.finishEdit(),
      leaveReturnMode: () => d.leaveReturnMode(),
      setError: (text) => d.pageError.set(text),
      resetPanel: () => d.panel()?.reset(),
      focusBarcode: () => d.focusBarcode(),
      kalaNameOf: (kalaId) => d.kalaNameOf(kalaId),
      settleTable: () => d.settleTable(),
    };
  }

  /** The card order key of the cart on the page. */
  cartKey(): string {
    return this.d.cartKey();
  }

  /** Attaches the page to the running submissions; the call returned detaches it. */
  attach(): () => void {
    return this.runner.attach(this.page);
  }

  /** An edited sale is settled or saved again under the shift it already belongs to. */
  private shiftOk(): boolean {
    return this.editing() || this.d.hasOpenShift();
  }

  /**
   * Whether the cart itself can be saved: lines, prices, quantities and the header discount. A
   * header discount typed and refused leaves the cart with the one before it, which is not the
   * one on screen: the refusal shown is the answer until a discount is taken.
   */
  private cartReady(): boolean {
    const lines = this.d.cart.lines();
    return (
      lines.length > 0 &&
      lines.every((l) => positive(l.mablaghVahed) && positive(l.teadad)) &&
      this.discountReady()
    );
  }

  private discountReady(): boolean {
    return this.d.cart.totals().headerTakhfifValid && this.d.cart.headerDiscountRefusal() === null;
  }

  private blocked(): boolean {
    return this.submitting() || this.d.promptOpen() || this.d.deactivated();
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
    void this.afterCodes(() => this.startSubmit());
  }

  /**
   * Runs `start` on the cart that every code scanned before it has made; codes scanned while it runs
   * wait, and go into the next cart (or this one again, when nothing was stored).
   */
  private async afterCodes(start: () => Promise<void> | void): Promise<void> {
    this.startingState.set(true);
    let release: () => void;
    try {
      release = await this.d.holdCodes();
    } finally {
      this.startingState.set(false);
    }
    try {
      if (this.runner.submitting() || this.d.promptOpen() || this.d.deactivated()) return;
      await start();
    } finally {
      release();
    }
  }

  private startSubmit(): Promise<void> | void {
    const cart = this.d.cart;
    if (cart.lineCount() > 0 && this.d.marketerBlocked()) return this.d.pageError.set(T.MARKETER_NEEDS_PARTY);
    if (!this.shiftOk()) return this.d.pageError.set(T.OPEN_A_SHIFT);
    if (cart.lines().some((l) => !positive(l.teadad))) return this.d.pageError.set(T.QTY_NOT_POSITIVE);
    if (!this.cartReady()) return;
    const panel = this.d.panel();
    if (!panel) return;
    const payments = panel.rows().length === 0 ? panel.tryAutoAssignCash() : panel.getPayments();
    if (!payments) return;
    return this.runner.submit(this.page, payments, T.SAVE_FAILED, panel.getChangeDue());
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
    void this.afterCodes(() => this.runner.submit(this.page, payments.map(fromDialog), T.SAVE_FAILED_TILE, null));
  }

  clearCartAndTab(): void {
    this.runner.clearCartAndTab(this.page);
  }

  resetNewLayoutState(): void {
    this.d.panel()?.reset();
    this.d.focusBarcode();
  }

  saveMovaghat(): void {
    if (this.blocked() || !this.canSaveMovaghat() || this.d.cart.lineCount() === 0) return;
    void this.afterCodes(() => {
      if (!this.canSaveMovaghat() || this.d.cart.lineCount() === 0) return;
      if (!this.shiftOk()) return this.d.pageError.set(T.OPEN_A_SHIFT);
      if (this.d.marketerBlocked()) return this.d.pageError.set(T.MARKETER_NEEDS_PARTY);
      if (this.d.cart.lines().some((l) => !positive(l.mablaghVahed))) return this.d.pageError.set(T.MISSING_PRICE);
      if (!this.discountReady()) return;
      return this.runner.saveMovaghat(this.page);
    });
  }

  resumeEditFromDraft(saleId: number): Promise<void> {
    return this.edit.resumeEditFromDraft(saleId);
  }

  /**
   * Drops the edit and its cart and goes back to the sale's page; a cart held for it stays held.
   * An edit whose card payment no sale took yet asks first.
   */
  async cancelEdit(): Promise<void> {
    const sale = this.edit.sale();
    if (!sale || this.submitting()) return;
    const leave = async () => {
      this.clearCartAndTab();
      this.resetNewLayoutState();
      await this.edit.finishEdit();
      await this.d.navigate(`/sales/${sale.id}`);
    };
    await this.askCancel(() => void leave(), false);
  }

  /** Leaves return mode with an emptied cart; a cart with a card payment no sale took asks first. */
  cancelReturnNoInvoice(): void {
    if (this.submitting()) return;
    void this.askCancel(() => {
      this.clearCartAndTab();
      this.resetNewLayoutState();
      this.d.leaveReturnMode();
    }, false);
  }

  cancelSale(): void {
    if (this.submitting() || this.d.cart.lineCount() === 0) return;
    void this.askCancel(() => {
      this.clearCartAndTab();
      this.resetNewLayoutState();
    }, true);
  }

  /**
   * Shows the cancel question over `cancel`: always when `always`, otherwise only when the cart has
   * a card payment that no sale took, which the question then names with its amount.
   */
  private async askCancel(cancel: () => void, always: boolean): Promise<void> {
    await this.askDrop(always ? () => true : (carried) => carried.length > 0, (agreed) => agreed && cancel());
  }

  /**
   * Puts the question (see `askCancel`) and hands `answer` whether the cart may go on: at once
   * when `asks` says nothing needs asking, else once the cashier answers. `change`, when given, is
   * a change of the cart's lines that stops short of emptying it, which the question names as such.
   * False, and `answer` is never called, when a question is open already or a submission began
   * meanwhile.
   */
  private async askDrop(
    asks: (carried: readonly CarriedCharge[]) => boolean,
    answer: (agreed: boolean, asked: boolean) => void,
    change?: readonly CartLine[],
  ): Promise<boolean> {
    if (this.askingCancel || this.cancelAction()) return false;
    this.askingCancel = true;
    let note: string | null = null;
    let asked: boolean;
    const after = change && change.length > 0 ? T.CHANGE_TEXTS : T.CANCEL_TEXTS;
    try {
      const carried = await this.d.carriedCharges(this.d.cartKey());
      asked = asks(carried);
      const given = change ? carried.filter((c) => change.length === 0 || changeAsks([c.txn], this.d.cart.lines(), change)) : carried;
      const total = carriedTotal(given.length > 0 ? given : carried);
      note = total ? T.chargeNote(total.amount, total.open, after.after) : null;
    } catch (err) {
      // It may carry a payment no sale took: the cart never goes unasked.
      console.error('[card] reading the cart\'s card payments failed', err);
      asked = true;
      note = T.chargeUnreadNote(after.after);
    } finally {
      this.askingCancel = false;
    }
    if (this.submitting()) return false;
    if (!asked) {
      answer(true, false);
      return true;
    }
    this.cancelTexts.set(after);
    this.cancelNote.set(note);
    this.cancelAction.set((agreed) => answer(agreed, true));
    return true;
  }

  /**
   * Before the cart's lines become `after` (a line removed, or its quantity lowered, from whichever
   * button): a change that gives up the lines a card charge of the cart was made for, or empties a
   * cart that carries one, asks as cancelling does, naming the charge. A yes lets the cart's card
   * order reference go: the charge stays in the review list as paid and unused, to refund, and
   * the cart is charged under a reference of its own. True once the change may go ahead.
   */
  mayChangeLines(after: readonly CartLine[]): Promise<boolean> {
    const before = this.d.cart.lines();
    return new Promise((resolve) => {
      const answer = (agreed: boolean, asked: boolean) => {
        // The cart kept some lines and gave up a charge's: the charge is no longer the cart's.
        if (agreed && asked && after.length > 0) this.letCardRefGo();
        resolve(agreed);
      };
      void this.askDrop((carried) => changeAsks(carried.map((c) => c.txn), before, after), answer, after).then((asked) => asked || resolve(false));
    });
  }

  /**
   * The cart lost its last line: it lets its card reference go, as a cancelled cart does, so the
   * next customer's cart is charged under its own. A payment the cart made stays in the review list.
   */
  cartEmptied(): void {
    this.letCardRefGo();
  }

  private letCardRefGo(): void {
    this.runner.letCardRefGo(this.page);
    this.carried.set([]);
  }

  /** Reads again the card charges the cart carries, for the sale screen; a later read wins. */
  async refreshCarried(): Promise<void> {
    const read = ++this.carriedReads;
    let carried: readonly CarriedCharge[];
    try {
      carried = await this.d.carriedCharges(this.d.cartKey());
    } catch (err) {
      console.error('[card] reading the cart\'s card payments failed', err);
      return;
    }
    if (read === this.carriedReads) this.carried.set(carried);
  }

  confirmCancel(): void {
    const answer = this.cancelAction();
    this.cancelAction.set(null);
    this.cancelNote.set(null);
    answer?.(true);
  }

  dismissCancel(): void {
    const answer = this.cancelAction();
    this.cancelAction.set(null);
    this.cancelNote.set(null);
    answer?.(false);
    this.d.focusBarcode();
  }

  printLastReceipt(): void {
    const receipt = this.runner.lastReceipt;
    if (!receipt || this.d.promptBusy()) return;
    this.d.printReceipt(receipt).catch(() => this.d.pageError.set(T.REPRINT_FAILED));
  }

  printReceipt(): void {
    this.printLastReceipt();
  }

  openPay(): void {
    if (this.payOpen() || this.d.cart.lineCount() === 0) return;
    this.payOpen.set(true);
  }

  closePay(): void {
    this.payOpen.set(false);
  }

  /** The phone's payment overlay's cancel (Back): while the sale is being stored it stays, and so does the page. */
  readonly cancelPay = (): boolean => {
    if (this.submitting()) return false;
    this.closePay();
    return true;
  };
}
