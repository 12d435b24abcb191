import { Injectable, inject, signal } from '@angular/core';

import { IdleLockHold } from '../../access';
import type { CardTxn, CartCharge, Money, PosDevice, SalePayment, ServerId } from '../../store';
import { DeviceSessionService } from '../../sync';
import { CardOrderRefs } from './card-order-refs.service';
import { isPaidUnused, isTestCharge } from './card-providers';
import { CardReaderService, UnstoredAnswerError } from './card-reader.service';
import { errorText } from './card-reply';
import { holdsChargedLines, ownedBy, type ChargeOwner, type LineFigures } from '../../sale-core/charge-rule';
import { formatRial } from '../../text';

export type CardDecision = 'paid' | 'notPaid' | 'later';
/** On a paid charge of the cart that no sale took: a card row of this sale, a new charge beside it, or no sale. */
export type SpareDecision = 'use' | 'anew' | 'cancel';

export interface CardOverlayState {
  /**
   * "paid": a charge the page followed after its start was approved, or an approval the page could
   * not write down yet (its message says so); the cart is still to be sold.
   * "spare": the cart's paid charge that no sale took, put to the operator.
   */
  phase: 'waiting' | 'failed' | 'uncertain' | 'spare' | 'paid';
  amount: Money;
  deviceName: string;
  message: string | null;
  /** The approved charge's reference, in the paid phase. */
  reference?: string | null;
  /** The charge ended in an error, after which nobody can say whether the card was charged. */
  afterError?: boolean;
  /**
   * The failed phase after an error: the terminal did not refuse the charge (it approved it, with
   * a doubt, or gave no firm answer) and its answer could not be written down; the card may have
   * been charged, so the overlay never says the payment failed.
   */
  inDoubt?: boolean;
  /** The spare phase: the charge may become a card row of this sale. */
  usable?: boolean;
  /**
   * The paid phase: absent when the charge is the cart's being paid; else the cart it was made
   * for, by the name the sale screen shows it under, or null when no open cart holds it any more.
   */
  cartName?: string | null;
}

/**
 * What charging came to: the payments with the card results written in, or no sale, with the
 * alert that says why (none when the overlay says it).
 */
export type CardCharging =
  | {
      ok: true;
      rows: SalePayment[];
      /**
       * Cash the rows no longer ask for, since a card payment the cart already made took its place;
       * the customer is given it back over the change worked out before. Absent when none.
       */
      cashOff?: Money;
    }
  | { ok: false; alert: string | null };

export interface CardChargeDeps {
  cardReader: CardReaderService;
  orderRefs: CardOrderRefs;
  posDevices: () => readonly PosDevice[];
  /** Marks the wait for the operator's verdict as a person's, during which the register may lock. */
  forPerson?: <T>(waiting: Promise<T>) => Promise<T>;
}

export const NO_FIRM_ANSWER = 'پاسخ قطعی از کارتخوان نرسید.';
export const LEFT_FOR_LATER =
  'یک پرداخت کارتخوان نامشخص مانده است؛ تا تکلیفش روشن نشود این فاکتور با کارتخوان پرداخت نمیشود. (تنظیمات ← اتصال کارتخوان)';
export const CONFIRMED_NOT_PAID = 'پرداخت ثبت نشد؛ برای پرداخت دوباره «ثبت و پرداخت» را بزنید.';
export const DECIDED_ELSEWHERE =
  'تکلیف این پرداخت کارتخوان در این فاصله در فهرست «پرداختهای نیازمند بررسی» روشن شد؛ برای ادامه دوباره «ثبت و پرداخت» را بزنید.';
export const PAID_ELSEWHERE =
  'پرداخت تأییدشده با مبلغ یا کارتخوانِ این ردیف یکی نیست؛ مبلغ ردیف کارتخوان را مطابق رسید کارتخوان کنید و دوباره ثبت کنید.';
