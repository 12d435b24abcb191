import { computed, signal } from '@angular/core';

import { paymentLabel, saleReceiptView, type ReceiptView } from '../print';
import { INVALID_CART, INVALID_PAYMENT, validateSaleCart, type FinalizeOptions } from '../sale-core';
import { formatRial } from '../text';
import type {
  CartSnapshot,
  Company,
  Dastgah,
  Kala,
  Karbar,
  PosDevice,
  RaveshPardakht,
  Sale,
  SalePayment,
} from '../store';
import {
  buildReturnCart,
  buildReturnRows,
  checkReturnRows,
  NO_CARD_REFUND,
  refundOf,
  refundPayments,
  returnsOf,
  saleRefundMethod,
  type RefundMethod,
  type ReturnPick,
  type ReturnRow,
} from './partial-return';
import type { VoidResult } from './sale-void.service';

export const VOID_FAILED = 'ابطال فاکتور ناموفق بود؛ دوباره تلاش کنید.';
export const DELETE_FAILED = 'حذف فاکتور ناموفق بود.';
export const REPRINT_FAILED = 'چاپ دوباره ناموفق بود؛ دوباره امتحان کنید.';
export const RETURN_CART_REFUSED = 'برگشت با این ردیفها ثبت نشد؛ مقدار و مبلغ ردیفها را بررسی کنید.';
export const RETURN_PAYMENT_REFUSED = 'مبلغ بازپرداخت با جمع برگشت نمیخواند؛ دوباره تلاش کنید.';
export const RETURN_FAILED = 'ثبت برگشت ناموفق بود؛ دوباره تلاش کنید.';
export const RETURN_RACED =
  'همین حالا برگشت دیگری از این فاکتور ثبت شد؛ این برگشت ثبت نشد. فاکتور و مقدار باقیماندهٔ قابل برگشت دوباره خوانده شد؛ در صورت نیاز دوباره برگشت بزنید.';
export const OFFLINE_CUSTOMER = 'مشتری آفلاین';
export const GENERAL_CUSTOMER = 'مشتری عمومی';

/** What the detail page uses of the store, the sale builder, the printer and the sessions. */
export interface SaleDetailDeps {
  getSale(id: number): Promise<Sale | undefined>;
  allKala(): Promise<Kala[]>;
  /** The returns of the sale with this `clientUuid`. */
  returnsOfSale(clientUuid: string): Promise<Sale[]>;
  allRaveshPardakht(): Promise<RaveshPardakht[]>;
  deleteMovaghat(sale: Sale): Promise<void>;
  finalizeSale(cart: CartSnapshot, payments: readonly SalePayment[], options: FinalizeOptions): Promise<Sale>;
  voidSale(sale: Sale, reason: string): Promise<VoidResult>;
  printReceipt(view: ReceiptView): Promise<void>;
  company(): Company | null;
  dastgah(): Dastgah | null;
  posDevices(): readonly PosDevice[];
  operator(): Karbar | null;
  navigate(path: string, queryParams?: Record<string, string | number>): Promise<unknown>;
}

/** What a return refunds by which method: "بازپرداخت: ۵۰,۰۰۰ نقد + …". */
export function refundText(payments: readonly SalePayment[]): string {
  const refunded = payments.map((p) => `${formatRial(p.mablagh)} ${paymentLabel(p)}`).join(' + ');
  return `بازپرداخت: ${refunded}`;
}

/** The notice after a return: its number, and what was refunded by which method. */
export function refundNotice(shomareDastgah: string, payments: readonly SalePayment[]): string {
  return `✅ برگشت ${shomareDastgah} ثبت شد · ${refundText(payments)}`;
}

/** A failure's own Persian sentence; codes such as "INVALID_CART" and empty texts give the fallback. */
function errorText(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message && !message.startsWith('INVALID_') ? message : fallback;
}

/** The sale builder refused the return's figures: against returns stored meanwhile, they no longer fit. */
function isFiguresRefusal(message: string): boolean {
  return message === RETURN_CART_REFUSED || message === RETURN_PAYMENT_REFUSED;
}

