import { Injectable, inject, signal } from '@angular/core';

import { NoPrinterError, type ExitSlipView, type ReceiptView } from '../../../print';
import {
  CartService,
  GENERIC_CUSTOMER_LABEL,
  SaleBuilderService,
  TakenNotWrittenError,
  chargeFate,
  maxDiscountPercent,
  toTotalsLines,
  type CartSnapshot,
  type FinalizeOptions,
  type Sale,
  type SalePayment,
} from '../../../sale-core';
import type { ServerId, SoldCartWrite } from '../../../store';
import { emptyTabCart } from '../tabs';
import {
  NoticeTimer,
  SubmissionApprovals,
  SubmissionCards,
  SubmissionPlaces,
  SubmissionReceipts,
  type SubmissionBuilder,
} from './submission-seams';
import * as T from './texts';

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
@Injectable({ providedIn: 'root' })
export class SaleSubmissionRunner {
  private readonly cart = inject(CartService);
  private readonly builder: SubmissionBuilder = inject(SaleBuilderService);
  private readonly approvals = inject(SubmissionApprovals);
  private readonly cards = inject(SubmissionCards);
  private readonly places = inject(SubmissionPlaces);
  private readonly receipts = inject(SubmissionReceipts);
  private readonly timer = inject(NoticeTimer);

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
    return (this.approvals.operator()?.id ?? null) === run.operatorId ? this.pageOn(run) : null;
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
      tabId: mizName ? null : this.places.activeTabId(),
      returning: page.returnMode(),
      operatorId: this.approvals.operator()?.id ?? null,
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
    if (this.cart.lineCount() === 0) this.page?.focusBarcode();
  }

  /** Approvals, card charge and save, on the cart as it was when the submission began. */
  async submit(page: SubmissionPage, payments: SalePayment[], fallback: string, change: string | null): Promise<void> {
    const run = this.begin(page);
    if (!run) return;
    const snapshot = this.cart.snapshot();
    const release = this.approvals.holdIdleLock();
    try {
      // A sale the server took that this device could not write yet holds its card charge: no
      // other submission may take a charge before it is written.
      await this.builder.writeTakenAgain();
      let approverId: ServerId | null = null;
      if (run.returning) {
        const approver = await this.approvals.forPerson(this.approvals.requireApproval(T.REASON_RETURN));
        if (!approver) return this.say(run, T.RETURN_REFUSED);
        approverId = approver.id;
      } else if (!(await this.discountApproved(run, snapshot))) {
        return;
      }
      if (!(await this.creditApproved(run, snapshot, payments))) return;
      this.builder.validateCart(snapshot, payments, 'ghatei');
      // A settle with no shift to take its money is refused by the builder: before any card is charged.
      if (run.edited) await this.builder.settleShiftOf(run.edited);
      let charged = payments;
      // The bridge only charges: a return's card row is recorded as typed, never sent as a sale.
      if (!run.returning) {
        // The cart a card pays for is in the store before the terminal is asked: a page that
        // stops while the card is charged finds it again, and the approval with it.
        if (payments.some((p) => p.noe === 'pos')) await this.places.keepCart(run.mizName);
        const charging = await this.cards.chargeCardReaders(payments, run.cartKey, snapshot.lines, snapshot.charges ?? []);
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
    const cap = this.approvals.operator()?.saghfTakhfifDarsad;
    if (cap === null || cap === undefined) return true;
    const totals = this.cart.totals();
    const percent = maxDiscountPercent(toTotalsLines(snapshot.lines), totals, snapshot.takhfif || '0');
    if (percent <= cap) return true;
    const approver = await this.approvals.forPerson(this.approvals.requireApproval(T.REASON_DISCOUNT));
    if (!approver) {
      this.say(run, T.DISCOUNT_REFUSED);
      return false;
    }
    await this.approvals.audit('discount_over_cap', null, { cap }, { percent: Math.round(percent) }, approver.id).catch(() => undefined);
    return true;
  }

  private async creditApproved(run: Run, snapshot: CartSnapshot, payments: readonly SalePayment[]): Promise<boolean> {
    const nasie = payments.find((p) => p.noe === 'nasie');
    if (!nasie) return true;
    const verdict = await this.approvals.creditCheck(snapshot, nasie.mablagh);
    if (!verdict.exceeds) return true;
    const approver = await this.approvals.forPerson(this.approvals.requireApproval(T.REASON_CREDIT));
    if (!approver) {
      this.say(run, T.CREDIT_REFUSED);
      return false;
    }
    await this.approvals.audit('credit_over_limit', null, { mablagh: nasie.mablagh }, { warning: verdict.warning }, approver.id).catch(() => undefined);
    return true;
  }

  private async completeSale(run: Run, snapshot: CartSnapshot, payments: SalePayment[], change: string | null, approverId: ServerId | null): Promise<void> {
    const sold = soldCart(run, payments, 'sold');
    const options: FinalizeOptions = run.returning
      ? { noe: 'bargasht', aslClientUuid: null, taeedKonandeKarbarId: approverId, sold }
      : { noe: 'forosh', sold };
    const { sale, unwritten } = await storedOrTaken(
      run.edited ? this.builder.editSale(run.edited, snapshot, payments, 'ghatei', sold) : this.builder.finalizeSale(snapshot, payments, options),
    );
    // Stored, with its cart's place emptied, its card charges used and its card reference gone:
    // whatever became of the page meanwhile, the cart on screen follows before anything else runs.
    const page = this.pageFor(run);
    this.emptySoldCart(run, snapshot, page);
    if (sold.cardTxnClientUuids.length > 0) this.cards.cardsChanged();
    if (run.returning) {
      await this.approvals.audit('return_no_invoice', sale.clientUuid, null, { mablaghKol: sale.mablaghKol }, approverId).catch(() => undefined);
    }
    const { receipt, slip } = this.receipts.receiptOf(sale, {
      ...this.receipts.printContext(snapshot.customerLabel || GENERIC_CUSTOMER_LABEL),
      kalaNameOf: (id) => page?.kalaNameOf(id) ?? nameOnLine(snapshot, id),
    });
    this.lastSaleState.set(sale);
    this.lastReceiptView = receipt;
    if (sold.cardTxnClientUuids.length > 0) void this.printCardSale(receipt, slip);
    else this.receipts.ask(receipt, slip);
    this.showNotice({ shomare: sale.shomareDastgah, change });
    page?.resetPanel();
    page?.focusBarcode();
    if (run.edited) page?.finishEdit();
    if (run.returning) page?.leaveReturnMode();
    if (run.mizName) {
      const settling = page ? page.settleTable() : this.places.removeTableOrder(run.mizName);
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
    if (page || sameLines(this.cart.snapshot(), snapshot)) this.cart.clear();
    if (run.tabId) this.places.tabEmptied(run.tabId);
  }

  /**
   * A card sale prints at once. When that fails the question opens after all; a register without
   * any printer says so there, and its "چاپ رسید" still offers the system's print dialog.
   */
  private async printCardSale(receipt: ReceiptView, slip: ExitSlipView | null): Promise<void> {
    try {
      await this.receipts.printReceipt(receipt, { automatic: true });
    } catch (error) {
      if (error instanceof NoPrinterError) return this.receipts.ask(receipt, slip, { error: error.message });
      return this.receipts.ask(receipt, slip);
    }
    if (!slip) return;
    try {
      await this.receipts.printExitSlip(slip);
    } catch {
      this.receipts.ask(receipt, slip, { receiptDone: true });
    }
  }

  private showNotice(notice: SaleNotice): void {
    if (this.noticeTimer !== null) this.timer.clear(this.noticeTimer);
    this.noticeState.set(notice);
    this.noticeTimer = this.timer.set(() => {
      this.noticeTimer = null;
      this.noticeState.set(null);
    }, T.NOTICE_MS);
  }

  /** The provisional sale, saved without payments. */
  async saveMovaghat(page: SubmissionPage): Promise<void> {
    const run = this.begin(page);
    if (!run) return;
    const release = this.approvals.holdIdleLock();
    try {
      await this.builder.writeTakenAgain();
      const snapshot = this.cart.snapshot();
      // The provisional sale keeps the cart's card charges: its settlement takes them.
      const sold = soldCart(run, [], 'savedProvisional');
      const { sale, unwritten } = await storedOrTaken(
        run.edited
          ? this.builder.editSale(run.edited, snapshot, [], 'movaghat', sold)
          : this.builder.finalizeSale(snapshot, [], { noe: 'forosh', vaziat: 'movaghat', sold }),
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
    this.cart.clear();
    this.write(this.cards.letCartGo(key, !page.mizName()));
  }

  /**
   * The cart on the page let a card charge go and goes on (a charged line changed, its last line
   * removed): its card reference goes, so what it is charged next goes under one of its own.
   */
  letCardRefGo(page: SubmissionPage): void {
    this.write(this.cards.letCartGo(page.cartKey(), false));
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