/** The paid phase of an approval the register could not write down yet: what it means, and what to do. */
export function unstoredApprovalText(error: string, forSale = true): string {
  return `پاسخ کارتخوان روی این دستگاه ذخیره نشد (${error})؛ برنامه را نبندید تا ${forSale ? 'فروش ثبت شود' : 'پاسخ ذخیره شود'}.`;
}
/** The failed phase of an answer that could not be written down and did not refuse the charge. */
export function unstoredDoubtText(doubt: string | null, error: string): string {
  return `${doubt ? `${doubt} ` : ''}پاسخ کارتخوان روی این دستگاه ذخیره نشد (${error}).`;
}
export const SPARE_TOO_LARGE = 'این مبلغ از مبلغی که این فاکتور هنوز باید دریافت کند بیشتر است.';
export function spareUseText(rest: Money): string {
  const then = rest === '0' ? 'مبلغ دیگری دریافت نمیشود' : `فقط ${formatRial(rest)} ریال دیگر دریافت میشود`;
  return `با «استفاده در این فاکتور» همین پرداخت ردیف کارت این فاکتور میشود و ${then}.`;
}
const UNKNOWN_DEVICE = 'کارتخوان';
const SAVED_LOCALLY = 'فروش ابتدا روی دستگاه ذخیره و سپس همگام میشود.';

/**
 * Charges a sale's card rows before the sale is saved, one row after another, with the card
 * overlay's state and the operator's decisions on doubtful charges. One instance for the app: a
 * charge outlives the page that started it, and a sale page opened meanwhile shows its overlay.
 */
@Injectable({
  providedIn: 'root',
  useFactory: () => {
    const idle = inject(IdleLockHold);
    const loop = new CardChargeLoop({
      cardReader: inject(CardReaderService),
      orderRefs: inject(CardOrderRefs),
      posDevices: inject(DeviceSessionService).posDevices,
      forPerson: (waiting) => idle.forPerson(waiting),
    });
    void loop.showFollowedCharge();
    return loop;
  },
})
export class CardChargeLoop {
  readonly cardState = signal<CardOverlayState | null>(null);
  /** The reference typed in the uncertain phase. */
  readonly cardRefInput = signal('');
  private cardDecision: ((decision: CardDecision) => void) | null = null;
  private spareDecision: ((decision: SpareDecision) => void) | null = null;

  constructor(private readonly deps: CardChargeDeps) {}

  /**
   * Charges the card rows under the order reference of the cart keyed `cartKey`, whose lines are
   * `lines`: what each new charge pays for. `own` are the charges the cart carries. A row with a
   * typed tracking code, or on a terminal that is not connected, is a card payment entered by
   * hand. A paid charge of the cart that no sale took, made for lines the cart holds exactly as
   * they were, is first offered as a row of this sale.
   */
  async chargeCardReaders(
    payments: readonly SalePayment[],
    cartKey: string,
    lines: readonly LineFigures[] = [],
    own: readonly CartCharge[] = [],
  ): Promise<CardCharging> {
    const { cardReader } = this.deps;
    let rows = payments.map((p) => ({ ...p }));
    let current: { amount: Money; deviceName: string } = { amount: '0', deviceName: UNKNOWN_DEVICE };
    try {
      // Until the settings are read no terminal counts as connected, and a card row would be
      // taken as entered by hand.
      await cardReader.load();
      // An answer the page could not write down is the cart's before anything else is looked at;
      // so is what the host still runs or kept for the cart's open attempt.
      await cardReader.writeUnwritten();
      const ownIds = new Set(own.map((c) => c.clientUuid));
      const owner: ChargeOwner = { orderRef: await this.deps.orderRefs.peek(cartKey), ids: ownIds };
      if (owner.orderRef !== null || ownIds.size > 0) await cardReader.openLeft(owner);
      const chargeable = (r: SalePayment) =>
        r.noe === 'pos' && !r.cardTxnClientUuid && !(r.codeRahgiri ?? '').trim() && cardReader.isConnected(r.posDeviceId);
      // Charges of the cart already paid, which no row takes at its own amount, are never left
      // behind in silence: each is offered first, and one passed over is not taken later.
      const taken = new Set<string>();
      const offered = await this.offerSpare(rows, owner, lines, chargeable, taken);
      if (!offered) return this.stop(null);
      rows = offered.rows;
      const cashOff = offered.cashOff > 0n ? { cashOff: offered.cashOff.toString() } : {};
      const toCharge = rows.filter(chargeable);
      if (toCharge.length === 0) return { ok: true, rows, ...cashOff };
      const orderRef = await this.deps.orderRefs.refFor(cartKey);
      for (const row of toCharge) {
        const deviceId = row.posDeviceId as ServerId;
        current = { amount: row.mablagh, deviceName: this.deviceName(deviceId) };
        for (;;) {
          this.cardState.set({ phase: 'waiting', ...current, message: null });
          const result = await cardReader.charge(deviceId, row.mablagh, orderRef, taken, lines, ownIds);
          if (result.kind === 'paid') {
            this.applyCardTxn(row, result.txn);
            taken.add(result.txn.clientUuid);
            this.cardState.set(null);
            break;
          }
          if (result.kind === 'failed') {
            this.cardState.set({ phase: 'failed', ...current, message: result.message });
            return { ok: false, alert: null };
          }
          if (result.kind === 'decided') return this.stop(DECIDED_ELSEWHERE);
          const txn = result.txn;
          const decision = await this.askOperator(txn);
          if (decision === 'later') return this.stop(LEFT_FOR_LATER);
          // The terminal may have answered, or the review list decided, while the operator looked.
          if (!(await cardReader.resolve(txn, decision === 'paid', this.cardRefInput()))) return this.stop(DECIDED_ELSEWHERE);
          if (decision === 'notPaid') return this.stop(CONFIRMED_NOT_PAID);
          if (txn.amount !== row.mablagh || txn.posDeviceId !== deviceId) return this.stop(PAID_ELSEWHERE);
          // Paid and matching: the next charge finds the resolved attempt and takes it.
        }
      }
      return { ok: true, rows, ...cashOff };
    } catch (e) {
      // Never leave the page under a waiting overlay that no key or button can close.
      this.cardDecision = null;
      this.spareDecision = null;
      // The reference as it is now: this run may have made it.
      const orderRef = await this.deps.orderRefs.peek(cartKey).catch(() => null);
      this.cardState.set(await this.afterError(e, current, { orderRef, ids: new Set(own.map((c) => c.clientUuid)) }));
      throw e;
    }
  }