/** A return stored since `before` was read. */
function returnedSince(before: readonly Sale[], now: readonly Sale[]): boolean {
  const known = new Set(before.map((r) => r.clientUuid));
  return now.some((r) => !known.has(r.clientUuid));
}

function returnErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message : '';
  if (message === INVALID_CART) return RETURN_CART_REFUSED;
  if (message === INVALID_PAYMENT) return RETURN_PAYMENT_REFUSED;
  return errorText(error, RETURN_FAILED);
}

/** The return the chosen rows make, with its refund rows, or the save's refusal. */
type ReturnPlan = { ok: true; cart: CartSnapshot; payments: SalePayment[] } | { ok: false; message: string };

/** A route id that names a stored sale: a whole number above 0. */
function saleIdOf(param: string | null | undefined): number | null {
  if (param === null || param === undefined || !/^\d+$/.test(param)) return null;
  const id = Number(param);
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}

/**
 * One invoice of the history: its lines and send state, the reprint, the hand-over of a provisional
 * sale to the sale screen and its delete, and the void and partial-return panels of a final sale.
 * `busy` keeps the delete, the void and the return from running twice or together.
 */
export class SaleDetailModel {
  readonly sale = signal<Sale | null>(null);
  readonly hasReturns = signal(false);
  readonly busy = signal(false);
  readonly confirmDelete = signal(false);
  readonly actionError = signal('');

  readonly voiding = signal(false);
  readonly voidElat = signal('');
  readonly voidError = signal('');

  readonly returning = signal(false);
  readonly returnRows = signal<ReturnRow[]>([]);
  readonly returnError = signal('');
  readonly refundMethod = signal<RefundMethod>('naghd');
  /** What the last return refunded; it stays until the next void or return starts. */
  readonly returnNotice = signal('');

  private readonly kala = signal<ReadonlyMap<string, Kala>>(new Map());
  /** The sale's returns as last read; what is left to return is worked out from them. */
  private readonly returns = signal<Sale[]>([]);
  /** The payment methods as last read, among which a card refund may find the method it names. */
  private readonly paymentMethods = signal<RaveshPardakht[]>([]);
  private loadSeq = 0;

  /**
   * While the return panel is open: what the chosen rows would refund, by method, planned as the
   * save plans it, so the operator sees before «ثبت برگشت» what it will store. A card refund with
   * nothing to name says so here, as the save would; the line is empty while no row is chosen, a
   * quantity cannot be returned or the sale's figures refuse the return (the save says why).
   */
  readonly refundPreview = computed(() => {
    const sale = this.sale();
    if (!sale || !this.returning()) return '';
    const check = checkReturnRows(this.returnRows());
    if (!check.ok) return '';
    const plan = this.planReturn(sale, this.returns(), check.picks);
    if (plan.ok) return refundText(plan.payments);
    return plan.message === NO_CARD_REFUND ? plan.message : '';
  });

  readonly lineCount = computed(() => this.sale()?.kalaList?.length ?? 0);
  /** " ابطال فاکتور " is shown but cannot be pressed. */
  readonly voidDisabled = computed(() => this.hasReturns() || this.busy() || this.sale()?.syncStatus === 'dropped');

  constructor(private readonly deps: SaleDetailDeps) {}

  /** Reads the sale of the route's id with the catalogue and its returns; an id that is not a number shows nothing. */
  async load(param: string | null | undefined): Promise<void> {
    const seq = ++this.loadSeq;
    const id = saleIdOf(param);
    if (id === null) {
      this.show(null, [], []);
      return;
    }
    const reading = this.deps.getSale(id);
    const [sale, kala, returns] = await Promise.all([
      reading,
      this.deps.allKala(),
      reading.then((found) => (found ? this.deps.returnsOfSale(found.clientUuid) : [])),
    ]);
    if (seq === this.loadSeq) this.show(sale ?? null, kala, returns);
  }

