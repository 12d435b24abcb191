import { Injectable, computed, inject, signal } from '@angular/core';

import { IdleLockHold } from '../../access';
import type { CardSaleState } from '../../host-bridge/host-bridge';
import {
  POS_STORE,
  nowIso,
  uuid7,
  type CardChargesToSettle,
  type CardReaderConfig,
  type CardTxn,
  type Money,
  type ServerId,
} from '../../store';
import { DeviceSessionService, SYNC_ACCESS } from '../../sync';
import { CardAnswers, hasId, type ChargeResult, type StoredTxn } from './card-answers';
import { isOpen, OPEN_STATUSES } from './card-providers';
import { CardReaderConfigs } from './card-reader-configs';
import { CARD_READER_HOST, CARD_SALE_POLL_MS } from './card-reader-host';
import { bridgeOrderId, isChargeableAmount, lostConnectionReply, outcomeStatus, salePayload } from './card-reply';
import { CardReview, type CarriedCharge } from './card-review';
import { chargedLinesOf, chargeToReuse, ownedBy, type ChargeOwner, type LineFigures } from '../../sale-core/charge-rule';
import { HostCardSales, type FollowedCharge } from './host-card-sales';
import { hostWordOf, openAttemptStep, type HostWord } from './open-attempt';

export { NOT_PAID, UnstoredAnswerError, type ChargeResult } from './card-answers';
export { CardReview, carriedTotal, type CarriedCharge } from './card-review';
export { CLOSED_DURING_CHARGE, HOST_LOOKS, type FollowedCharge } from './host-card-sales';

export const NOT_CONNECTED = 'این کارتخوان به برنامه وصل نشده است.';
export const INVALID_CARD_AMOUNT = 'مبلغ کارتخوان نامعتبر است.';
export const RESOLVED_PAID = 'پرداخت با تأیید اپراتور ثبت شد.';
export const RESOLVED_NOT_PAID = 'اپراتور تأیید کرد که مبلغی کسر نشده است.';
const NO_DEVICE_NAME = 'Sormelin POS';

/**
 * The log of card charge attempts and the readers' connection settings. A charge is written as
 * pending before the terminal is asked, so a charge whose answer never arrives is found again;
 * every doubt stays an open attempt that blocks its cart until an operator decides. What a charge
 * pays for, and when a cart takes an earlier one, is the money rule (`charge-rule.ts`); writing
 * the terminal's answer is `CardAnswers`'s, following the host `HostCardSales`'s, and the review
 * list's queries `CardReview`'s.
 */
@Injectable({ providedIn: 'root' })
export class CardReaderService {
  private readonly store = inject(POS_STORE);
  private readonly host = inject(CARD_READER_HOST);
  private readonly access = inject(SYNC_ACCESS);
  private readonly session = inject(DeviceSessionService);
  private readonly idle = inject(IdleLockHold);

  private readonly openState = signal<CardTxn[]>([]);
  private readonly changeCount = signal(0);
  private loading: Promise<void> | null = null;
  private openReads = 0;
  /** Attempts a charge of this page is asking the terminal for now, by clientUuid: their answer is the charge's. */
  private readonly charging = new Map<string, Promise<ChargeResult>>();

  private readonly changed = () => this.changeCount.update((n) => n + 1);
  private readonly answers = new CardAnswers({
    store: this.store,
    forget: (orderId) => this.sales.forget(orderId),
    noteOpen: () => this.noteOpen(),
    changed: this.changed,
  });
  private readonly sales: HostCardSales = new HostCardSales({
    store: this.store,
    host: this.host,
    idle: this.idle,
    pollMs: inject(CARD_SALE_POLL_MS),
    answers: this.answers,
    charging: (clientUuid) => this.charging.get(clientUuid),
    noteOpen: () => this.noteOpen(),
    refreshOpen: () => this.refreshOpen(),
    changed: this.changed,
  });
  private readonly readers = new CardReaderConfigs(this.store, this.host.supported, () => this.load());
  private readonly review = new CardReview(this.store, this.answers);

  readonly supported = this.host.supported;
  /** `PosDevice` id to its reader's settings. */
  readonly configs = this.readers.configs;
  /** Pending and uncertain attempts of the whole log, newest first. */
  readonly openTxns = this.openState.asReadonly();
  readonly openCount = computed(() => this.openState().length);
  /** Counts the answers stored outside a charge call (a followed sale, a late answer): lists read the log again. */
  readonly changes = this.changeCount.asReadonly();
  /**
   * Settles once the settings are read and every charge interrupted by the page's end is settled:
   * the host's kept answer applied, a sale the host still runs followed, any other one uncertain.
   */
  readonly ready: Promise<void> = this.load();

  constructor() {
    this.ready.then(
      // Reads every sale when a paid charge lacks its sale, so it does not hold up the first charge.
      () => this.settleUsedBySales().catch((e) => console.error('[card] matching charges to sales failed', e)),
      (e) => console.error('[card] loading the card log failed', e),
    );
  }

