import { Injectable, computed, inject, signal } from '@angular/core';

import {
  POS_STORE,
  cardChargesToSettle,
  nowIso,
  readCardReaders,
  uuid7,
  type CardChargesToSettle,
  type CardReaderConfig,
  type CardTxn,
  type CardTxnStatus,
  type Money,
  type ServerId,
} from '../../store';
import { IdleLockHold } from '../../access';
import { DeviceSessionService, SYNC_ACCESS } from '../../sync';
import { isOpen, isPaidUnused, isTestCharge, OPEN_STATUSES, PAID_STATUSES } from './card-providers';
import type { CardSaleState } from '../../host-bridge/host-bridge';
import { CARD_READER_HOST, CARD_SALE_POLL_MS } from './card-reader-host';
import {
  approvalProblem,
  bridgeOrderId,
  errorText,
  isChargeableAmount,
  LATE_APPROVAL,
  lateRefusal,
  lostConnectionReply,
  outcomeStatus,
  replyFields,
  salePayload,
  type ReplyFields,
} from './card-reply';
import { hostWordOf, openAttemptStep, type HostWord, type OpenStatus, type PageHold } from './open-attempt';
import { chargedLinesOf, chargeToReuse, type LineQty } from './charge-rule';

export const NOT_CONNECTED = 'این کارتخوان به برنامه وصل نشده است.';
export const INVALID_CARD_AMOUNT = 'مبلغ کارتخوان نامعتبر است.';
export const NOT_PAID = 'پرداخت انجام نشد.';
export const CLOSED_DURING_CHARGE = 'برنامه هنگام پرداخت بسته شد؛ نتیجه را روی کارتخوان بررسی کنید.';
export const RESOLVED_PAID = 'پرداخت با تأیید اپراتور ثبت شد.';
export const RESOLVED_NOT_PAID = 'اپراتور تأیید کرد که مبلغی کسر نشده است.';
const NO_DEVICE_NAME = 'Sormelin POS';
/** How many looks at the host in a row may fail while a sale it runs is followed. */
export const HOST_LOOKS = 5;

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
 * A charge the host's bridge still ran when this page started (a reload, a crashed web process):
 * the page follows it to its answer instead of calling it uncertain.
 */
export interface FollowedCharge {
  txn: CardTxn;
  outcome: Promise<ChargeResult>;
}

type StoredTxn = CardTxn & { id: number };

/** A charge a cart carries, and whether the customer paid it (see `CardReaderService.carried`). */
export interface CarriedCharge {
  txn: CardTxn;
  paid: boolean;
  /** The bank's reference of a paid charge, where the terminal gave one. */
  reference: string | null;
}

/** The charges' amounts together, and whether one of them is still in doubt; null for none. */
export function carriedTotal(charges: readonly CarriedCharge[]): { amount: Money; open: boolean } | null {
  if (charges.length === 0) return null;
  return { amount: charges.reduce((sum, c) => sum + BigInt(c.txn.amount), 0n).toString(), open: charges.some((c) => !c.paid) };
}

/**
 * The terminal answered, and the page could not write the answer onto its attempt (a full disk, a
 * store that closed). The page keeps the answer and writes it again before the attempt's cart is
 * charged again; the host keeps it too until it is written. `approved` says whether the customer
 * paid: the screen must then say so, never that the payment failed.
 */
export class UnstoredAnswerError extends Error {
  override readonly name = 'UnstoredAnswerError';

