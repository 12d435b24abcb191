import type { CardTxn, CardTxnStatus } from './document-records';
import type { PosStore } from './pos-store';
import type { Money } from './values';

/** Attempts whose outcome nobody knows yet; each blocks its cart until an operator decides. */
export const OPEN_CARD_STATUSES: readonly CardTxnStatus[] = ['pending', 'uncertain'];
/** Attempts the customer paid, by the terminal's answer or by an operator's verdict. */
export const PAID_CARD_STATUSES: readonly CardTxnStatus[] = ['approved', 'resolvedPaid'];

export function isOpenCardTxn(txn: { status: string }): boolean {
  return (OPEN_CARD_STATUSES as readonly string[]).includes(txn.status);
}

/** Paid and not yet taken into a sale, a test or a dismissal. */
export function isPaidUnusedCardTxn(txn: {
  status: string;
  saleClientUuid: string | null;
}): boolean {
  return (PAID_CARD_STATUSES as readonly string[]).includes(txn.status) && !txn.saleClientUuid;
}

/**
 * Taken by a sale (or a test, or a dismissal) on an operator's "paid", and then refused by the
 * terminal: the sale's card row claims money that never came, until the review list closes it.
 */
export function isRefusedAfterUseCardTxn(txn: Pick<CardTxn, 'status' | 'lateOutcome' | 'lateReviewed'>): boolean {
  return txn.status === 'used' && (txn.lateOutcome === 'declined' || txn.lateOutcome === 'notSent') && !txn.lateReviewed;
}

/** The card charges still to settle on this register, by kind; each list newest first. */
export interface CardChargesToSettle {
  open: CardTxn[];
  paidUnused: CardTxn[];
  refusedAfterUse: CardTxn[];
}

/**
 * The card charges that only this register records and no document settles: open attempts, paid
 * ones that no sale took (the customer's refund, or a sale still to record), and ones a sale took
 * that the terminal then refused. A paid charge that a stored sale names belongs to that sale,
 * even where marking it used failed. The review list shows exactly these, and leaving the device
 * or its company waits for them: one rule, whatever the clock says.
 */
export async function cardChargesToSettle(
  store: Pick<PosStore, 'cardTxnByStatus' | 'salesPaidWithCardTxn'>,
): Promise<CardChargesToSettle> {
  const found = await store.cardTxnByStatus([...OPEN_CARD_STATUSES, ...PAID_CARD_STATUSES, 'used']);
  const paid = found.filter(isPaidUnusedCardTxn);
  const taken = new Set<string>();
  for (const sale of await store.salesPaidWithCardTxn(paid.map((txn) => txn.clientUuid))) {
    for (const row of sale.pardakhtList ?? [])
      if (row.cardTxnClientUuid) taken.add(row.cardTxnClientUuid);
  }
  return {
    open: found.filter(isOpenCardTxn),
    paidUnused: paid.filter((txn) => !taken.has(txn.clientUuid)),
    refusedAfterUse: found.filter(isRefusedAfterUseCardTxn),
  };
}

/** How many card charges are still to settle, and their amounts together. */
export interface UnsettledCardCharges {
  count: number;
  total: Money;
}

/** The charges `cardChargesToSettle` gives, counted and added up. */
export async function unsettledCardCharges(
  store: Pick<PosStore, 'cardTxnByStatus' | 'salesPaidWithCardTxn'>,
): Promise<UnsettledCardCharges> {
  const { open, paidUnused, refusedAfterUse } = await cardChargesToSettle(store);
  const due = [...open, ...paidUnused, ...refusedAfterUse];
  const total = due.reduce(
    (sum, txn) => sum + (/^\d+$/.test(txn.amount) ? BigInt(txn.amount) : 0n),
    0n,
  );
  return { count: due.length, total: total.toString() };
}
