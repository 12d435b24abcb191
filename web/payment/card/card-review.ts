// The card log as the review list and the sale screen read it: the charges a cart carries, the
// paid ones no sale took, and what leaving the device waits for.
import { cardChargesToSettle, nowIso, type CardChargesToSettle, type CardTxn, type Money, type PosStore } from '../../store';
import { isPaidUnused, OPEN_STATUSES, PAID_STATUSES } from './card-providers';
import type { CardAnswers } from './card-answers';
import { isCarried, ownedBy, type ChargeOwner } from '../../sale-core/charge-rule';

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

type ReviewStore = Pick<
  PosStore,
  'cardTxnByStatus' | 'salesPaidWithCardTxn' | 'updateCardTxn' | 'updateCardTxnWhile' | 'getCardTxnByClientUuid' | 'recentCardTxn'
>;

/** The log's queries for the review list and the sale screen, and the review list's own closings. */
export class CardReview {
  constructor(
    private readonly store: ReviewStore,
    private readonly answers: Pick<CardAnswers, 'heldApproval'>,
  ) {}

  /** A cart's attempts (see `ChargeOwner`) still in doubt, or paid and taken by no sale; newest first. */
  async unsettled(owner: ChargeOwner): Promise<CardTxn[]> {
    if (owner.orderRef === null && owner.ids.size === 0) return [];
    const txns = await this.store.cardTxnByStatus([...OPEN_STATUSES, ...PAID_STATUSES]);
    return txns.filter((t) => ownedBy(owner, t) && isCarried(t));
  }

  /**
   * The charges a cart carries (see `isCarried`), newest first, each with whether the customer
   * paid it: by the store, or by an approval this page holds and could not write down yet, which
   * is paid whatever the attempt still says.
   */
  async carried(owner: ChargeOwner): Promise<CarriedCharge[]> {
    const txns = await this.unsettled(owner);
    return txns.map((txn) => {
      const held = this.answers.heldApproval(txn.clientUuid);
      return { txn, paid: isPaidUnused(txn) || held !== undefined, reference: held?.referenceNumber ?? txn.referenceNumber };
    });
  }

  /** A cart's charges still in doubt or paid and taken by no sale: their total, and whether one is in doubt; null when none. */
  async unsettledTotal(owner: ChargeOwner): Promise<{ amount: Money; open: boolean } | null> {
    return carriedTotal(await this.carried(owner));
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

  /** Whether the attempt is still paid and taken by no sale, as stored now. */
  async stillPaidUnused(clientUuid: string): Promise<boolean> {
    const txn = await this.store.getCardTxnByClientUuid(clientUuid);
    return !!txn && isPaidUnused(txn);
  }

  /** The newest attempts, highest id first. */
  recent(n = 50): Promise<CardTxn[]> {
    return this.store.recentCardTxn(n);
  }
}