  /**
   * The overlay after an error. An approval the page could not write down is paid, and says so
   * with what to do: when it is not a charge of the cart being charged (`owner`) it names the cart it was
   * made for, or says that no open cart holds it any more, so the cashier never takes another
   * cart's payment for this one's. An answer that could not be written and did not refuse the
   * charge is in doubt, never failed; after any other error nobody can say whether the card was charged.
   */
  private async afterError(e: unknown, current: Pick<CardOverlayState, 'amount' | 'deviceName'>, owner?: ChargeOwner): Promise<CardOverlayState> {
    if (e instanceof UnstoredAnswerError && e.approved) {
      const { txn } = e;
      const cart = owner && ownedBy(owner, txn) ? {} : { cartName: await this.deps.orderRefs.cartNameOf(txn).catch(() => null) };
      const message = unstoredApprovalText(errorText(e.cause), cart.cartName !== null);
      return { phase: 'paid', amount: txn.amount, deviceName: this.deviceName(txn.posDeviceId), message, reference: e.referenceNumber, ...cart };
    }
    if (e instanceof UnstoredAnswerError && !e.refused) {
      const message = unstoredDoubtText(e.doubt, errorText(e.cause));
      return { phase: 'failed', amount: e.txn.amount, deviceName: this.deviceName(e.txn.posDeviceId), message, afterError: true, inDoubt: true };
    }
    return { phase: 'failed', ...current, message: errorText(e), afterError: true };
  }

