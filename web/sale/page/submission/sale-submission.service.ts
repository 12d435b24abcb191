import { Injectable, signal } from '@angular/core';

import type { CardCharging } from '../../../payment/card';
import { NoPrinterError, type ExitSlipView, type PrintContext, type PrintOptions, type ReceiptPromptOptions, type ReceiptView } from '../../../print';
import {
  GENERIC_CUSTOMER_LABEL,
  TakenNotWrittenError,
  chargeFate,
  maxDiscountPercent,
  toTotalsLines,
  type CartCharge,
  type CartService,
  type CartSnapshot,
  type FinalizeOptions,
  type Sale,
  type SalePayment,
} from '../../../sale-core';
import type { Karbar, SaleVaziat, ServerId, SoldCartWrite } from '../../../store';
import { emptyTabCart } from '../tabs';
import { injectSubmissionServices } from './submission-services';
import * as T from './texts';

/** The root services a submission runs on; none of them belongs to a page. */
export interface SubmissionServices {
  cart: CartService;
  operator(): Pick<Karbar, 'id' | 'name' | 'saghfTakhfifDarsad'> | null;
  /** Keeps the idle lock off while the machine works; a wait for a person lets it come. */
  holdIdleLock(): () => void;
  forPerson<T>(waiting: Promise<T>): Promise<T>;
  requireApproval(reason: string): Promise<Pick<Karbar, 'id'> | null>;
  audit(action: string, entityClientUuid: string | null, before: object | null, after: object | null, approverId: ServerId | null): Promise<unknown>;
  creditCheck(cart: CartSnapshot, amount: string): Promise<{ warning: string | null; exceeds: boolean }>;
  validateCart(cart: CartSnapshot, payments: readonly SalePayment[]): void;
  /** The shift a settled provisional sale goes into; fails with a Persian sentence when none is open. */
  settleShiftOf(sale: Sale): Promise<string>;
  finalizeSale(cart: CartSnapshot, payments: readonly SalePayment[], options: FinalizeOptions): Promise<Sale>;
  editSale(sale: Sale, cart: CartSnapshot, payments: readonly SalePayment[], vaziat: SaleVaziat, sold: SoldCartWrite): Promise<Sale>;
  /** Writes the sales the server took that the device could not write yet; fails while one still cannot be. */
  writeTakenAgain(): Promise<void>;
  /** Charges the card rows for the cart keyed `cartKey`, whose lines they pay for; `own` are the charges it carries. */
  chargeCardReaders(payments: readonly SalePayment[], cartKey: string, lines: CartSnapshot['lines'], own: readonly CartCharge[]): Promise<CardCharging>;
  /** The card attempts changed in the store (a sale took some): the open list is read again. */
  cardsChanged(): void;
  /**
   * The cart keyed `cartKey` let its card charges go: its card order reference goes, and with
   * `emptyTab` the active tab takes the (just emptied) cart and loses its edit mark, in one write.
   */
  letCartGo(cartKey: string, emptyTab: boolean): Promise<void>;
  /** The cart tab on the sale screen now, or null before the tabs are read. */
  activeTabId(): string | null;
  /** A stored sale emptied the tab's stored copy: the tab in memory follows (see `CartTabsService.emptied`). */
  tabEmptied(tabId: string): void;
  /** Deletes a table's order once its queued saves are in. */
  removeTableOrder(mizName: string): Promise<void>;
  ask(receipt: ReceiptView, slip: ExitSlipView | null, options?: ReceiptPromptOptions): void;
  printReceipt(view: ReceiptView, options?: PrintOptions): Promise<void>;
  printExitSlip(view: ExitSlipView): Promise<void>;
  receiptOf(sale: Sale, context: PrintContext): { receipt: ReceiptView; slip: ExitSlipView | null };
  /** The receipt context without the catalogue's names. */
  printContext(customerLabel: string): Omit<PrintContext, 'kalaNameOf'>;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

/** What a submission needs of the sale page it runs for, while that page is open. */
export interface SubmissionPage {
  /** The card order key of the cart the page shows ("tab:…", "miz:…", "edit:…"). */
  cartKey(): string;
  returnMode(): boolean;
  /** The table the page is on, or null. */
  mizName(): string | null;
  /** The operator signed in now has an open shift. */
  hasOpenShift(): boolean;
  /** The provisional sale being edited, or null. */
  editedSale(): Sale | null;
  /** The edit's sale is stored: the page leaves edit mode. */
  finishEdit(): void;
  leaveReturnMode(): void;
  setError(text: string): void;
  resetPanel(): void;
  focusBarcode(): void;
  /** The catalogue's name and unit of an item, for the receipt. */
  kalaNameOf(kalaId: ServerId): { name: string; vahedName: string };
  /** The table's sale is stored: table mode ends, its order goes and the tables page opens. */
  settleTable(): Promise<void>;
}

export interface SaleNotice {
  shomare: string;
  change: string | null;
}

/** What names the cart a submission runs on, taken when it starts. */
interface Run {
  cartKey: string;
  /** The tab the cart is in; null on a table. */
  tabId: string | null;
  returning: boolean;
  operatorId: ServerId | null;
  mizName: string | null;
  edited: Sale | null;
}

/**
 * Runs a sale page's submissions: approvals, the card charge and the save, then the tidying up.
 * One instance for the app, which the open sale page attaches to: a card charge can outlast its
 * page (the page is left, the register locks while the operator decides), and a page opened again
 * on the same cart finds the running submission and shows its overlay instead of starting a
 * second one. A submission whose page went away, or now shows another cart, stores nothing; a card
 * payment it took stays paid under its cart's reference for that cart's next submission.
 */
@Injectable({ providedIn: 'root', useFactory: () => new SaleSubmissionService(injectSubmissionServices()) })
export class SaleSubmissionService {
  private readonly submittingState = signal(false);
  private readonly noticeState = signal<SaleNotice | null>(null);
  private readonly lastSaleState = signal<Sale | null>(null);
  private lastReceiptView: ReceiptView | null = null;
  private noticeTimer: unknown = null;
  private page: SubmissionPage | null = null;
  private running: Run | null = null;

