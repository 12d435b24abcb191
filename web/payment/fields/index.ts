export {
  absoluteDigits,
  amountValue,
  atLeastZero,
  readCashReceived,
  readPaymentAmount,
  signOf,
  sumAmounts,
} from './payment-amount';
export { showAmount } from './amount-field';
export { PosDeviceSelectComponent } from './pos-device-select';