  /**
   * The cart's paid charges that no sale took and no row will take at its own terminal and amount
   * (as `charge` would), each put to the operator before anything is charged. Used, a charge
   * becomes a card row of its own amount, taken off what the rows still ask for: first what they
   * would charge on a terminal, then cash, then the party's account; what was entered as already
   * paid (a typed reference, a transfer) is never changed, and a charge above what the rest asks
   * for is not offered as a row. Passed over, it is put in `taken`, so no row takes it unasked; it
   * stays in the review list, to refund. A charge made for lines the cart no longer holds exactly is
   * not this cart's: it is neither offered nor taken. One made before its lines were kept is
   * offered, never taken unasked. Null when the operator stops the sale.
   */
  private async offerSpare(
    payments: SalePayment[],
    owner: ChargeOwner,
    lines: readonly LineFigures[],
    chargeable: (row: SalePayment) => boolean,
    taken: Set<string>,
  ): Promise<{ rows: SalePayment[]; cashOff: bigint } | null> {
    let rows = payments;
    let cashOff = 0n;
    const unused = (await this.deps.cardReader.unsettled(owner)).filter(isPaidUnused);
    for (const txn of unused) if (txn.cartLines && !holdsChargedLines(txn.cartLines, lines)) taken.add(txn.clientUuid);
    const paid = unused.filter((txn) => !taken.has(txn.clientUuid));
    const matched = new Set<SalePayment>();
    for (const row of rows.filter(chargeable)) {
      const own = paid.findIndex((t) => !!t.cartLines && t.posDeviceId === row.posDeviceId && t.amount === row.mablagh);
      if (own < 0) continue;
      paid.splice(own, 1);
      matched.add(row);
    }
    for (const txn of paid) {
      const room = [
        ...rows.filter((r) => chargeable(r) && !matched.has(r)),
        ...rows.filter((r) => r.noe === 'naghd'),
        ...rows.filter((r) => r.noe === 'nasie'),
      ];
      const amount = BigInt(txn.amount);
      const usable = amount <= sumOf(room);
      const rest = sumOf(rows) - amount;
      const decision = await this.askSpare(txn, usable ? spareUseText(rest.toString()) : SPARE_TOO_LARGE, usable);
      if (decision === 'cancel') return null;
      taken.add(txn.clientUuid);
      if (decision !== 'use') continue;
      let left = amount;
      for (const row of room) {
        const off = minOf(left, BigInt(row.mablagh));
        row.mablagh = (BigInt(row.mablagh) - off).toString();
        if (row.noe === 'naghd') cashOff += off;
        left -= off;
      }
      const used: SalePayment = {
        noe: 'pos',
        mablagh: txn.amount,
        posDeviceId: txn.posDeviceId,
        codeRahgiri: null,
        raveshPardakhtId: payments.find((p) => p.noe === 'pos')?.raveshPardakhtId ?? null,
      };
      this.applyCardTxn(used, txn);
      rows = [used, ...rows.filter((r) => BigInt(r.mablagh) > 0n)];
    }
    this.cardState.set(null);
    return { rows, cashOff };
  }

  private askSpare(txn: CardTxn, message: string, usable: boolean): Promise<SpareDecision> {
    this.cardState.set({ phase: 'spare', amount: txn.amount, deviceName: this.deviceName(txn.posDeviceId), message, usable });
    const decided = new Promise<SpareDecision>((resolve) => {
      this.spareDecision = (decision) => {
        if (decision === 'use' && !usable) return;
        this.spareDecision = null;
        resolve(decision);
      };
    });
    return this.deps.forPerson ? this.deps.forPerson(decided) : decided;
  }

  /** The spare phase's buttons: use the cart's earlier charge as a row, charge anew, or stop. */
  decideSpare(decision: SpareDecision): void {
    this.spareDecision?.(decision);
  }

  /**
   * The charge the app was waiting for when its page ended (a reload, a crashed web process)
   * shows as waiting while the host still runs it, as it would have had the page stayed, and then
   * as it ended: approved (the cart is sold with it at the next submission, without a second
   * charge), failed, or in doubt with the operator's question. A charge of this loop that took
   * the overlay meanwhile keeps it.
   */
  async showFollowedCharge(): Promise<void> {
    const { cardReader } = this.deps;
    let current: Pick<CardOverlayState, 'amount' | 'deviceName'> | null = null;
    let waiting: CardOverlayState | null = null;
    const ours = () => this.cardState() === waiting;
    try {
      // A store that does not open leaves no charge to follow; the card reader says so itself.
      if (!(await cardReader.ready.then(() => true, () => false))) return;
      const followed = cardReader.takeFollowedCharge();
      if (!followed || this.cardState()) return;
      const { txn } = followed;
      current = { amount: txn.amount, deviceName: this.deviceName(txn.posDeviceId) };
      waiting = { phase: 'waiting', ...current, message: null };
      this.cardState.set(waiting);
      const result = await followed.outcome;
      if (!ours()) return;
      let paid: CardTxn | null = null;
      if (result.kind === 'paid') paid = result.txn;
      else if (result.kind === 'failed') return this.cardState.set({ phase: 'failed', ...current, message: result.message });
      // Decided by an operator meanwhile: a terminal's approval that came after a "not paid" is
      // the customer's money all the same, and waits for its cart like any approval; an answer
      // that put the verdict in doubt again is asked about as any doubtful charge.
      else if (result.kind === 'decided' && result.txn.status !== 'uncertain') paid = isPaidUnused(result.txn) ? result.txn : null;
      else {
        const decision = await this.askOperator(result.txn);
        if (decision !== 'later') {
          if (!(await cardReader.resolve(result.txn, decision === 'paid', this.cardRefInput()))) {
            return this.cardState.set({ phase: 'failed', ...current, message: DECIDED_ELSEWHERE });
          }
          if (decision === 'paid') paid = { ...result.txn, referenceNumber: this.cardRefInput().trim() || result.txn.referenceNumber };
        }
      }
      // Shown only while the charge still waits for its cart's sale: the review list may have
      // closed it meanwhile, and a test charge has no cart (the review list shows it, to refund).
      if (paid && !isTestCharge(paid) && (await cardReader.stillPaidUnused(paid.clientUuid))) {
        const cartName = await this.deps.orderRefs.cartNameOf(paid).catch(() => null);
        this.cardState.set({ phase: 'paid', ...current, message: null, reference: paid.referenceNumber, cartName });
      } else {
        this.cardState.set(null);
      }
    } catch (e) {
      // Before the overlay showed the charge there is nothing on screen to mend: the sale page's
      // own charges find the attempt again. After, it never stays waiting on a charge nobody follows.
      if (!current) return console.error('[card] following the charge of the page before failed', e);
      this.cardDecision = null;
      this.cardState.set(await this.afterError(e, current));
    }
  }

