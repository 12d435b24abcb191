import { computeTotals } from './totals';
import { runTotalsSelfCheck } from './totals-self-check';

export type { AmountText } from './amount-parse';
export { parseMoney, parseQty } from './amount-parse';
export type { LineTotals, Totals, TotalsInput, TotalsLine } from './totals';
export { computeTotalsWithRounding, maxDiscountPercent, toTotalsLines } from './totals';
export { formatMoneyInput, formatRial, normalizeDigits, toFa } from './amount-text';
export { MoneyInputDirective } from './money-input.directive';
export { attachMoneyInput, reformatMoneyText, separatorDeleteRange } from './money-input-caret';

export type { CartLine, CartSnapshot } from '../store';
export { CartService, GENERIC_CUSTOMER_LABEL, type CartLineDraft } from './cart.service';
export { quantityText, readQuantity } from './cart-quantity';

if (typeof document !== 'undefined') runTotalsSelfCheck(computeTotals);
