import { Injectable, inject, signal } from '@angular/core';

import { IdleLockHold } from '../../access';
import type { CardTxn, Money, PosDevice, SalePayment, ServerId } from '../../store';
import { DeviceSessionService } from '../../sync';
import { CardOrderRefs } from './card-order-refs.service';
import { CardReaderService } from './card-reader.service';
import { errorText } from './card-reply';

export type CardDecision = 'paid' | 'notPaid' | 'later';

export interface CardOverlayState {
  phase: 'waiting' | 'failed' | 'uncertain';
  amount: Money;
  deviceName: string;
  message: string | null;
  /** The charge ended in an error, after which nobody can say whether the card was charged. */
  afterError?: boolean;
}

/** What names a cart for its card charges: the sale being edited, the table, the active tab. */
export interface CartKeyParts {
  editClientUuid: string | null;
  mizName: string | null;
  activeTabId: string | null;
}

/** The key a cart's order reference is kept under: "edit:…", "miz:…" or "tab:…". */
export function cardOrderKey({ editClientUuid, mizName, activeTabId }: CartKeyParts): string {
  if (editClientUuid) return `edit:${editClientUuid}`;
  if (mizName) return `miz:${mizName}`;
  return `tab:${activeTabId || 'main'}`;
}

/**
 * What charging came to: the payments with the card results written in, or no sale, with the
 * alert that says why (none when the overlay says it).
 */
export type CardCharging = { ok: true; rows: SalePayment[] } | { ok: false; alert: string | null };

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
    return new CardChargeLoop({
      cardReader: inject(CardReaderService),
      orderRefs: inject(CardOrderRefs),
      posDevices: inject(DeviceSessionService).posDevices,
      forPerson: (waiting) => idle.forPerson(waiting),
    });
  },
})
export class CardChargeLoop {
  readonly cardState = signal<CardOverlayState | null>(null);
  /** The reference typed in the uncertain phase. */
  readonly cardRefInput = signal('');
  private cardDecision: ((decision: CardDecision) => void) | null = null;

  constructor(private readonly deps: CardChargeDeps) {}

  /**
   * Charges the card rows under the order reference of the cart keyed `cartKey`. A row with a
   * typed tracking code, or on a terminal that is not connected, is a card payment entered by hand.
   */
  async chargeCardReaders(payments: readonly SalePayment[], cartKey: string): Promise<CardCharging> {
    const { cardReader } = this.deps;
    const rows = payments.map((p) => ({ ...p }));
    let current: { amount: Money; deviceName: string } = { amount: '0', deviceName: UNKNOWN_DEVICE };
    try {
      // Until the settings are read no terminal counts as connected, and a card row would be
      // taken as entered by hand.
      await cardReader.load();
      const toCharge = rows.filter(
        (r) => r.noe === 'pos' && !(r.codeRahgiri ?? '').trim() && cardReader.isConnected(r.posDeviceId),
      );
      if (toCharge.length === 0) return { ok: true, rows };
      const orderRef = await this.deps.orderRefs.refFor(cartKey);
      const taken = new Set<string>();
      for (const row of toCharge) {
        const deviceId = row.posDeviceId as ServerId;
        current = { amount: row.mablagh, deviceName: this.deviceName(deviceId) };
        for (;;) {
          this.cardState.set({ phase: 'waiting', ...current, message: null });
          const result = await cardReader.charge(deviceId, row.mablagh, orderRef, taken);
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
      return { ok: true, rows };
    } catch (e) {
      // Never leave the page under a waiting overlay that no key or button can close.
      this.cardDecision = null;
      this.cardState.set({ phase: 'failed', ...current, message: errorText(e), afterError: true });
      throw e;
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

  private stop(alert: string): CardCharging {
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

  /** Only the failed phase can be closed; the others wait for the terminal or the operator. */
  closeCardState(): boolean {
    if (this.cardState()?.phase !== 'failed') return false;
    this.cardState.set(null);
    return true;
  }

  deviceName(posDeviceId: ServerId | null | undefined): string {
    return this.deps.posDevices().find((d) => d.id === posDeviceId)?.name ?? UNKNOWN_DEVICE;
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