  /** A submission or a provisional save is running. */
  readonly submitting = this.submittingState.asReadonly();
  /** The success notice of the last save, while it shows. */
  readonly notice = this.noticeState.asReadonly();
  /** The last final sale completed on the page. */
  readonly lastSale = this.lastSaleState.asReadonly();

  constructor(private readonly d: SubmissionServices) {}

  get lastReceipt(): ReceiptView | null {
    return this.lastReceiptView;
  }

  /**
   * The sale page opened; the call returned detaches it. A page opened while nothing runs starts
   * afresh: the notice and the last sale belong to the page that made them.
   */
  attach(page: SubmissionPage): () => void {
    this.page = page;
    if (!this.running) {
      this.lastSaleState.set(null);
      this.lastReceiptView = null;
      this.noticeState.set(null);
    }
    return () => {
      if (this.page === page) this.page = null;
    };
  }

  /** The attached page, when it still shows the cart the run started on, whoever is signed in now. */
  private pageOn(run: Run): SubmissionPage | null {
    const page = this.page;
    return page && page.cartKey() === run.cartKey && page.returnMode() === run.returning ? page : null;
  }

  /** The attached page, when it still shows the cart the run started on to the operator who started it. */
  private pageFor(run: Run): SubmissionPage | null {
    return (this.d.operator()?.id ?? null) === run.operatorId ? this.pageOn(run) : null;
  }

  /** What became of the run is told to whoever now looks at its cart. */
  private say(run: Run, text: string): void {
    this.pageOn(run)?.setError(text);
  }

