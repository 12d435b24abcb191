// What a card charge pays for: the lines its cart held when the terminal was asked, exactly as
// they were then. The cart's gate, the charge loop, the card reader and the review list all keep
// to this one rule, and a cart that ends hands its charges on by it.
import {
  isOpenCardTxn,
  isPaidUnusedCardTxn,
  type CardTxn,
  type CartCharge,
  type ChargeFate,
  type ChargedLine,
  type Money,
  type ServerId,
} from '../store';

export type { ChargeFate };
import { parseMoney } from '../text/amount-parse';
import { readQuantity } from './cart-quantity';

/** A cart line as far as a charge looks at it; a line kept without its price or discount leaves them out. */
export type LineFigures = ChargedLine;

/** The cart's lines as a charge keeps them when the terminal is asked. */
export function chargedLinesOf(lines: readonly LineFigures[]): ChargedLine[] {
  return lines.map(({ clientUuid, teadad, mablaghVahed, takhfif }) => ({
    clientUuid,
    teadad,
    ...(mablaghVahed === undefined ? {} : { mablaghVahed }),
    ...(takhfif === undefined ? {} : { takhfif }),
  }));
}

function moneyValue(text: Money | undefined): bigint | null {
  try {
    return parseMoney(text);
  } catch {
    return null;
  }
}

/** A figure the charge did not keep (an attempt of an earlier release) is not compared. */
function sameMoney(kept: Money | undefined, now: Money | undefined): boolean {
  return kept === undefined || moneyValue(kept) === moneyValue(now);
}

function sameLine(charged: ChargedLine, line: LineFigures): boolean {
  return (
    readQuantity(charged.teadad) === readQuantity(line.teadad) &&
    sameMoney(charged.mablaghVahed, line.mablaghVahed) &&
    sameMoney(charged.takhfif, line.takhfif)
  );
}

/**
 * Whether the lines hold every line a charge was made for, each exactly as it was then (its
 * quantity, price and discount; other lines may have come since). A charge whose lines were not
 * kept (null) is held by no lines: it never pays for a cart unasked.
 */
export function holdsChargedLines(charged: readonly ChargedLine[] | null | undefined, lines: readonly LineFigures[]): boolean {
  if (!charged) return false;
  const byId = new Map(lines.map((l) => [l.clientUuid, l]));
  return charged.every((c) => {
    const line = byId.get(c.clientUuid);
    return line !== undefined && sameLine(c, line);
  });
}

/** The attempt as the cart that carries it keeps it. */
export function chargeOf(txn: Pick<CardTxn, 'clientUuid' | 'amount' | 'cartLines'>): CartCharge {
  return { clientUuid: txn.clientUuid, amount: txn.amount, lines: txn.cartLines ? chargedLinesOf(txn.cartLines) : null };
}

/** A charge a cart carries: open (nobody knows yet what it came to) or paid and taken by no sale. */
export function isCarried(txn: CardTxn): boolean {
  return isOpenCardTxn(txn) || isPaidUnusedCardTxn(txn);
}

/** The lines the charges were made for: no scan or pick merges into them, no change touches them unasked. */
export function chargedLineIds(charges: readonly CartCharge[]): ReadonlySet<string> {
  return new Set(charges.flatMap((c) => (c.lines ?? []).map((l) => l.clientUuid)));
}

/**
 * The charges a cart gives up when its lines go from `before` to `after`: each that `before` held
 * and `after` no longer holds (a charged line raised, lowered, repriced, discounted or removed),
 * and every one when the cart is left without lines. Empty: the change goes ahead unasked.
 */
export function givenUp(charges: readonly CartCharge[], before: readonly LineFigures[], after: readonly LineFigures[]): CartCharge[] {
  if (charges.length === 0) return [];
  if (after.length === 0) return [...charges];
  return charges.filter((c) => holdsChargedLines(c.lines, before) && !holdsChargedLines(c.lines, after));
}

/**
 * Whose attempts a cart may take: those made under its card order reference since it last let a
 * charge go, and those it carries.
 */