  constructor(
    readonly txn: CardTxn,
    readonly approved: boolean,
    readonly referenceNumber: string | null,
    override readonly cause: unknown,
    /** The terminal refused the charge: nothing was taken, whatever became of its answer. */
    readonly refused = false,
    /** What made an approval doubtful (another amount, no reference), or the terminal's message. */
    readonly doubt: string | null = null,
  ) {
    super(errorText(cause));
  }
}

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
  private readonly pollMs = inject(CARD_SALE_POLL_MS);

  private readonly configState = signal<Record<string, CardReaderConfig>>({});
  private readonly openState = signal<CardTxn[]>([]);
  private readonly changeCount = signal(0);
  private loading: Promise<void> | null = null;
  private openReads = 0;
  /** Attempts whose sale the host still runs, by clientUuid, until their answer is stored. */
  private readonly following = new Map<string, Promise<ChargeResult>>();
  /** Attempts a charge of this page is asking the terminal for now, by clientUuid: their answer is the charge's. */
  private readonly charging = new Map<string, Promise<ChargeResult>>();
  /** Answers the terminal gave that could not be written onto their attempts yet, by clientUuid. */
  private readonly unwritten = new Map<string, { txn: StoredTxn; reply: unknown }>();
  /** The interrupted charge (followed, or settled by a kept answer) the sale page has not shown yet. */
  private unshown: FollowedCharge | null = null;

  readonly supported = this.host.supported;
  /** `PosDevice` id to its reader's settings. */
  readonly configs = this.configState.asReadonly();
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
    this.configState.set({ ...readCardReaders(await this.store.getMeta()) });
    await this.recoverInterrupted();
    await this.refreshOpen();
  }

  /**
   * A pending attempt outlives its charge only when the page ended while the terminal was asked.
   * The host outlives the page: it still runs the sale, or kept its answer. Only an attempt the
   * host knows nothing of is in doubt. An answer for an attempt an operator decided meanwhile is
   * applied as a late answer, so an approval that came after all is never lost.
   */
  private async recoverInterrupted(): Promise<void> {
    const pending = (await this.store.cardTxnByStatus(['pending'])).filter(hasId);
    const state = await this.hostState();
    const settled = state ? await this.takeIn(state) : [];
    for (const { txn, outcome, followed } of settled) {
      // The charge the page was waiting for when it ended, or one the card turned out to be
      // charged with after all: the sale page shows how it ended.
      const shown = txn.status === 'pending' || followed || (!isPaidUnused(txn) && (await paidNow(outcome)));
      if (!this.unshown && shown) {
        this.unshown = { txn, outcome };
      }
    }
    const now = nowIso();
    for (const txn of pending) {
      if (settled.some((s) => s.txn.clientUuid === txn.clientUuid)) continue;
      if (this.stepFor(txn, hostWordOf(state, bridgeOrderId(txn.clientUuid))) !== 'markUncertain') continue;
      await this.store.updateCardTxnWhile(txn.id, ['pending'], { status: 'uncertain', message: CLOSED_DURING_CHARGE, updatedAt: now });
    }
  }

  /** What this page has of the attempt now. */
  private holdOf(txn: CardTxn): PageHold {
    if (this.charging.has(txn.clientUuid)) return 'charging';
    if (this.following.has(txn.clientUuid)) return 'following';
    return this.unwritten.has(txn.clientUuid) ? 'unwritten' : 'nothing';
  }

  private stepFor(txn: CardTxn, host: HostWord) {
    return openAttemptStep({ status: txn.status as OpenStatus, page: this.holdOf(txn), host });
  }

  /**
   * Takes in what the host knows of card sales: each answer it kept is stored on its attempt, then
   * let go of, and the sale it still runs is followed, whatever the attempt's status (a page that
   * could not ask the host marked it uncertain). Attempts this page is charging or following now
   * are left to that. Gives the attempts so settled or followed, as they were stored before.
   */
  private async takeIn(state: CardSaleState): Promise<(FollowedCharge & { followed: boolean })[]> {
    const log = await this.store.allCardTxn();
    const byOrderId = new Map(log.filter(hasId).map((t) => [bridgeOrderId(t.clientUuid), t]));
    const busy = (txn: CardTxn) => this.charging.has(txn.clientUuid) || this.following.has(txn.clientUuid);
    const taken: (FollowedCharge & { followed: boolean })[] = [];
    for (const { orderId, answer } of state.answers) {
      const txn = byOrderId.get(orderId);
      if (!txn || busy(txn)) continue;
      const result = await this.settle(txn, answer, log);
      taken.push({ txn, outcome: Promise.resolve(result), followed: false });
    }
    const running = state.outcome === 'running' && state.orderId ? byOrderId.get(state.orderId) : undefined;
    if (running && !busy(running) && !taken.some((t) => t.txn.clientUuid === running.clientUuid)) {
      taken.push({ txn: running, outcome: this.follow(running), followed: true });
    }
    return taken;
  }

  /**
   * Asks the host once and takes in what it says, for a page that lost track of a sale while it
   * lived: its start could not ask the host, or a charge's call failed while the bridge ran on.
   * False when the host could not be asked. Never fails: what could not be taken in is logged.
   */
  private async askHostOnce(): Promise<boolean> {
    try {
      const state = await this.hostState();
      if (!state) return false;
      if ((await this.takeIn(state)).length > 0) {
        await this.refreshOpen();
        this.changeCount.update((n) => n + 1);
      }
      return true;
    } catch (e) {
      console.error('[card] taking in what the host knows of card sales failed', e);
      return false;
    }
  }

  /** What the host knows of card sales; null where it cannot say (no host here, or an older one). */
  private async hostState(): Promise<CardSaleState | null> {
    if (!this.supported) return null;
    try {
      const state = await this.host.saleState();
      return state && typeof state === 'object' && Array.isArray(state.answers) ? state : null;
    } catch (e) {
      console.error('[card] the host could not say which card sale it runs', e);
      return null;
    }
  }

  /** The answer is stored: the host may let go of it. A failure only leaves it to be read once more. */
  private forget(orderId: string): void {
    this.host.saleState(orderId).catch((e) => console.error('[card] the host could not forget a stored answer', e));
  }

  /** Follows the sale the host runs for the attempt until its answer is stored. */
  private follow(txn: StoredTxn): Promise<ChargeResult> {
    const outcome = this.awaitHost(txn).finally(() => this.following.delete(txn.clientUuid));
    this.following.set(txn.clientUuid, outcome);
    outcome.catch((e) => console.error('[card] following the card sale the host runs failed', e));
    return outcome;
  }

  /** Asks the host until the followed sale has ended, then stores its answer. */
  private async awaitHost(txn: StoredTxn): Promise<ChargeResult> {
    const orderId = bridgeOrderId(txn.clientUuid);
    let answer: unknown = null;
    // As during a charge: the lock would close the page that waits for this answer.
    const release = this.idle.hold();
    try {
      for (let failedLooks = 0; ; ) {
        await new Promise((resolve) => setTimeout(resolve, this.pollMs));
        let state: CardSaleState | null;
        try {
          state = await this.host.saleState();
          failedLooks = 0;
        } catch (e) {
          // One look that fails says nothing of the sale, which the host may still run: only a
          // host that cannot be asked several times running leaves the attempt in doubt.
          if (++failedLooks < HOST_LOOKS) continue;
          answer = lostConnectionReply(e);
          break;
        }
        const step = openAttemptStep({ status: txn.status as OpenStatus, page: 'nothing', host: hostWordOf(state, orderId) });
        if (step === 'follow') continue;
        if (step === 'takeAnswer') answer = state!.answers.find((a) => a.orderId === orderId)!.answer;
        // Else the sale ended without an answer the host still holds: nobody can say any more what it came to.
        break;
      }
    } finally {
      release();
    }
    let result: ChargeResult;
    if (answer === null) {
      const current = (await this.store.getCardTxnByClientUuid(txn.clientUuid)) ?? txn;
      const patch = { status: 'uncertain' as const, message: CLOSED_DURING_CHARGE, updatedAt: nowIso() };
      const applied = await this.store.updateCardTxnWhile(txn.id, ['pending'], patch);
      if (applied) result = { kind: 'uncertain', txn: { ...current, ...patch } };
      else result = current.status === 'uncertain' ? { kind: 'uncertain', txn: current } : { kind: 'decided', txn: current };
      await this.noteOpen();
    } else {
      result = await this.settle(txn, answer);
    }
    this.changeCount.update((n) => n + 1);
    return result;
  }

  /**
   * The charge the page was waiting for when it ended, handed once to the sale page, which shows
   * it waiting (while the host still runs it) and then how it ended; null when there is none or it
   * was handed already.
   */
  takeFollowedCharge(): FollowedCharge | null {
    const followed = this.unshown;
    this.unshown = null;
    return followed;
  }

  /** Whether the attempt is still paid and taken by no sale, as stored now. */
  async stillPaidUnused(clientUuid: string): Promise<boolean> {
    const txn = await this.store.getCardTxnByClientUuid(clientUuid);
    return !!txn && isPaidUnused(txn);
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
   * already has an open attempt, or a paid one the cart's row may take (`chargeToReuse`: one charge
   * pays one row, `taken` names those given to other rows of the same submission, and only for
   * the lines it was made for). `lines` are the cart's lines, kept on a new attempt: what it pays for.
   */
  async charge(
    posDeviceId: ServerId,
    amount: Money,
    orderRef: string,
    taken: ReadonlySet<string> = new Set(),
    lines?: readonly LineQty[],
  ): Promise<ChargeResult> {
    await this.load();
    const config = this.configFor(posDeviceId);
    if (!config) return { kind: 'failed', message: NOT_CONNECTED };
    if (!isChargeableAmount(amount)) return { kind: 'failed', message: INVALID_CARD_AMOUNT };

    const open = await this.openLeft(orderRef);
    if (open) return { kind: 'uncertain', txn: open };
    const log = await this.store.allCardTxn();
    const paid = chargeToReuse(log, orderRef, { posDeviceId, amount }, taken, lines ?? []);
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
   * Brings the open attempt of a cart as far as this page and the host can: an answer the page
   * holds is written, a sale this page or the host still runs is waited for, an answer the host
   * kept is stored. Gives what is still open then, for an operator to decide, or null. Fails only
   * when an answer cannot be written (`UnstoredAnswerError`) or the store cannot be read.
   */
  async openLeft(orderRef: string): Promise<CardTxn | null> {
    let state: CardSaleState | null | undefined;
    // Answers stored in this round: what the host says of them is said already.
    const taken = new Set<string>();
    for (;;) {
      const open = (await this.store.allCardTxn()).find((t): t is StoredTxn => t.orderRef === orderRef && isOpen(t) && hasId(t));
      if (!open) return null;
      const orderId = bridgeOrderId(open.clientUuid);
      const host: HostWord = state === undefined ? 'unasked' : taken.has(open.clientUuid) ? 'unknown' : hostWordOf(state, orderId);
      switch (this.stepFor(open, host)) {
        case 'wait':
          await (this.charging.get(open.clientUuid) ?? this.following.get(open.clientUuid))?.catch(() => undefined);
          // What the host says may have changed meanwhile.
          state = undefined;
          break;
        case 'writeAgain':
          await this.writeAgain(open.clientUuid);
          taken.add(open.clientUuid);
          break;
        case 'askHost':
          state = await this.hostState();
          break;
        case 'follow':
          void this.follow(open);
          break;
        case 'takeAnswer':
          await this.settle(open, state!.answers.find((a) => a.orderId === orderId)!.answer);
          taken.add(open.clientUuid);
          this.changeCount.update((n) => n + 1);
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

  /**
   * Writes the answers the terminal gave that could not be written onto their attempts, before
   * anything else is charged or listed. Fails with `UnstoredAnswerError` when one still cannot be.
   */
  async writeUnwritten(): Promise<void> {
    for (const clientUuid of [...this.unwritten.keys()]) await this.writeAgain(clientUuid);
  }

  private async writeAgain(clientUuid: string): Promise<void> {
    const held = this.unwritten.get(clientUuid);
    if (held) await this.settle(held.txn, held.reply);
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
      const state = await this.hostState();
      const step = openAttemptStep({ status: 'pending', page: 'nothing', host: hostWordOf(state, orderId) });
      if (step === 'follow') {
        this.charging.delete(txn.clientUuid);
        return this.follow(txn);
      }
      reply = step === 'takeAnswer' ? state!.answers.find((a) => a.orderId === orderId)!.answer : lostConnectionReply(e);
    } finally {
      release();
    }
    const result = await this.settle(txn, reply, log);
    // Refused as busy, perhaps for a sale this page lost track of: that sale is taken in.
    if (outcomeStatus(reply) === 'notSent') await this.askHostOnce();
    return result;
  }

  /**
   * Stores the terminal's answer on the attempt, as the charge that asked would have: checked,
   * and only while the attempt is pending. An attempt an operator decided meanwhile keeps the
   * answer beside the verdict (see `lateAnswer`). `log` may hold the attempt itself; without it
   * the log is read as it is now. Once stored, the host may let go of the answer. An answer that
   * cannot be stored is kept on the page and fails with `UnstoredAnswerError`.
   */
  private async settle(txn: StoredTxn, reply: unknown, log?: readonly CardTxn[]): Promise<ChargeResult> {
    let result: ChargeResult;
    try {
      result = await this.write(txn, reply, log);
    } catch (e) {
      this.unwritten.set(txn.clientUuid, { txn, reply });
      // Paid by what the terminal says; whether its reference was given before is left to the write again.
      const fields = replyFields(reply);
      const outcome = outcomeStatus(reply);
      const problem = outcome === 'approved' ? approvalProblem(fields, txn.amount, []) : null;
      const refused = outcome === 'declined' || outcome === 'notSent';
      throw new UnstoredAnswerError(txn, outcome === 'approved' && problem === null, fields.referenceNumber, e, refused, problem ?? fields.message);
    }
    this.unwritten.delete(txn.clientUuid);
    this.forget(bridgeOrderId(txn.clientUuid));
    await this.noteOpen();
    return result;
  }

  private async write(txn: StoredTxn, reply: unknown, log?: readonly CardTxn[]): Promise<ChargeResult> {
    const others = (log ?? (await this.store.allCardTxn())).filter((t) => t.clientUuid !== txn.clientUuid);
    const fields = replyFields(reply);
    let status = outcomeStatus(reply);
    let message = fields.message;
    if (status === 'approved') {
      const problem = approvalProblem(fields, txn.amount, others);
      if (problem) [status, message] = ['uncertain', problem];
    }
    const patch = { ...fields, status, message, updatedAt: nowIso() };
    // An operator may have decided the attempt from the review list meanwhile; that verdict stands.
    let applied = await this.store.updateCardTxnWhile(txn.id, ['pending'], patch);
    let done: CardTxn = { ...txn, ...patch };
    if (!applied) {
      // In doubt only for want of this answer (this page could not follow the sale to its end):
      // the answer is taken as if it had come in time. Taken already, it changes nothing more.
      const current = await this.store.getCardTxnByClientUuid(txn.clientUuid);
      if (current?.id != null && current.status === 'uncertain' && current.lateOutcome === undefined) {
        const answered = { ...current, ...patch };
        if (sameAnswer(current, answered)) [applied, done] = [true, current];
        else if (await this.store.updateCardTxnWhile(current.id, ['uncertain'], patch)) [applied, done] = [true, answered];
      }
    }
    if (!applied) {
      const decided = await this.lateAnswer(txn, reply, others);
      this.changeCount.update((n) => n + 1);
      return { kind: 'decided', txn: decided };
    }
    if (status === 'approved') return { kind: 'paid', txn: done };
    if (status === 'uncertain') return { kind: 'uncertain', txn: done };
    return { kind: 'failed', message: message || NOT_PAID };
  }

  /**
   * An answer for an attempt no longer pending, after an operator decided it. The answer is never
   * dropped: its outcome and message are kept on the attempt beside the verdict, and where the two
   * disagree on money the terminal's side wins the doubt. After a "not paid" verdict an approval
   * makes the attempt paid and unused (listed for review, to refund or to use) or, when it fails
   * its checks, in doubt again. After a "paid" verdict an approval fills in the figures the
   * operator left empty; a refusal puts an attempt no sale took in doubt again, so its cart is not
   * sold on it, while one a sale took stays with that sale and the review list shows the refusal.
   * An answer already kept changes nothing more. Gives the attempt as stored now.
   */
  private async lateAnswer(txn: StoredTxn, reply: unknown, others: readonly CardTxn[]): Promise<CardTxn> {
    const current = (await this.store.getCardTxnByClientUuid(txn.clientUuid)) ?? txn;
    if (current.id == null || !decidedByHand(current) || current.lateOutcome !== undefined) return current;
    const fields = replyFields(reply);
    const outcome = outcomeStatus(reply);
    const updatedAt = nowIso();
    const late = { lateOutcome: outcome, lateMessage: fields.message, updatedAt };
    let patch: Partial<CardTxn> = late;
    if (outcome === 'approved' && current.status === 'resolvedNotPaid') {
      const problem = approvalProblem(fields, current.amount, others);
      patch = problem
        ? { ...fields, ...late, status: 'uncertain', message: problem }
        : { ...fields, ...late, status: 'approved', message: LATE_APPROVAL };
    } else if (outcome === 'approved') {
      // The figures are all the approval adds; an attempt that has them all agrees with it already.
      const missing = missingFields(current, fields);
      if (Object.keys(missing).length === 0) return current;
      patch = { ...missing, ...late };
    } else if (refused(outcome) && current.status === 'resolvedPaid') {
      patch = { ...late, status: 'uncertain', message: lateRefusal(fields.message) };
    }
    if (await this.store.updateCardTxnWhile(current.id, [current.status], patch)) return { ...current, ...patch };
    return (await this.store.getCardTxnByClientUuid(txn.clientUuid)) ?? current;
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

  /**
   * The charges a cart carries (see `isCarried`), newest first, each with whether the customer
   * paid it: by the store, or by an approval this page holds and could not write down yet, which
   * is paid whatever the attempt still says.
   */
  async carried(orderRef: string | null | undefined): Promise<CarriedCharge[]> {
    const txns = orderRef ? await this.unsettled(orderRef) : [];
    return txns.map((txn) => {
      const held = this.unwritten.get(txn.clientUuid);
      const approved = held !== undefined && outcomeStatus(held.reply) === 'approved';
      const reference = approved ? (replyFields(held.reply).referenceNumber ?? txn.referenceNumber) : txn.referenceNumber;
      return { txn, paid: isPaidUnused(txn) || approved, reference };
    });
  }

  /** A cart's charges still in doubt or paid and taken by no sale: their total, and whether one is in doubt; null when none. */
  async unsettledTotal(orderRef: string | null | undefined): Promise<{ amount: Money; open: boolean } | null> {
    return carriedTotal(await this.carried(orderRef));
  }

  /** Paid charges no sale, test or dismissal took, of the whole log; newest first. */
  async unusedPaid(): Promise<CardTxn[]> {
    return (await this.store.cardTxnByStatus(PAID_STATUSES)).filter(isPaidUnused);
  }

  /**
   * The charges still to settle: what the review list shows, by the rule that leaving the device
   * counts them by (open, paid and taken by no sale, refused after a sale took them).
   */
  toSettle(): Promise<CardChargesToSettle> {
    return cardChargesToSettle(this.store);
  }

  /** The review list closes a refusal that came after a sale took the charge; the charge stays with its sale. */
  async closeRefusal(txn: CardTxn): Promise<void> {
    if (txn.id == null) return;
    await this.store.updateCardTxnWhile(txn.id, ['used'], { lateReviewed: true, updatedAt: nowIso() });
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

function hasId(txn: CardTxn): txn is StoredTxn {
  return txn.id != null;
}

/**
 * Decided by an operator, who may have answered before the terminal did, and perhaps taken by a
 * sale since. An attempt the terminal answered in time is not: its answer is the one kept.
 */
function decidedByHand(txn: CardTxn): boolean {
  return txn.status === 'resolvedPaid' || txn.status === 'resolvedNotPaid' || txn.status === 'used';
}

/** The attempt holds this answer already: the same status, message and terminal figures. */
function sameAnswer(txn: CardTxn, answered: CardTxn): boolean {
  const keys = ['status', 'message', 'providerCode', 'terminalId', 'referenceNumber', 'traceNumber', 'paidAmount'] as const;
  return keys.every((key) => txn[key] === answered[key]);
}

/** Whether a settled charge left its attempt paid and taken by no sale, for a cart (not a test). */
async function paidNow(outcome: Promise<ChargeResult>): Promise<boolean> {
  const result = await outcome;
  return (result.kind === 'paid' || result.kind === 'decided') && isPaidUnused(result.txn) && !isTestCharge(result.txn);
}

/** The terminal says it took nothing. */
function refused(outcome: CardTxnStatus): boolean {
  return outcome === 'declined' || outcome === 'notSent';
}

/** The terminal's figures of an approval where the attempt has none; its message is not one of them. */
function missingFields(txn: CardTxn, fields: ReplyFields): Partial<ReplyFields> {
  const missing: Partial<Record<keyof ReplyFields, string>> = {};
  for (const key of ['providerCode', 'terminalId', 'referenceNumber', 'traceNumber', 'paidAmount'] as const) {
    const value = fields[key];
    if (value !== null && txn[key] === null) missing[key] = value;
  }
  return missing;
}
