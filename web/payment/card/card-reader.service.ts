import { Injectable, computed, inject, signal } from '@angular/core';

import {
  POS_STORE,
  nowIso,
  readCardReaders,
  uuid7,
  type CardReaderConfig,
  type CardTxn,
  type Money,
  type ServerId,
} from '../../store';
import { IdleLockHold } from '../../access';
import { DeviceSessionService, SYNC_ACCESS } from '../../sync';
import { isOpen, isPaidUnused, OPEN_STATUSES, PAID_STATUSES } from './card-providers';
import { CARD_READER_HOST } from './card-reader-host';
import { approvalProblem, isChargeableAmount, lostConnectionReply, outcomeStatus, replyFields, salePayload } from './card-reply';

export const NOT_CONNECTED = 'این کارتخوان به برنامه وصل نشده است.';
export const INVALID_CARD_AMOUNT = 'مبلغ کارتخوان نامعتبر است.';
export const NOT_PAID = 'پرداخت انجام نشد.';
export const CLOSED_DURING_CHARGE = 'برنامه هنگام پرداخت بسته شد؛ نتیجه را روی کارتخوان بررسی کنید.';
export const RESOLVED_PAID = 'پرداخت با تأیید اپراتور ثبت شد.';
export const RESOLVED_NOT_PAID = 'اپراتور تأیید کرد که مبلغی کسر نشده است.';
const NO_DEVICE_NAME = 'Sormelin POS';

/**
 * What a charge came to: paid with its attempt, an open attempt to decide, refused, or decided by
 * someone else (the review list) while the terminal was asked, whose answer was then not applied.
 */
export type ChargeResult =
  | { kind: 'paid'; txn: CardTxn }
  | { kind: 'uncertain'; txn: CardTxn }
  | { kind: 'failed'; message: string }
  | { kind: 'decided'; txn: CardTxn };

/**
 * The log of card charge attempts and the readers' connection settings. A charge is written as
 * pending before the terminal is asked, so a charge whose answer never arrives is found again;
 * every doubt stays an open attempt that blocks its cart until an operator decides.
 */
@Injectable({ providedIn: 'root' })
export class CardReaderService {
  private readonly store = inject(POS_STORE);
  private readonly host = inject(CARD_READER_HOST);
  private readonly access = inject(SYNC_ACCESS);
  private readonly session = inject(DeviceSessionService);
  private readonly idle = inject(IdleLockHold);

  private readonly configState = signal<Record<string, CardReaderConfig>>({});
  private readonly openState = signal<CardTxn[]>([]);
  private loading: Promise<void> | null = null;
  private openReads = 0;