  /** Runs once; a load that failed is tried again by the next caller. */
  load(): Promise<void> {
    this.loading ??= this.readAndRecover().catch((e) => {
      this.loading = null;
      throw e;
    });
    return this.loading;
  }

  private async readAndRecover(): Promise<void> {
    this.readers.read(await this.store.getMeta());
    await this.sales.recoverInterrupted();
    await this.refreshOpen();
  }

  /** See `HostCardSales.takeFollowedCharge`. */
  takeFollowedCharge(): FollowedCharge | null {
    return this.sales.takeFollowedCharge();
  }

  async refreshOpen(): Promise<void> {
    const read = ++this.openReads;
    const open = await this.store.cardTxnByStatus(OPEN_STATUSES);
    // A slower earlier read must not overwrite a later one.
    if (read === this.openReads) this.openState.set(open);
  }

  /**
   * Refreshes the open list after the page wrote an attempt. What the terminal did is stored by
   * then; a list that could not be read again must not make the charge look failed.
   */
  private async noteOpen(): Promise<void> {
    await this.refreshOpen().catch((e) => console.error('[card] reading the open card charges failed', e));
  }

  configFor(posDeviceId: ServerId | null | undefined): CardReaderConfig | null {
    return this.readers.configFor(posDeviceId);
  }

  isConnected(posDeviceId: ServerId | null | undefined): boolean {
    return this.readers.isConnected(posDeviceId);
  }

  /** A config with a provider is stored as a copy; null or provider 0 removes the terminal's entry. */
  saveConfig(posDeviceId: ServerId, config: CardReaderConfig | null): Promise<void> {
    return this.readers.saveConfig(posDeviceId, config);
  }

  /**
   * Charges the amount on the terminal under the cart's order reference, unless the cart (its
   * reference, and the charges it carries: `own`) already has an open attempt, or a paid one the
   * cart's row may take (`chargeToReuse`: one charge pays one row, `taken` names those given to
   * other rows of the same submission, and only for the lines it was made for, exactly as they
   * were). `lines` are the cart's lines, kept on a new attempt: what it pays for.
   */
  async charge(
    posDeviceId: ServerId,
    amount: Money,
    orderRef: string,
    taken: ReadonlySet<string> = new Set(),
    lines?: readonly LineFigures[],
    own: ReadonlySet<string> = new Set(),
  ): Promise<ChargeResult> {
    await this.load();
    const config = this.configFor(posDeviceId);
    if (!config) return { kind: 'failed', message: NOT_CONNECTED };
    if (!isChargeableAmount(amount)) return { kind: 'failed', message: INVALID_CARD_AMOUNT };

    const owner: ChargeOwner = { orderRef, ids: own };
    const open = await this.openLeft(owner);
    if (open) return { kind: 'uncertain', txn: open };
    const log = await this.store.allCardTxn();
    const paid = chargeToReuse(log, owner, { posDeviceId, amount }, taken, lines ?? []);
    if (paid) return { kind: 'paid', txn: paid };

    const started = nowIso();
    const txn: CardTxn = {
      clientUuid: uuid7(),
      orderRef,
      posDeviceId,
      amount,
      status: 'pending',
      message: null,
      providerCode: null,
      terminalId: null,
      referenceNumber: null,
      traceNumber: null,
      paidAmount: null,
      karbarId: this.access.currentKarbarId(),
      saleClientUuid: null,
      createdAt: started,
      updatedAt: started,
      ...(lines ? { cartLines: chargedLinesOf(lines) } : {}),
    };
    txn.id = await this.store.saveCardTxn(txn);
    const asking = this.noteOpen().then(() => this.ask(txn as StoredTxn, config, log));
    this.charging.set(txn.clientUuid, asking);
    try {
      return await asking;
    } finally {
      this.charging.delete(txn.clientUuid);
    }
  }

  /**
   * Brings the open attempt of a cart (see `ChargeOwner`) as far as this page and the host can: an
   * answer the page holds is written, a sale this page or the host still runs is waited for, an
   * answer the host kept is stored. Gives what is still open then, for an operator to decide, or
   * null. Fails only when an answer cannot be written (`UnstoredAnswerError`) or the store cannot
   * be read.
   */
  async openLeft(owner: ChargeOwner): Promise<CardTxn | null> {
    let state: CardSaleState | null | undefined;
    // Answers stored in this round: what the host says of them is said already.
    const taken = new Set<string>();
    for (;;) {
      const open = (await this.store.allCardTxn()).find((t): t is StoredTxn => ownedBy(owner, t) && isOpen(t) && hasId(t));
      if (!open) return null;
      const orderId = bridgeOrderId(open.clientUuid);
      const host: HostWord = state === undefined ? 'unasked' : taken.has(open.clientUuid) ? 'unknown' : hostWordOf(state, orderId);
      switch (this.sales.stepFor(open, host)) {
        case 'wait':
          await (this.charging.get(open.clientUuid) ?? this.sales.followed(open.clientUuid))?.catch(() => undefined);
          // What the host says may have changed meanwhile.
          state = undefined;
          break;
        case 'writeAgain':
          await this.answers.writeAgain(open.clientUuid);
          taken.add(open.clientUuid);
          break;
        case 'askHost':
          state = await this.sales.hostState();
          break;
        case 'follow':
          void this.sales.follow(open);
          break;
        case 'takeAnswer':
          await this.answers.settle(open, state!.answers.find((a) => a.orderId === orderId)!.answer);
          taken.add(open.clientUuid);
          this.changed();
          break;
        case 'markUncertain': {
          // Nobody can say any more what it came to; from now on it is asked about as in doubt.
          const patch = { status: 'uncertain' as const, updatedAt: nowIso() };
          if (await this.store.updateCardTxnWhile(open.id, ['pending'], patch)) await this.noteOpen();
          break;
        }
        case 'askOperator':
          return open;
      }
    }
  }

