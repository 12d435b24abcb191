// Digit, amount and money-field helpers that every area uses. This folder imports nothing of the
// register's own, so any area may import it without forming a circle.
export { QTY_SCALE, parseMoney, parseQty, type AmountText } from './amount-parse';
export { formatMoneyInput, formatRial, normalizeDigits, toFa } from './amount-text';
export { MoneyInputDirective } from './money-input.directive';
export { SelectOnFocusDirective } from './select-on-focus.directive';
export { attachSelectOnFocus } from './select-on-focus';
export { readTypedQuantity } from './typed-quantity';
export { attachMoneyInput, reformatMoneyText, separatorDeleteRange } from './money-input-caret';
export {
  MAX_COUNT_DIGITS,
  MAX_MONEY_DIGITS,
  figureRefusal,
  listPriceText,
  plainFigure,
  rangeRefusal,
  UNREADABLE_PRICE,
  readTypedCount,
  readTypedDigits,
  readTypedInRange,
  readTypedMoney,
  readWholeFigure,
  type FigureProblem,
  type FigureReading,
  type RangeProblem,
} from './typed-figure';
export { figureCss, figureWidth, widestFigure, type FigureWeight, type FigureWidth } from './figure-width';
