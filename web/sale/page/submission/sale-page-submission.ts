import { computed, signal, type Signal } from '@angular/core';

import type { DialogPayment, PaymentPanelComponent } from '../../../payment';
import type { CarriedCharge } from '../../../payment/card';
import type { ReceiptView } from '../../../print';
import {
  chargesAfterRead,
  chargesLetGo,
  type CartCharge,
  type CartEnding,
  type CartService,
  type LineChange,
  type Sale,
  type SalePayment,
} from '../../../sale-core';
import type { ServerId } from '../../../store';
import type { SaleSubmission } from '../context';
import type { SaleEditModel } from './edit-mode';
import type { SaleSubmissionRunner, SubmissionPage } from './sale-submission-runner';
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
  /**
   * The card log's charges of the cart keyed `cartKey` that carries `own`: its order reference, and
   * its attempts (under that reference, or among `own`) still open or paid and taken by no sale
   * (see `CardReaderService.carried`).
   */
  carriedCharges(cartKey: string, own: readonly CartCharge[]): Promise<{ orderRef: string | null; carried: CarriedCharge[] }>;
}

/** A dialog payment with the fields the dialog leaves to the page. */
export function fromDialog(p: DialogPayment): SalePayment {
  return { noe: p.noe, mablagh: p.mablagh, posDeviceId: p.posDeviceId, codeRahgiri: p.codeRahgiri, raveshPardakhtId: null };
}

const positive = (text: string) => Number(text) > 0;

/** The charges' amounts together. */
const amountOf = (charges: readonly CartCharge[]) => charges.reduce((sum, c) => sum + BigInt(c.amount), 0n).toString();

const sameCharges = (a: readonly CartCharge[], b: readonly CartCharge[]) =>
  a.length === b.length && a.every((c, i) => c.clientUuid === b[i].clientUuid);

/**
 * The sale page's side of the submission: the checks that guard it, the payment dialog and the
 * phone's payment overlay, cancelling. The run itself (approvals, card charge, save) belongs to
 * the app's one `SaleSubmissionRunner`, which this page attaches to, so it outlives the page.
 * Every way in (button, key, panel Enter, dialog confirm) meets the same `submitting` guard.
 */
export class SalePageSubmission implements SaleSubmission {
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
  /** The charges the cashier let go on this page: a read of the card log never gives them back to the cart. */
  private readonly letGoIds = new Set<string>();
  /** The cancel confirmation is shown. */
  readonly cancelAsked = computed(() => this.cancelAction() !== null);
  /** What the cancel confirmation asks: emptying the cart, or a change that gives up a card charge's lines. */
  readonly cancelTexts = signal<T.DropTexts>(T.CANCEL_TEXTS);
  /** Under the cancel question: the cart's card payment that no sale took, with its amount. */
  readonly cancelNote = signal<string | null>(null);
  /** The card charges the cart on the page carries, as last read; the sale screen shows them. */
  readonly carried = signal<readonly CarriedCharge[]>([]);
  private carriedReads = 0;
  private latestRead: Promise<void> = Promise.resolve();
  readonly showPayment = this.showPaymentState.asReadonly();
  readonly notice: SaleSubmissionRunner['notice'];
  readonly lastSale: SaleSubmissionRunner['lastSale'];
  /** What the running submission calls on this page. */
  readonly page: SubmissionPage;

