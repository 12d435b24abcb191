// The party picker, for every page that names a party. It imports none of those pages.
export { CustomerPickerDialogComponent } from './customer-picker-dialog';
export {
  shownPartyLabel,
  MOBILE_LENGTH_ERROR,
  type CustomerPick,
  type NewCustomerRequest,
} from './customer-choice';
