// The money rule of card charges: what a charge pays for, and when a cart takes a charge made
// earlier instead of charging the card again. Asking the terminal, storing its answer and
// following the host only keep to this.
import { readQuantity } from '../../sale-core/cart-quantity';
import type { CardTxn, ChargedLine, Money, ServerId } from '../../store';
import { isOpen, isPaidUnused } from './card-providers';

/** A cart line as far as a charge looks at it. */
export type LineQty = Pick<ChargedLine, 'clientUuid' | 'teadad'>;

/** The cart's lines as a charge keeps them when the terminal is asked. */
export function chargedLinesOf(lines: readonly LineQty[]): ChargedLine[] {
  return lines.map(({ clientUuid, teadad }) => ({ clientUuid, teadad }));
}

/**
 * A charge belongs to the lines its cart held when the terminal was asked, each at the quantity
 * it had then. The cart holds them while every one is still in it with at least that quantity:
 * adding a line or raising a quantity keeps them, removing or lowering one gives them up. A charge
 * made before its lines were kept belongs to what the cart held before the change (`before`).
 */
export function holdsChargedLines(txn: Pick<CardTxn, 'cartLines'>, lines: readonly LineQty[], before: readonly LineQty[] = lines): boolean {
  const charged = txn.cartLines ?? before;
  const held = new Map(lines.map((l) => [l.clientUuid, readQuantity(l.teadad) ?? 0n]));
  return charged.every((c) => (held.get(c.clientUuid) ?? -1n) >= (readQuantity(c.teadad) ?? 0n));
}

/** A charge the cart carries: open (nobody knows yet what it came to) or paid and taken by no sale. */
export function isCarried(txn: CardTxn): boolean {
  return isOpen(txn) || isPaidUnused(txn);
}

/**
 * Whether changing the cart's lines from `before` to `after` asks first, as cancelling does: it
 * gives up the lines of a charge the cart carries, or empties a cart that carries one.
 */
export function changeAsks(carried: readonly CardTxn[], before: readonly LineQty[], after: readonly LineQty[]): boolean {
  return carried.some((txn) => after.length === 0 || (holdsChargedLines(txn, before) && !holdsChargedLines(txn, after, before)));
}

/**
 * The charge of the cart a card row takes without charging the card again: paid and taken by no
 * sale, under the cart's order reference, on the row's terminal for the row's amount, given to no
 * other row of the same submission (one charge pays one row), and made for lines the cart still
 * holds. The newest such, in the order of `log` (newest first).
 */
export function chargeToReuse(
  log: readonly CardTxn[],
  orderRef: string,
  row: { posDeviceId: ServerId; amount: Money },
  taken: ReadonlySet<string>,
  lines: readonly LineQty[],
): CardTxn | undefined {
  return log.find(
    (t) =>
      t.orderRef === orderRef &&
      isPaidUnused(t) &&
      t.posDeviceId === row.posDeviceId &&
      t.amount === row.amount &&
      !taken.has(t.clientUuid) &&
      holdsChargedLines(t, lines),
  );
}