  constructor(
    private readonly d: SubmissionDeps,
    private readonly runner: SaleSubmissionRunner,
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

  /** A question on the cart is open, or a submission runs: a key or button that stores the cart waits. */
  private blocked(): boolean {
    return this.submitting() || this.cancelAsked() || this.d.promptOpen() || this.d.deactivated();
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
    let release: () => void = () => undefined;
    try {
      release = await this.d.holdCodes();
      if (this.runner.submitting() || this.cancelAsked() || this.d.promptOpen() || this.d.deactivated()) return;
      await start();
      // The cart learns what the run charged before anything may change it again.
      await this.refreshCarried();
    } finally {
      this.startingState.set(false);
      release();
      if (this.d.cart.lineCount() === 0) this.d.focusBarcode();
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

  /** The cart on the page ends letting its card charges go (once the cashier agreed): it is emptied with its tab. */
  clearCartAndTab(): void {
    for (const c of this.d.cart.charges()) this.letGoIds.add(c.clientUuid);
    this.runner.clearCartAndTab(this.page);
    this.carried.set([]);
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
   * An edit whose cart carries a card charge the provisional sale does not keep asks first.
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
    // Unasked, the edit is left before this returns; asked, once the cashier agrees.
    let left = Promise.resolve();
    this.endCart('editLeft', () => (left = leave()));
    await left;
  }

  /** Leaves return mode with an emptied cart; a cart that carries a card charge asks first. */
  cancelReturnNoInvoice(): void {
    if (this.submitting()) return;
    this.endCart('returnLeft', () => {
      this.clearCartAndTab();
      this.resetNewLayoutState();
      this.d.leaveReturnMode();
    });
  }

  cancelSale(): void {
    if (this.submitting() || this.d.cart.lineCount() === 0) return;
    this.endCart(
      'cancelled',
      () => {
        this.clearCartAndTab();
        this.resetNewLayoutState();
      },
      true,
    );
  }

  /**
   * A way the cart on the page ends that lets card charges go to the review list (see
   * `chargesLetGo`): it asks first, as cancelling does, naming them, when it lets one go (or
   * always, with `always`); `end` runs once the cashier agrees.
   */
  private endCart(ending: CartEnding, end: () => void, always = false): void {
    const given = this.lettingGo(ending);
    if (!always && given.length === 0) return end();
    this.ask(T.CANCEL_TEXTS, given, (agreed) => agreed && end());
  }

  /** The charges the cart on the page lets go when it ends so (see `chargesLetGo`). */
  private lettingGo(ending: CartEnding): CartCharge[] {
    const kept = new Set((this.edit.sale()?.cardCharges ?? []).map((c) => c.clientUuid));
    return chargesLetGo(ending, this.d.cart.charges(), kept);
  }

  /**
   * Before the cart on the page is replaced by another without being kept (another sale opened to
   * edit over an edit's copy): when it carries a card charge the edited provisional sale does not
   * keep, it asks as cancelling does, and a yes lets the charge go to the review list. True once
   * the cart may be replaced.
   */
  mayReplaceCart(): Promise<boolean> {
    const given = this.lettingGo('editSwitched');
    if (given.length === 0) return Promise.resolve(true);
    return new Promise((resolve) => {
      const asked = this.ask(T.CANCEL_TEXTS, given, (agreed) => {
        if (agreed) this.letGo(given);
        resolve(agreed);
      });
      if (!asked) resolve(false);
    });
  }

  /**
   * Opens the question (see `cancelAsked`) with `texts`, naming the card charges `given` with their
   * amount, and hands `answer` the cashier's yes or no. False, and `answer` is never called, when a
   * question is open already or a submission runs.
   */
  private ask(texts: T.DropTexts, given: readonly CartCharge[], answer: (agreed: boolean) => void): boolean {
    if (this.cancelAction() || this.submitting()) return false;
    this.cancelTexts.set(texts);
    this.cancelNote.set(given.length > 0 ? T.chargeNote(amountOf(given), this.inDoubt(given), texts.after) : null);
    this.cancelAction.set(answer);
    return true;
  }

  /** Whether one of the charges is not known to be paid: in doubt, or not read yet. */
  private inDoubt(charges: readonly CartCharge[]): boolean {
    const paid = new Set(this.carried().filter((c) => c.paid).map((c) => c.txn.clientUuid));
    return charges.some((c) => !paid.has(c.clientUuid));
  }

  /**
   * Every change of one of the cart's lines, from whichever door (the items table's cells, the
   * tile panel, the steppers and row keys, the line sheet, the delete buttons), passes here. The
   * cart's gate decides at once (`givesUp`): a change that gives up no card charge of the cart runs
   * now (`apply`, true). One that changes a line a charge was made for, or empties a cart that
   * carries one, asks as cancelling does, naming the charge, and runs once the cashier agrees,
   * the charge then let go to the review list, to refund; `kept` runs when the cashier declines or
   * the question cannot be put. False then: the change has not happened yet.
   */
  changeLines(change: LineChange, apply: () => void, kept: () => void = () => undefined): boolean {
    const given = this.d.cart.givesUp(change);
    if (given.length === 0) {
      apply();
      return true;
    }
    const emptying = change.kind === 'remove' && this.d.cart.lineCount() === 1;
    const asked = this.ask(emptying ? T.CANCEL_TEXTS : T.CHANGE_TEXTS, given, (agreed) => {
      if (!agreed) return kept();
      this.letGo(given);
      apply();
    });
    if (!asked) kept();
    return false;
  }

  /**
   * The cart lost its last line: it lets its card reference go, as a cancelled cart does, so the
   * next customer's cart is charged under its own. A payment the cart made stays in the review list.
   */
  cartEmptied(): void {
    this.runner.letCardRefGo(this.page);
    this.carried.set([]);
  }

  /**
   * The cashier let the charges go: the cart no longer carries them and its card reference goes
   * (what it is charged next goes under one of its own); they wait in the review list, to refund.
   */
  private letGo(charges: readonly CartCharge[]): void {
    const ids = charges.map((c) => c.clientUuid);
    for (const id of ids) this.letGoIds.add(id);
    this.d.cart.letGo(ids);
    this.runner.letCardRefGo(this.page);
    this.carried.update((carried) => carried.filter((c) => !ids.includes(c.txn.clientUuid)));
  }

  /**
   * Reads the card log for the cart on the page: the charges it carries as the sale screen shows
   * them, and the cart's own list brought up to date (see `chargesAfterRead`). A later read wins,
   * and this resolves once the latest read begun by then has answered; a read for a cart the page
   * no longer shows changes nothing.
   */
  async refreshCarried(): Promise<void> {
    let reading = this.readCarried();
    for (;;) {
      await reading;
      if (reading === this.latestRead) return;
      reading = this.latestRead;
    }
  }

  private readCarried(): Promise<void> {
    this.latestRead = this.readCarriedNow(++this.carriedReads);
    return this.latestRead;
  }

  private async readCarriedNow(read: number): Promise<void> {
    const cart = this.d.cart;
    const key = this.d.cartKey();
    const own = cart.charges();
    let found: Awaited<ReturnType<SubmissionDeps['carriedCharges']>>;
    try {
      found = await this.d.carriedCharges(key, own);
    } catch (err) {
      console.error('[card] reading the cart\'s card payments failed', err);
      return;
    }
    if (read !== this.carriedReads || key !== this.d.cartKey()) return;
    const known = new Set(own.map((c) => c.clientUuid));
    const txns = found.carried.map((c) => c.txn);
    const charges = chargesAfterRead(cart.charges(), known, txns, found.orderRef, cart.lines(), this.letGoIds);
    if (!sameCharges(charges, cart.charges())) cart.setCharges(charges);
    const ids = new Set(charges.map((c) => c.clientUuid));
    this.carried.set(found.carried.filter((c) => ids.has(c.txn.clientUuid)));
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
