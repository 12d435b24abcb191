export {
  absoluteDigits,
  amountValue,
  atLeastZero,
  readCashReceived,
  readPaymentAmount,
  signOf,
  sumAmounts,
} from './payment-amount';
export { PosDeviceSelectComponent } from './pos-device-select';