  private askOperator(txn: CardTxn): Promise<CardDecision> {
    this.cardRefInput.set(txn.referenceNumber ?? '');
    // The attempt's own amount and terminal: an open attempt of this cart may be another row's.
    this.cardState.set({
      phase: 'uncertain',
      amount: txn.amount,
      deviceName: this.deviceName(txn.posDeviceId),
      message: txn.message || NO_FIRM_ANSWER,
    });
    const decided = new Promise<CardDecision>((resolve) => (this.cardDecision = resolve));
    return this.deps.forPerson ? this.deps.forPerson(decided) : decided;
  }

  private stop(alert: string | null): CardCharging {
    this.cardState.set(null);
    return { ok: false, alert };
  }

  applyCardTxn(payment: SalePayment, txn: CardTxn): void {
    payment.codeRahgiri = txn.referenceNumber ?? payment.codeRahgiri;
    payment.terminalId = txn.terminalId;
    payment.traceNumber = txn.traceNumber;
    payment.cardTxnClientUuid = txn.clientUuid;
  }

  /** The overlay's buttons hand the waiting charge the operator's decision. */
  decideCard(decision: CardDecision): void {
    const settle = this.cardDecision;
    if (!settle) return;
    this.cardDecision = null;
    settle(decision);
  }

  /** Only the failed and paid phases can be closed; the others wait for the terminal or the operator. */
  closeCardState(): boolean {
    const phase = this.cardState()?.phase;
    if (phase !== 'failed' && phase !== 'paid') return false;
    this.cardState.set(null);
    return true;
  }

  deviceName(posDeviceId: ServerId | null | undefined): string {
    return this.deps.posDevices().find((d) => d.id === posDeviceId)?.name ?? UNKNOWN_DEVICE;
  }

  /** A terminal of the device is connected to the program here, so a card row is charged on it. */
  anyConnected(): boolean {
    return this.deps.posDevices().some((d) => this.deps.cardReader.isConnected(d.id));
  }

  /** The hint under the payment panel about how card rows are paid here. */
  terminalStatusText(): string {
    const { cardReader } = this.deps;
    const connected = this.deps.posDevices().filter((d) => cardReader.isConnected(d.id));
    if (connected.length > 0) {
      const names = connected.map((d) => `«${d.name}»`).join('، ');
      return `کارتخوان ${names} به برنامه وصل است: مبلغ ردیف کارت هنگام «ثبت و پرداخت» خودکار به کارتخوان میرود. ${SAVED_LOCALLY}`;
    }
    if (cardReader.supported) {
      return `کارتخوان به برنامه وصل نیست (تنظیمات ← اتصال کارتخوان)؛ پرداخت کارت را پس از تأیید دستگاه ثبت کنید. ${SAVED_LOCALLY}`;
    }
    return `پرداخت کارت را پس از تأیید کارتخوان ثبت کنید. ${SAVED_LOCALLY}`;
  }
}

const sumOf = (rows: readonly SalePayment[]) => rows.reduce((sum, r) => sum + BigInt(r.mablagh), 0n);
const minOf = (a: bigint, b: bigint) => (a < b ? a : b);
