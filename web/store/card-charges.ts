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

/** How many card charges are still to settle, and their amounts together. */
export interface UnsettledCardCharges {
  count: number;
  total: Money;
}

/**
 * The card charges that only this register records and no document carries yet: open attempts,
 * and paid ones that no sale took (the customer's refund, or a sale still to record). A paid
 * charge that a stored sale names belongs to that sale, even where marking it used failed.
 */
export async function unsettledCardCharges(
  store: Pick<PosStore, 'cardTxnByStatus' | 'salesPaidWithCardTxn'>,
): Promise<UnsettledCardCharges> {
  const found = await store.cardTxnByStatus([...OPEN_CARD_STATUSES, ...PAID_CARD_STATUSES]);
  const paid = found.filter(isPaidUnusedCardTxn);
  const taken = new Set<string>();
  for (const sale of await store.salesPaidWithCardTxn(paid.map((txn) => txn.clientUuid))) {
    for (const row of sale.pardakhtList ?? [])
      if (row.cardTxnClientUuid) taken.add(row.cardTxnClientUuid);
  }
  const due: CardTxn[] = found.filter(
    (txn) => isOpenCardTxn(txn) || (isPaidUnusedCardTxn(txn) && !taken.has(txn.clientUuid)),
  );
  const total = due.reduce(
    (sum, txn) => sum + (/^\d+$/.test(txn.amount) ? BigInt(txn.amount) : 0n),
    0n,
  );
  return { count: due.length, total: total.toString() };
}