  private show(sale: Sale | null, kala: readonly Kala[], returns: Sale[]): void {
    this.returns.set(returns);
    this.kala.set(new Map(kala.map((k) => [k.id, k])));
    this.hasReturns.set(sale !== null && returns.length > 0);
    this.sale.set(sale);
  }

  /** Reads the sale again after the page's own write; the write stands even when this read fails. */
  private async reload(): Promise<void> {
    const id = this.sale()?.id;
    try {
      await this.load(id === undefined || id === null ? null : String(id));
    } catch (e) {
      console.error('[history] reading the sale again failed', e);
    }
  }

  kalaName(kalaId: string): string {
    return this.kala().get(kalaId)?.name ?? kalaId;
  }

  back(): Promise<unknown> {
    return this.deps.navigate('/sales');
  }

  /** The sale as stored, printed again for the operator signed in now; nothing is written. */
  async reprint(): Promise<void> {
    const sale = this.sale();
    if (!sale) return;
    this.actionError.set('');
    const kala = this.kala();
    const view = saleReceiptView(sale, {
      companyName: this.deps.company()?.name ?? '',
      dastgahName: this.deps.dastgah()?.name ?? '',
      karbarName: this.deps.operator()?.name ?? '',
      customerLabel: sale.customerClientUuid ? OFFLINE_CUSTOMER : GENERAL_CUSTOMER,
      kalaNameOf: (id) => {
        const item = kala.get(id);
        return item ? { name: item.name, vahedName: item.vahedName ?? '' } : { name: id, vahedName: '' };
      },
    });
    try {
      await this.deps.printReceipt(view);
    } catch (e) {
      console.error('[history] reprint failed', e);
      this.actionError.set(REPRINT_FAILED);
    }
  }

  /** Hands the provisional sale to the sale screen to be edited or settled. */
  edit(): Promise<unknown> {
    const id = this.sale()?.id;
    return id === undefined || id === null ? Promise.resolve() : this.deps.navigate('/sale', { edit: id });
  }

  askDelete(): void {
    this.confirmDelete.set(true);
  }

  async deleteMovaghat(): Promise<void> {
    this.confirmDelete.set(false);
    const sale = this.sale();
    if (!sale || this.busy()) return;
    this.busy.set(true);
    this.actionError.set('');
    try {
      await this.deps.deleteMovaghat(sale);
      await this.deps.navigate('/sales');
    } catch (e) {
      this.actionError.set(errorText(e, DELETE_FAILED));
    } finally {
      this.busy.set(false);
    }
  }

  // The void

  startVoid(): void {
    this.returnNotice.set('');
    this.voidError.set('');
    this.voidElat.set('');
    this.voiding.set(true);
  }

  cancelVoid(): void {
    this.voiding.set(false);
  }

  async submitVoid(): Promise<void> {
    const sale = this.sale();
    if (!sale || this.busy()) return;
    this.voidError.set('');
    this.busy.set(true);
    try {
      const result = await this.deps.voidSale(sale, this.voidElat()).catch((e: unknown): VoidResult => {
        console.error('[history] void failed', e);
        return { ok: false, message: VOID_FAILED };
      });
      if (!result.ok) {
        this.voidError.set(result.message);
        return;
      }
      this.voiding.set(false);
      await this.reload();
    } finally {
      this.busy.set(false);
    }
  }

  // The partial return

  async startReturn(): Promise<void> {
    const sale = this.sale();
    if (!sale) return;
    this.returnNotice.set('');
    const [returns, methods] = await Promise.all([this.deps.returnsOfSale(sale.clientUuid), this.deps.allRaveshPardakht()]);
    this.returns.set(returns);
    this.paymentMethods.set(methods);
    this.returnRows.set(buildReturnRows(sale, returns, (id) => this.kalaName(id)));
    this.refundMethod.set(saleRefundMethod(sale));
    this.returnError.set('');
    this.returning.set(true);
  }

  cancelReturn(): void {
    this.returning.set(false);
  }

  setSelected(index: number, selected: boolean): void {
    this.updateRow(index, { selected });
  }

  setReturnQty(index: number, returnQty: string): void {
    this.updateRow(index, { returnQty });
  }