  readonly supported = this.host.supported;
  /** `PosDevice` id to its reader's settings. */
  readonly configs = this.configState.asReadonly();
  /** Pending and uncertain attempts of the whole log, newest first. */
  readonly openTxns = this.openState.asReadonly();
  readonly openCount = computed(() => this.openState().length);
  /** Settles once the settings are read and an interrupted charge has been marked uncertain. */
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
    this.configState.set({ ...readCardReaders(await this.store.getMeta()) });
    // A pending attempt outlives its charge only when the page ended while the terminal was
    // asked; whether the card was charged is unknown.
    const now = nowIso();
    for (const txn of await this.store.cardTxnByStatus(['pending'])) {
      if (txn.id == null) continue;
      await this.store.updateCardTxn(txn.id, { status: 'uncertain', message: CLOSED_DURING_CHARGE, updatedAt: now });
    }
    await this.refreshOpen();
  }

  async refreshOpen(): Promise<void> {
    const read = ++this.openReads;
    const open = await this.store.cardTxnByStatus(OPEN_STATUSES);
    // A slower earlier read must not overwrite a later one.
    if (read === this.openReads) this.openState.set(open);
  }

  configFor(posDeviceId: ServerId | null | undefined): CardReaderConfig | null {
    if (!this.supported || posDeviceId === null || posDeviceId === undefined || posDeviceId === '') return null;
    const config = this.configState()[String(posDeviceId)];
    return config && config.provider ? config : null;
  }

  isConnected(posDeviceId: ServerId | null | undefined): boolean {
    return this.configFor(posDeviceId) !== null;
  }

  /** A config with a provider is stored as a copy; null or provider 0 removes the terminal's entry. */
  async saveConfig(posDeviceId: ServerId, config: CardReaderConfig | null): Promise<void> {
    await this.load();
    const map = { ...this.configState() };
    if (config && config.provider) map[posDeviceId] = { ...config };
    else delete map[posDeviceId];
    await this.store.setMeta({ cardReaders: map });
    this.configState.set(map);
  }

  /**
   * Charges the amount on the terminal under the cart's order reference, unless that reference
   * already has an open attempt or a paid one for this terminal and amount that no sale took.
   * `taken` names attempts already given to other rows of the same submission: one charge pays
   * at most one row.
   */
  async charge(
    posDeviceId: ServerId,
    amount: Money,
    orderRef: string,
    taken: ReadonlySet<string> = new Set(),
  ): Promise<ChargeResult> {
    await this.load();
    const config = this.configFor(posDeviceId);
    if (!config) return { kind: 'failed', message: NOT_CONNECTED };
    if (!isChargeableAmount(amount)) return { kind: 'failed', message: INVALID_CARD_AMOUNT };

    const log = await this.store.allCardTxn();
    const mine = log.filter((t) => t.orderRef === orderRef);
    const open = mine.find(isOpen);
    if (open) return { kind: 'uncertain', txn: open };
    const paid = mine.find(
      (t) => isPaidUnused(t) && t.posDeviceId === posDeviceId && t.amount === amount && !taken.has(t.clientUuid),
    );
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
    };
    txn.id = await this.store.saveCardTxn(txn);
    await this.refreshOpen();

    let reply: unknown;
    // The lock would close the page waiting for this answer, up to the bridge's whole deadline.
    const release = this.idle.hold();
    try {
      reply = await this.host.sale(salePayload(config, amount, txn.clientUuid, this.session.dastgah()?.name || NO_DEVICE_NAME));
    } catch (e) {
      reply = lostConnectionReply(e);
    } finally {
      release();
    }
    const fields = replyFields(reply);
    let status = outcomeStatus(reply);
    let message = fields.message;
    if (status === 'approved') {
      const problem = approvalProblem(fields, amount, log);
      if (problem) [status, message] = ['uncertain', problem];
    }
    const patch = { ...fields, status, message, updatedAt: nowIso() };
    // An operator may have decided the attempt from the review list meanwhile; that verdict stands.
    const applied = await this.store.updateCardTxnWhile(txn.id, ['pending'], patch);
    await this.refreshOpen();
    if (!applied) {
      const decided = await this.store.getCardTxnByClientUuid(txn.clientUuid);
      return { kind: 'decided', txn: decided ?? txn };
    }

    const done: CardTxn = { ...txn, ...patch };
    if (status === 'approved') return { kind: 'paid', txn: done };
    if (status === 'uncertain') return { kind: 'uncertain', txn: done };
    return { kind: 'failed', message: message || NOT_PAID };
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

  /** The attempts of a cart's order reference still in doubt, or paid and taken by no sale; newest first. */
  async unsettled(orderRef: string): Promise<CardTxn[]> {
    const txns = await this.store.cardTxnByStatus([...OPEN_STATUSES, ...PAID_STATUSES]);
    return txns.filter((t) => t.orderRef === orderRef && (isOpen(t) || isPaidUnused(t)));
  }

  /** A cart's charges still in doubt or paid and taken by no sale: their total, and whether one is in doubt; null when none. */
  async unsettledTotal(orderRef: string | null | undefined): Promise<{ amount: Money; open: boolean } | null> {
    const txns = orderRef ? await this.unsettled(orderRef) : [];
    if (txns.length === 0) return null;
    return { amount: txns.reduce((sum, t) => sum + BigInt(t.amount), 0n).toString(), open: txns.some(isOpen) };
  }

  /** Paid charges no sale, test or dismissal took, of the whole log; newest first. */
  async unusedPaid(): Promise<CardTxn[]> {
    return (await this.store.cardTxnByStatus(PAID_STATUSES)).filter(isPaidUnused);
  }

  /**
   * A sale saved with a charge whose marking as used then failed still names the charge in its
   * payment rows; without this the charge would be offered for a refund though a sale took it.
   */
  async settleUsedBySales(): Promise<void> {
    const unused = await this.unusedPaid();
    if (unused.length === 0) return;
    const wanted = new Set(unused.map((t) => t.clientUuid));
    const now = nowIso();
    for (const sale of await this.store.salesPaidWithCardTxn([...wanted])) {
      for (const row of sale.pardakhtList ?? []) {
        const uuid = row.cardTxnClientUuid;
        if (!uuid || !wanted.delete(uuid)) continue;
        const txn = unused.find((t) => t.clientUuid === uuid)!;
        await this.store.updateCardTxn(txn.id!, { status: 'used', saleClientUuid: sale.clientUuid, updatedAt: now });
      }
    }
  }

  /** The newest attempts, highest id first. */
  recent(n = 50): Promise<CardTxn[]> {
    return this.store.recentCardTxn(n);
  }
}
