// The host's side of card sales: the sale its bridge still runs, and the answers it kept for a
// page that was gone when they came. A page that starts follows the one and takes in the others
// before it calls any attempt in doubt.
import { type IdleLockHold } from '../../access';
import type { CardSaleState } from '../../host-bridge/host-bridge';
import { nowIso, type CardTxn, type PosStore } from '../../store';
import { isPaidUnused, isTestCharge } from './card-providers';
import { hasId, type CardAnswers, type ChargeResult, type StoredTxn } from './card-answers';
import type { CardReaderHost } from './card-reader-host';
import { bridgeOrderId, lostConnectionReply } from './card-reply';
import { hostWordOf, openAttemptStep, type HostWord, type OpenStatus, type PageHold } from './open-attempt';

export const CLOSED_DURING_CHARGE = 'برنامه هنگام پرداخت بسته شد؛ نتیجه را روی کارتخوان بررسی کنید.';
/** How many looks at the host in a row may fail while a sale it runs is followed. */
export const HOST_LOOKS = 5;

/**
 * A charge the host's bridge still ran when this page started (a reload, a crashed web process):
 * the page follows it to its answer instead of calling it uncertain.
 */
export interface FollowedCharge {
  txn: CardTxn;
  outcome: Promise<ChargeResult>;
}

export interface HostSalesDeps {
  store: Pick<PosStore, 'allCardTxn' | 'cardTxnByStatus' | 'updateCardTxnWhile' | 'getCardTxnByClientUuid'>;
  host: CardReaderHost;
  idle: Pick<IdleLockHold, 'hold'>;
  pollMs: number;
  answers: CardAnswers;
  /** The charge this page is asking the terminal for now under the attempt, if any. */
  charging(clientUuid: string): Promise<ChargeResult> | undefined;
  noteOpen(): Promise<void>;
  refreshOpen(): Promise<void>;
  changed(): void;
}

/** Follows the sales the host runs and takes in the answers it kept. */
export class HostCardSales {
  /** Attempts whose sale the host still runs, by clientUuid, until their answer is stored. */
  private readonly following = new Map<string, Promise<ChargeResult>>();
  /** The interrupted charge (followed, or settled by a kept answer) the sale page has not shown yet. */
  private unshown: FollowedCharge | null = null;

  constructor(private readonly d: HostSalesDeps) {}

  /** The follow of the attempt's sale, while the host runs it. */
  followed(clientUuid: string): Promise<ChargeResult> | undefined {
    return this.following.get(clientUuid);
  }

  /**
   * A pending attempt outlives its charge only when the page ended while the terminal was asked.
   * The host outlives the page: it still runs the sale, or kept its answer. Only an attempt the
   * host knows nothing of is in doubt. An answer for an attempt an operator decided meanwhile is
   * applied as a late answer, so an approval that came after all is never lost.
   */
  async recoverInterrupted(): Promise<void> {
    const pending = (await this.d.store.cardTxnByStatus(['pending'])).filter(hasId);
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
      await this.d.store.updateCardTxnWhile(txn.id, ['pending'], { status: 'uncertain', message: CLOSED_DURING_CHARGE, updatedAt: now });
    }
  }

  /** What this page has of the attempt now. */
  holdOf(txn: CardTxn): PageHold {
    if (this.d.charging(txn.clientUuid)) return 'charging';
    if (this.following.has(txn.clientUuid)) return 'following';
    return this.d.answers.holds(txn.clientUuid) ? 'unwritten' : 'nothing';
  }

  stepFor(txn: CardTxn, host: HostWord) {
    return openAttemptStep({ status: txn.status as OpenStatus, page: this.holdOf(txn), host });
  }

  /**
   * Takes in what the host knows of card sales: each answer it kept is stored on its attempt, then
   * let go of, and the sale it still runs is followed, whatever the attempt's status (a page that
   * could not ask the host marked it uncertain). Attempts this page is charging or following now
   * are left to that. Gives the attempts so settled or followed, as they were stored before.
   */
  async takeIn(state: CardSaleState): Promise<(FollowedCharge & { followed: boolean })[]> {
    const log = await this.d.store.allCardTxn();
    const byOrderId = new Map(log.filter(hasId).map((t) => [bridgeOrderId(t.clientUuid), t]));
    const busy = (txn: CardTxn) => this.d.charging(txn.clientUuid) || this.following.has(txn.clientUuid);
    const taken: (FollowedCharge & { followed: boolean })[] = [];
    for (const { orderId, answer } of state.answers) {
      const txn = byOrderId.get(orderId);
      if (!txn || busy(txn)) continue;
      const result = await this.d.answers.settle(txn, answer, log);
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
  async askHostOnce(): Promise<boolean> {
    try {
      const state = await this.hostState();
      if (!state) return false;
      if ((await this.takeIn(state)).length > 0) {
        await this.d.refreshOpen();
        this.d.changed();
      }
      return true;
    } catch (e) {
      console.error('[card] taking in what the host knows of card sales failed', e);
      return false;
    }
  }

  /** What the host knows of card sales; null where it cannot say (no host here, or an older one). */
  async hostState(): Promise<CardSaleState | null> {
    if (!this.d.host.supported) return null;
    try {
      const state = await this.d.host.saleState();
      return state && typeof state === 'object' && Array.isArray(state.answers) ? state : null;
    } catch (e) {
      console.error('[card] the host could not say which card sale it runs', e);
      return null;
    }
  }

  /** The answer is stored: the host may let go of it. A failure only leaves it to be read once more. */
  forget(orderId: string): void {
    this.d.host.saleState(orderId).catch((e) => console.error('[card] the host could not forget a stored answer', e));
  }

  /** Follows the sale the host runs for the attempt until its answer is stored. */
  follow(txn: StoredTxn): Promise<ChargeResult> {
    const outcome = this.awaitHost(txn).finally(() => this.following.delete(txn.clientUuid));
    this.following.set(txn.clientUuid, outcome);
    outcome.catch((e) => console.error('[card] following the card sale the host runs failed', e));
    return outcome;
  }

  /** Asks the host until the followed sale has ended, then stores its answer. */
  async awaitHost(txn: StoredTxn): Promise<ChargeResult> {
    const orderId = bridgeOrderId(txn.clientUuid);
    let answer: unknown = null;
    // As during a charge: the lock would close the page that waits for this answer.
    const release = this.d.idle.hold();
    try {
      for (let failedLooks = 0; ; ) {
        await new Promise((resolve) => setTimeout(resolve, this.d.pollMs));
        let state: CardSaleState | null;
        try {
          state = await this.d.host.saleState();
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
      const current = (await this.d.store.getCardTxnByClientUuid(txn.clientUuid)) ?? txn;
      const patch = { status: 'uncertain' as const, message: CLOSED_DURING_CHARGE, updatedAt: nowIso() };
      const applied = await this.d.store.updateCardTxnWhile(txn.id, ['pending'], patch);
      if (applied) result = { kind: 'uncertain', txn: { ...current, ...patch } };
      else result = current.status === 'uncertain' ? { kind: 'uncertain', txn: current } : { kind: 'decided', txn: current };
      await this.d.noteOpen();
    } else {
      result = await this.d.answers.settle(txn, answer);
    }
    this.d.changed();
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
}

/** Whether a settled charge left its attempt paid and taken by no sale, for a cart (not a test). */
async function paidNow(outcome: Promise<ChargeResult>): Promise<boolean> {
  const result = await outcome;
  return (result.kind === 'paid' || result.kind === 'decided') && isPaidUnused(result.txn) && !isTestCharge(result.txn);
}