export interface ChargeOwner {
  orderRef: string | null;
  ids: ReadonlySet<string>;
}

export function ownedBy(owner: ChargeOwner, txn: Pick<CardTxn, 'orderRef' | 'clientUuid'>): boolean {
  return (owner.orderRef !== null && txn.orderRef === owner.orderRef) || owner.ids.has(txn.clientUuid);
}

/**
 * The charge a card row takes without charging the card again: the cart's own, paid and taken by
 * no sale, on the row's terminal for the row's amount, given to no other row of the same
 * submission (one charge pays one row), and made for lines the cart holds exactly as they were.
 * The newest such, in the order of `log` (newest first).
 */
export function chargeToReuse(
  log: readonly CardTxn[],
  owner: ChargeOwner,
  row: { posDeviceId: ServerId; amount: Money },
  taken: ReadonlySet<string>,
  lines: readonly LineFigures[],
): CardTxn | undefined {
  return log.find(
    (t) =>
      ownedBy(owner, t) &&
      isPaidUnusedCardTxn(t) &&
      t.posDeviceId === row.posDeviceId &&
      t.amount === row.amount &&
      !taken.has(t.clientUuid) &&
      holdsChargedLines(t.cartLines, lines),
  );
}

/**
 * The charges a cart carries once the card log was read (`carried`: the attempts of the cart still
 * open, or paid and taken by no sale). Of those it carried when the read began (`known`), the ones
 * the log still carries; those it took since; and each attempt under its order reference it does
 * not list (made and ended while the cart could not take it, or kept before carts kept their
 * charges), when the cart holds its lines exactly, or, for one that kept no lines, while the cart
 * has lines. A charge the cashier let go (`letGo`) is never taken back.
 */
export function chargesAfterRead(
  current: readonly CartCharge[],
  known: ReadonlySet<string>,
  carried: readonly CardTxn[],
  orderRef: string | null,
  lines: readonly LineFigures[],
  letGo: ReadonlySet<string> = new Set(),
): CartCharge[] {
  const still = new Set(carried.map((t) => t.clientUuid));
  const kept = current.filter((c) => !known.has(c.clientUuid) || still.has(c.clientUuid));
  const listed = new Set(kept.map((c) => c.clientUuid));
  const found = carried.filter(
    (t) =>
      orderRef !== null &&
      t.orderRef === orderRef &&
      !listed.has(t.clientUuid) &&
      !known.has(t.clientUuid) &&
      !letGo.has(t.clientUuid) &&
      (t.cartLines ? holdsChargedLines(t.cartLines, lines) : lines.length > 0),
  );
  return [...kept, ...found.map(chargeOf)];
}

/** How a cart ends. */
export type CartEnding =
  | 'sold'
  | 'savedProvisional'
  | 'held'
  | 'cancelled'
  | 'emptied'
  | 'editLeft'
  | 'editSwitched'
  | 'returnLeft'
  | 'tabClosed'
  | 'heldRemoved';

/**
 * Where the charges of a cart that ends go (see `ChargeFate`): every way a cart ends asks here.
 */
export function chargeFate(ending: CartEnding): ChargeFate {
  switch (ending) {
    case 'sold':
      return 'sale';
    case 'savedProvisional':
      return 'provisional';
    case 'held':
      return 'held';
    default:
      return 'letGo';
  }
}

/**
 * The charges a cart that ends lets go to the review list; the cashier is asked first, as
 * cancelling asks, when there are any. None when a sale, a provisional sale or a held cart takes
 * them; every one when the cart is cancelled, emptied or closed. The copy of a provisional sale
 * being edited, left or replaced by another, lets go only those the provisional sale does not keep
 * (`edited`): the sale stays as it was stored, with its own.
 */
export function chargesLetGo(ending: CartEnding, charges: readonly CartCharge[], edited: ReadonlySet<string> = new Set()): CartCharge[] {
  if (chargeFate(ending) !== 'letGo') return [];
  if (ending === 'editLeft' || ending === 'editSwitched') return charges.filter((c) => !edited.has(c.clientUuid));
  return [...charges];
}
