import type { CartSnapshot, Dastgah, SaleLine, SalePayment, SaleVaziat } from '../store';
import { normalizeDigits } from './text/amount-text';
import { Totals, computeTotalsWithRounding, toTotalsLines } from './totals';

export const INVALID_CART = 'INVALID_CART';
export const INVALID_PAYMENT = 'INVALID_PAYMENT';

export interface ValidatedCart {
  totals: Totals;
  lines: SaleLine[];
}

const QUANTITY = /^\d+(\.\d{1,3})?$/;
const DIGITS = /^\d+$/;

function isDigits(text: unknown): text is string {
  return typeof text === 'string' && DIGITS.test(text);
}

function present(value: unknown): boolean {
  return value !== null && value !== undefined && String(value) !== '';
}

/** Quantities up to three decimals compared with 0 without floating point. */
function positiveQuantity(text: unknown): boolean {
  return typeof text === 'string' && QUANTITY.test(text) && /[1-9]/.test(text);
}

function linesValid(cart: CartSnapshot): boolean {
  const lines = cart.lines ?? [];
  return (
    lines.length > 0 &&
    lines.every(
      (line) =>
        positiveQuantity(line.teadad) && isDigits(line.mablaghVahed) && BigInt(line.mablaghVahed) > 0n && isDigits(line.takhfif),
    )
  );
}

function paymentsValid(cart: CartSnapshot, payments: readonly SalePayment[], mablaghKol: string): boolean {
  let sum = 0n;
  for (const payment of payments) {
    if (!isDigits(payment.mablagh)) return false;
    if (payment.noe === 'pos' && !present(payment.posDeviceId) && !present(payment.raveshPardakhtId)) return false;
    if (payment.noe === 'enteghal' && !present(payment.raveshPardakhtId)) return false;
    if (payment.noe === 'nasie' && !present(cart.customerId) && !present(cart.customerClientUuid)) return false;
    sum += BigInt(payment.mablagh);
  }
  return sum === BigInt(mablaghKol);
}

/**
 * Checks a cart and its payments against freshly computed totals; gives the totals and the
 * sale's lines, or fails with "INVALID_CART" or "INVALID_PAYMENT".
 */
export function validateSaleCart(
  cart: CartSnapshot,
  payments: readonly SalePayment[],
  vaziat: SaleVaziat,
  device: Pick<Dastgah, 'baMaliat' | 'gerdKardan'> | null | undefined,
): ValidatedCart {
  if (!linesValid(cart)) throw new Error(INVALID_CART);
  // The header discount as typed may carry Persian digits and blanks; anything but whole digits
  // (a sign, a fraction) would be read differently by the totals and the stored sale.
  const takhfifKol = normalizeDigits(cart.takhfif ?? '').trim() || '0';
  if (!isDigits(takhfifKol)) throw new Error(INVALID_CART);
  let totals: Totals;
  try {
    totals = computeTotalsWithRounding(
      { lines: toTotalsLines(cart.lines), takhfifKol, baMaliat: device?.baMaliat === true },
      device?.gerdKardan || '0',
    );
  } catch {
    // A tax percent that is not a number.
    throw new Error(INVALID_CART);
  }
  if (!totals.headerTakhfifValid) throw new Error(INVALID_CART);
  if (vaziat === 'movaghat' ? payments.length > 0 : !paymentsValid(cart, payments, totals.mablaghKol)) {
    throw new Error(INVALID_PAYMENT);
  }
  const lines = cart.lines.map(({ clientUuid, kalaId, teadad, mablaghVahed, takhfif, darsadeMaliat, aslClientUuid }) => ({
    clientUuid,
    kalaId,
    teadad,
    mablaghVahed,
    takhfif,
    darsadeMaliat,
    aslClientUuid: aslClientUuid ?? null,
  }));
  return { totals, lines };
}
