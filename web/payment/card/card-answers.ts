// The terminal's answer and the attempt it is written onto: checked as the charge that asked it
// would check it, kept beside an operator's verdict when it comes after one, and held on the page
// while the store refuses it, so that it is written before its cart is charged again.
import { nowIso, type CardTxn, type CardTxnStatus, type PosStore } from '../../store';
import {
  approvalProblem,
  bridgeOrderId,
  errorText,
  LATE_APPROVAL,
  lateRefusal,
  outcomeStatus,
  replyFields,
  type ReplyFields,
} from './card-reply';

export const NOT_PAID = 'پرداخت انجام نشد.';

export type StoredTxn = CardTxn & { id: number };

export function hasId(txn: CardTxn): txn is StoredTxn {
  return txn.id != null;
}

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

/** What writing an answer needs of the rest of the card log. */
export interface AnswerDeps {
  store: Pick<PosStore, 'allCardTxn' | 'updateCardTxnWhile' | 'getCardTxnByClientUuid'>;
  /** The answer is stored: the host may let go of it. */
  forget(orderId: string): void;
  /** Reads the open attempts again after a write. */
  noteOpen(): Promise<void>;
  /** An answer was stored outside the charge that asked for it: lists read the log again. */
  changed(): void;
}

/** Writes the terminal's answers onto their attempts, and holds those the store refused. */
export class CardAnswers {
  /** Answers the terminal gave that could not be written onto their attempts yet, by clientUuid. */
  private readonly unwritten = new Map<string, { txn: StoredTxn; reply: unknown }>();

  constructor(private readonly d: AnswerDeps) {}

  /** The page holds an answer for the attempt that the store has not taken yet. */
  holds(clientUuid: string): boolean {
    return this.unwritten.has(clientUuid);
  }

  /** The approval the page holds for the attempt, not written yet: its reference; undefined when it holds none. */
  heldApproval(clientUuid: string): { referenceNumber: string | null } | undefined {
    const held = this.unwritten.get(clientUuid);
    if (!held || outcomeStatus(held.reply) !== 'approved') return undefined;
    return { referenceNumber: replyFields(held.reply).referenceNumber };
  }

  /**
   * Writes the answers the terminal gave that could not be written onto their attempts, before
   * anything else is charged or listed. Fails with `UnstoredAnswerError` when one still cannot be.
   */
  async writeUnwritten(): Promise<void> {
    for (const clientUuid of [...this.unwritten.keys()]) await this.writeAgain(clientUuid);
  }

  async writeAgain(clientUuid: string): Promise<void> {
    const held = this.unwritten.get(clientUuid);
    if (held) await this.settle(held.txn, held.reply);
  }

  /**
   * Stores the terminal's answer on the attempt, as the charge that asked would have: checked,
   * and only while the attempt is pending. An attempt an operator decided meanwhile keeps the
   * answer beside the verdict (see `lateAnswer`). `log` may hold the attempt itself; without it
   * the log is read as it is now. Once stored, the host may let go of the answer. An answer that
   * cannot be stored is kept on the page and fails with `UnstoredAnswerError`.
   */
  async settle(txn: StoredTxn, reply: unknown, log?: readonly CardTxn[]): Promise<ChargeResult> {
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
    this.d.forget(bridgeOrderId(txn.clientUuid));
    await this.d.noteOpen();
    return result;
  }

  private async write(txn: StoredTxn, reply: unknown, log?: readonly CardTxn[]): Promise<ChargeResult> {
    const others = (log ?? (await this.d.store.allCardTxn())).filter((t) => t.clientUuid !== txn.clientUuid);
    const fields = replyFields(reply);
    let status = outcomeStatus(reply);
    let message = fields.message;
    if (status === 'approved') {
      const problem = approvalProblem(fields, txn.amount, others);
      if (problem) [status, message] = ['uncertain', problem];
    }
    const patch = { ...fields, status, message, updatedAt: nowIso() };
    // An operator may have decided the attempt from the review list meanwhile; that verdict stands.
    let applied = await this.d.store.updateCardTxnWhile(txn.id, ['pending'], patch);
    let done: CardTxn = { ...txn, ...patch };
    if (!applied) {
      // In doubt only for want of this answer (this page could not follow the sale to its end):
      // the answer is taken as if it had come in time. Taken already, it changes nothing more.
      const current = await this.d.store.getCardTxnByClientUuid(txn.clientUuid);
      if (current?.id != null && current.status === 'uncertain' && current.lateOutcome === undefined) {
        const answered = { ...current, ...patch };
        if (sameAnswer(current, answered)) [applied, done] = [true, current];
        else if (await this.d.store.updateCardTxnWhile(current.id, ['uncertain'], patch)) [applied, done] = [true, answered];
      }
    }
    if (!applied) {
      const decided = await this.lateAnswer(txn, reply, others);
      this.d.changed();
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
    const current = (await this.d.store.getCardTxnByClientUuid(txn.clientUuid)) ?? txn;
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
    if (await this.d.store.updateCardTxnWhile(current.id, [current.status], patch)) return { ...current, ...patch };
    return (await this.d.store.getCardTxnByClientUuid(txn.clientUuid)) ?? current;
  }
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