  private updateRow(index: number, change: Partial<ReturnRow>): void {
    this.returnRows.update((rows) => rows.map((row, i) => (i === index ? { ...row, ...change } : row)));
  }

  /**
   * Saves the chosen quantities as a return of this sale with its refund, and says what was
   * refunded. The card refund is recorded as chosen and never sent to the card reader. A refusal
   * keeps the panel and its rows.
   */
  async submitReturn(): Promise<void> {
    const sale = this.sale();
    if (!sale || this.busy()) return;
    this.returnError.set('');
    const check = checkReturnRows(this.returnRows());
    if (!check.ok) {
      this.returnError.set(check.message);
      return;
    }
    this.busy.set(true);
    try {
      const saved = await this.saveReturn(sale, check.picks);
      if (!saved) return;
      this.returning.set(false);
      this.returnNotice.set(refundNotice(saved.shomareDastgah, saved.pardakhtList));
      await this.reload();
    } finally {
      this.busy.set(false);
    }
  }

  /**
   * The stored return; otherwise `returnError` says why there is none. A return refused because
   * another return of the sale was stored meanwhile (another tab, another cashier) says so, and
   * the panel shows what is left to return now; the rows were right when they were chosen.
   */
  private async saveReturn(sale: Sale, picks: ReturnPick[]): Promise<Sale | null> {
    // What the panel's rows were made from.
    let known = this.returns();
    try {
      // The refund is worked out from the returns stored now, as the sale builder checks it.
      // The preview follows what is read here, so it shows what this save stored or refused.
      const [returns, methods] = await Promise.all([this.deps.returnsOfSale(sale.clientUuid), this.deps.allRaveshPardakht()]);
      this.returns.set(returns);
      this.paymentMethods.set(methods);
      const plan = this.planReturn(sale, returns, picks);
      if (!plan.ok) {
        if (isFiguresRefusal(plan.message) && returnedSince(known, returns)) return await this.overtaken(sale, returns);
        this.returnError.set(plan.message);
        return null;
      }
      known = returns;
      return await this.deps.finalizeSale(plan.cart, plan.payments, { noe: 'bargasht', aslClientUuid: sale.clientUuid });
    } catch (e) {
      const message = returnErrorText(e);
      if (isFiguresRefusal(message)) {
        const now = await this.deps.returnsOfSale(sale.clientUuid).catch(() => null);
        if (now && returnedSince(known, now)) return await this.overtaken(sale, now);
      }
      this.returnError.set(message);
      return null;
    }
  }

  /** Another return of the sale came first: it is said, and the sale and its rows shown as they stand now. */
  private async overtaken(sale: Sale, returns: Sale[]): Promise<null> {
    this.returns.set(returns);
    this.returnRows.set(buildReturnRows(sale, returns, (id) => this.kalaName(id)));
    this.returnError.set(RETURN_RACED);
    await this.reload();
    return null;
  }

  /**
   * The return cart of the picks with its refund rows, checked as the sale builder checks a return,
   * or the refusal the save gives. The preview and the save both plan through here, so the panel
   * never promises a refund that «ثبت برگشت» then refuses.
   */
  private planReturn(sale: Sale, returns: readonly Sale[], picks: readonly ReturnPick[]): ReturnPlan {
    const cart = buildReturnCart(sale, returns, picks);
    const device = this.deps.dastgah();
    const refund = refundOf(sale, returns, cart, device);
    if (!refund) return { ok: false, message: RETURN_CART_REFUSED };
    const sources = { posDevices: this.deps.posDevices(), raveshPardakht: this.paymentMethods() };
    const payments = refundPayments(this.refundMethod(), refund, sale, sources);
    if (!payments) return { ok: false, message: NO_CARD_REFUND };
    try {
      validateSaleCart(cart, payments, 'ghatei', device, { sale, returns: returnsOf(sale, returns) });
    } catch (e) {
      return { ok: false, message: returnErrorText(e) };
    }
    return { ok: true, cart, payments };
  }
}