  private begin(page: SubmissionPage): Run | null {
    if (this.submittingState() || this.page !== page) return null;
    const mizName = page.mizName();
    const run: Run = {
      cartKey: page.cartKey(),
      tabId: mizName ? null : this.d.activeTabId(),
      returning: page.returnMode(),
      operatorId: this.d.operator()?.id ?? null,
      mizName,
      edited: page.editedSale(),
    };
    this.running = run;
    this.submittingState.set(true);
    page.setError('');
    return run;
  }

  private end(): void {
    this.running = null;
    this.submittingState.set(false);
    if (this.d.cart.lineCount() === 0) this.page?.focusBarcode();
  }

  /** Approvals, card charge and save, on the cart as it was when the submission began. */
  async submit(page: SubmissionPage, payments: SalePayment[], fallback: string, change: string | null): Promise<void> {
    const run = this.begin(page);
    if (!run) return;
    const snapshot = this.d.cart.snapshot();
    const release = this.d.holdIdleLock();
    try {
      // A sale the server took that this device could not write yet holds its card charge: no
      // other submission may take a charge before it is written.
      await this.d.writeTakenAgain();
      let approverId: ServerId | null = null;
      if (run.returning) {
        const approver = await this.d.forPerson(this.d.requireApproval(T.REASON_RETURN));
        if (!approver) return this.say(run, T.RETURN_REFUSED);
        approverId = approver.id;
      } else if (!(await this.discountApproved(run, snapshot))) {
        return;
      }
      if (!(await this.creditApproved(run, snapshot, payments))) return;
      this.d.validateCart(snapshot, payments);
      // A settle with no shift to take its money is refused by the builder: before any card is charged.
      if (run.edited) await this.d.settleShiftOf(run.edited);
      let charged = payments;
      // The bridge only charges: a return's card row is recorded as typed, never sent as a sale.
      if (!run.returning) {
        const charging = await this.d.chargeCardReaders(payments, run.cartKey, snapshot.lines, snapshot.charges ?? []);
        if (!charging.ok) {
          if (charging.alert) this.say(run, charging.alert);
          return;
        }
        charged = charging.rows;
        // The customer pays that much less cash: it comes back over the change counted before.
        if (charging.cashOff) change = (BigInt(change ?? '0') + BigInt(charging.cashOff)).toString();
      }
      if (!this.pageFor(run)) {
        // Stored under another operator the sale would go into his shift, or into none; the cart
        // and any card payment made for it stay for him to submit again.
        const here = this.pageOn(run);
        const paidByCard = charged.some((p) => p.cardTxnClientUuid);
        if (here) here.setError(T.operatorChanged(paidByCard, !run.edited && !here.hasOpenShift()));
        else console.warn('[sale] the sale page left its cart during the submission; nothing was stored');
        return;
      }
      await this.completeSale(run, snapshot, charged, change, approverId);
    } catch (error) {
      this.say(run, this.errorText(error, fallback));
    } finally {
      release();
      this.end();
    }
  }

  private errorText(error: unknown, fallback: string): string {
    const text = T.saveErrorMessage(error, fallback);
    if (text === fallback) console.error('[sale] storing the sale failed', error);
    return text;
  }

  private async discountApproved(run: Run, snapshot: CartSnapshot): Promise<boolean> {
    const cap = this.d.operator()?.saghfTakhfifDarsad;
    if (cap === null || cap === undefined) return true;
    const totals = this.d.cart.totals();
    const percent = maxDiscountPercent(toTotalsLines(snapshot.lines), totals, snapshot.takhfif || '0');
    if (percent <= cap) return true;
    const approver = await this.d.forPerson(this.d.requireApproval(T.REASON_DISCOUNT));
    if (!approver) {
      this.say(run, T.DISCOUNT_REFUSED);
      return false;
    }
    await this.d.audit('discount_over_cap', null, { cap }, { percent: Math.round(percent) }, approver.id).catch(() => undefined);
    return true;
  }

