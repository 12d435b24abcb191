import { computeTotals } from './totals';
import { runTotalsSelfCheck } from './totals-self-check';

export {
  attachMoneyInput,
  formatMoneyInput,
  formatRial,
  MoneyInputDirective,
  normalizeDigits,
  parseMoney,
  parseQty,
  reformatMoneyText,
  separatorDeleteRange,
  toFa,
  type AmountText,
} from '../text';
export type { LineTotals, Totals, TotalsInput, TotalsLine } from './totals';
export { computeTotalsWithRounding, maxDiscountPercent, toTotalsLines } from './totals';

export type { CartLine, CartSnapshot } from '../store';
export { CartService, GENERIC_CUSTOMER_LABEL, type CartLineDraft, type LineEdit } from './cart.service';
export { quantityText, readQuantity } from './cart-quantity';
export { itemRefusal, listPrice, refusalText, typedLineMoney, type TypedLineMoney } from './line-figures';
export {
  DELETE_ONLY_MOVAGHAT,
  EDIT_NOT_FINAL,
  EDIT_NO_VOID,
  EDIT_ONLY_SALES,
  NO_OPERATOR_MESSAGE,
  SETTLE_NEEDS_OPEN_SHIFT,
  SaleBuilderService,
  netErrorText,
  type FinalizeOptions,
} from './sale-builder.service';
export { returnShares, type ReturnLineShare, type ReturnShares, type ReturnedSale } from './return-totals';
export { FALLBACK_DEVICE_CODE, SaleNumberingService, formatShomareDastgah } from './sale-numbering.service';
export { INVALID_CART, INVALID_PAYMENT, validateSaleCart, type ValidatedCart } from './sale-validation';
export type { Sale, SaleLine, SalePayment, SaleNoe, SaleVaziat, PaymentNoe } from '../store';

if (typeof document !== 'undefined') runTotalsSelfCheck(computeTotals);
