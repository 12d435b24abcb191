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

export type { CartCharge, CartLine, CartSnapshot } from '../store';
export {
  CHARGED_LINE_UNASKED,
  CartService,
  GENERIC_CUSTOMER_LABEL,
  type CartLineDraft,
  type LineChange,
  type LineEdit,
} from './cart.service';
export {
  chargeFate,
  chargeOf,
  chargesAfterRead,
  chargeToReuse,
  chargedLineIds,
  chargedLinesOf,
  chargesLetGo,
  givenUp,
  holdsChargedLines,
  isCarried,
  ownedBy,
  type CartEnding,
  type ChargeFate,
  type ChargeOwner,
  type LineFigures,
} from './charge-rule';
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
  TAKEN_NOT_WRITTEN,
  TakenNotWrittenError,
  netErrorText,
  type FinalizeOptions,
} from './sale-builder.service';
export { returnShares, type ReturnLineShare, type ReturnShares, type ReturnedSale } from './return-totals';
export { FALLBACK_DEVICE_CODE, SaleNumberingService, formatShomareDastgah } from './sale-numbering.service';
export { INVALID_CART, INVALID_PAYMENT, validateSaleCart, type ValidatedCart } from './sale-validation';
export type { Sale, SaleLine, SalePayment, SaleNoe, SaleVaziat, PaymentNoe } from '../store';

if (typeof document !== 'undefined') runTotalsSelfCheck(computeTotals);