  private async creditApproved(run: Run, snapshot: CartSnapshot, payments: readonly SalePayment[]): Promise<boolean> {
    const nasie = payments.find((p) => p.noe === 'nasie');
    if (!nasie) return true;
    const verdict = await this.d.creditCheck(snapshot, nasie.mablagh);
    if (!verdict.exceeds) return true;
    const approver = await this.d.forPerson(this.d.requireApproval(T.REASON_CREDIT));
    if (!approver) {
      this.say(run, T.CREDIT_REFUSED);
      return false;
    }
    await this.d.audit('credit_over_limit', null, { mablagh: nasie.mablagh }, { warning: verdict.warning }, approver.id).catch(() => undefined);
    return true;
  }

  private async completeSale(run: Run, snapshot: CartSnapshot, payments: SalePayment[], change: string | null, approverId: ServerId | null): Promise<void> {
    const sold = soldCart(run, payments, 'sold');
    const options: FinalizeOptions = run.returning
      ? { noe: 'bargasht', aslClientUuid: null, taeedKonandeKarbarId: approverId, sold }
      : { noe: 'forosh', sold };
    const { sale, unwritten } = await storedOrTaken(
      run.edited ? this.d.editSale(run.edited, snapshot, payments, 'ghatei', sold) : this.d.finalizeSale(snapshot, payments, options),
    );
    // Stored, with its cart's place emptied, its card charges used and its card reference gone:
    // whatever became of the page meanwhile, the cart on screen follows before anything else runs.
    const page = this.pageFor(run);
    this.emptySoldCart(run, snapshot, page);
    if (sold.cardTxnClientUuids.length > 0) this.d.cardsChanged();
    if (run.returning) {
      await this.d.audit('return_no_invoice', sale.clientUuid, null, { mablaghKol: sale.mablaghKol }, approverId).catch(() => undefined);
    }
    const { receipt, slip } = this.d.receiptOf(sale, {
      ...this.d.printContext(snapshot.customerLabel || GENERIC_CUSTOMER_LABEL),
      kalaNameOf: (id) => page?.kalaNameOf(id) ?? nameOnLine(snapshot, id),
    });
    this.lastSaleState.set(sale);
    this.lastReceiptView = receipt;
    if (sold.cardTxnClientUuids.length > 0) void this.printCardSale(receipt, slip);
    else this.d.ask(receipt, slip);
    this.showNotice({ shomare: sale.shomareDastgah, change });
    page?.resetPanel();
    page?.focusBarcode();
    if (run.edited) page?.finishEdit();
    if (run.returning) page?.leaveReturnMode();
    if (run.mizName) {
      const settling = page ? page.settleTable() : this.d.removeTableOrder(run.mizName);
      void settling.catch((err) => {
        console.error('[miz] removing the settled table order failed', err);
        this.say(run, T.TABLE_CLOSE_FAILED);
      });
    }
    if (unwritten) this.say(run, unwritten);
  }

  /**
   * The stored sale emptied its cart's place in the store; the cart in memory follows. Without its
   * page the cart is emptied only while it still holds the sold lines: another page may have put
   * another cart there. The tab the cart was in is emptied either way.
   */
  private emptySoldCart(run: Run, snapshot: CartSnapshot, page: SubmissionPage | null): void {
    if (page || sameLines(this.d.cart.snapshot(), snapshot)) this.d.cart.clear();
    if (run.tabId) this.d.tabEmptied(run.tabId);
  }