  /** See `CardAnswers.writeUnwritten`. */
  writeUnwritten(): Promise<void> {
    return this.answers.writeUnwritten();
  }

  /** Asks the terminal for the stored attempt and stores its answer. */
  private async ask(txn: StoredTxn, config: CardReaderConfig, log: readonly CardTxn[]): Promise<ChargeResult> {
    const orderId = bridgeOrderId(txn.clientUuid);
    let reply: unknown;
    // The lock would close the page waiting for this answer, up to the bridge's whole deadline.
    const release = this.idle.hold();
    try {
      reply = await this.host.sale(salePayload(config, txn.amount, txn.clientUuid, this.session.dastgah()?.name || NO_DEVICE_NAME));
    } catch (e) {
      // The call failed, yet the host may still run the sale or have kept its answer. This page
      // has nothing of the attempt any more but what the host says.
      const state = await this.sales.hostState();
      const step = openAttemptStep({ status: 'pending', page: 'nothing', host: hostWordOf(state, orderId) });
      if (step === 'follow') {
        this.charging.delete(txn.clientUuid);
        return this.sales.follow(txn);
      }
      reply = step === 'takeAnswer' ? state!.answers.find((a) => a.orderId === orderId)!.answer : lostConnectionReply(e);
    } finally {
      release();
    }
    const result = await this.answers.settle(txn, reply, log);
    // Refused as busy, perhaps for a sale this page lost track of: that sale is taken in.
    if (outcomeStatus(reply) === 'notSent') await this.sales.askHostOnce();
    return result;
  }

  /** Marks the attempts as taken by the sale (or "test", "dismissed"). */
  async markUsed(clientUuids: readonly string[], saleClientUuid: string): Promise<void> {
    if (clientUuids.length === 0) return;
    const now = nowIso();
    for (const uuid of clientUuids) {
      const txn = await this.store.getCardTxnByClientUuid(uuid);
      if (txn?.id == null) continue;
      await this.store.updateCardTxn(txn.id, { status: 'used', saleClientUuid, updatedAt: now });
    }
    await this.refreshOpen();
  }

  /**
   * The operator's verdict on an open attempt; a typed reference replaces the stored one when paid.
   * False when the attempt is no longer open (the terminal answered, or another verdict came
   * first): the verdict is not applied then.
   */
  async resolve(txn: CardTxn, paid: boolean, reference?: string | null): Promise<boolean> {
    if (txn.id == null) return false;
    const typed = (reference ?? '').trim();
    const applied = await this.store.updateCardTxnWhile(txn.id, OPEN_STATUSES, {
      status: paid ? 'resolvedPaid' : 'resolvedNotPaid',
      message: paid ? RESOLVED_PAID : RESOLVED_NOT_PAID,
      ...(paid && typed ? { referenceNumber: typed } : {}),
      updatedAt: nowIso(),
    });
    await this.refreshOpen();
    return applied;
  }

  // The log's queries, for the review list and the sale screen (see `CardReview`).
  stillPaidUnused = (clientUuid: string): Promise<boolean> => this.review.stillPaidUnused(clientUuid);
  unsettled = (owner: ChargeOwner): Promise<CardTxn[]> => this.review.unsettled(owner);
  carried = (owner: ChargeOwner): Promise<CarriedCharge[]> => this.review.carried(owner);
  unsettledTotal = (owner: ChargeOwner): Promise<{ amount: Money; open: boolean } | null> => this.review.unsettledTotal(owner);
  unusedPaid = (): Promise<CardTxn[]> => this.review.unusedPaid();
  toSettle = (): Promise<CardChargesToSettle> => this.review.toSettle();
  closeRefusal = (txn: CardTxn): Promise<void> => this.review.closeRefusal(txn);
  settleUsedBySales = (): Promise<void> => this.review.settleUsedBySales();
  recent = (n = 50): Promise<CardTxn[]> => this.review.recent(n);
}
