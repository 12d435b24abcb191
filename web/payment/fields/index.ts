export {
  absoluteDigits,
  amountDigits,
  amountValue,
  atLeastZero,
  cashDigits,
  signOf,
  sumAmounts,
} from './payment-amount';
export { selectAmount, showAmount } from './amount-field';
export { PosDeviceSelectComponent } from './pos-device-select';