  /**
   * A card sale prints at once. When that fails the question opens after all; a register without
   * any printer says so there, and its "چاپ رسید" still offers the system's print dialog.
   */
  private async printCardSale(receipt: ReceiptView, slip: ExitSlipView | null): Promise<void> {
    try {
      await this.d.printReceipt(receipt, { automatic: true });
    } catch (error) {
      if (error instanceof NoPrinterError) return this.d.ask(receipt, slip, { error: error.message });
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

  /** The provisional sale, saved without payments. */
  async saveMovaghat(page: SubmissionPage): Promise<void> {
    const run = this.begin(page);
    if (!run) return;
    const release = this.d.holdIdleLock();
    try {
      await this.d.writeTakenAgain();
      const snapshot = this.d.cart.snapshot();
      // The provisional sale keeps the cart's card charges: its settlement takes them.
      const sold = soldCart(run, [], 'savedProvisional');
      const { sale, unwritten } = await storedOrTaken(
        run.edited
          ? this.d.editSale(run.edited, snapshot, [], 'movaghat', sold)
          : this.d.finalizeSale(snapshot, [], { noe: 'forosh', vaziat: 'movaghat', sold }),
      );
      const here = this.pageFor(run);
      this.showNotice({ shomare: sale.shomareDastgah, change: null });
      this.emptySoldCart(run, snapshot, here);
      here?.resetPanel();
      here?.focusBarcode();
      if (run.edited) here?.finishEdit();
      if (unwritten) this.say(run, unwritten);
    } catch (error) {
      this.say(run, this.errorText(error, T.MOVAGHAT_FAILED));
    } finally {
      release();
      this.end();
    }
  }

  /**
   * The page's cart ends letting its card charges go to the review list (the cashier agreed, or it
   * carried none): the cart is emptied and, off a table, its tab too, and its card reference goes
   * with the tab's copy in one write.
   */
  clearCartAndTab(page: SubmissionPage): void {
    const key = page.cartKey();
    this.d.cart.clear();
    this.write(this.d.letCartGo(key, !page.mizName()));
  }

  /**
   * The cart on the page let a card charge go and goes on (a charged line changed, its last line
   * removed): its card reference goes, so what it is charged next goes under one of its own.
   */
  letCardRefGo(page: SubmissionPage): void {
    this.write(this.d.letCartGo(page.cartKey(), false));
  }

  private write(letting: Promise<void>): void {
    void letting.catch((err) => console.error('[card] dropping the order reference failed', err));
  }
}

/**
 * The stored sale. A sale the server took that this device could not write is stored all the
 * same (on the server): its cart is sold, and `unwritten` says what the cashier must know.
 */
async function storedOrTaken(storing: Promise<Sale>): Promise<{ sale: Sale; unwritten: string | null }> {
  try {
    return { sale: await storing, unwritten: null };
  } catch (error) {
    if (!(error instanceof TakenNotWrittenError)) throw error;
    return { sale: error.sale, unwritten: error.message };
  }
}

/**
 * What the run's sale takes with it into its own transaction: its cart's place, its card
 * reference, and its card charges by where the cart's end says they go.
 */
function soldCart(run: Run, payments: readonly SalePayment[], ending: 'sold' | 'savedProvisional'): SoldCartWrite {
  const fate = chargeFate(ending) as SoldCartWrite['fate'];
  return {
    fate,
    cartKey: run.cartKey,
    tabId: run.tabId,
    emptyCart: emptyTabCart(),
    mizName: run.mizName,
    cardTxnClientUuids: fate === 'sale' ? payments.flatMap((p) => (p.cardTxnClientUuid ? [p.cardTxnClientUuid] : [])) : [],
  };
}

function sameLines(a: CartSnapshot, b: CartSnapshot): boolean {
  return a.mizName === b.mizName && a.lines.length === b.lines.length && a.lines.every((l, i) => l.clientUuid === b.lines[i].clientUuid);
}

/** An item's name as the sold line carries it, for a receipt made after its page went away. */
function nameOnLine(cart: CartSnapshot, kalaId: ServerId): { name: string; vahedName: string } {
  const line = cart.lines.find((l) => String(l.kalaId) === String(kalaId));
  return line ? { name: line.kalaName, vahedName: line.vahedName } : { name: String(kalaId), vahedName: '' };
}
