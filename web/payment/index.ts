export { PaymentPanelComponent } from './panel/payment-panel.component';
export { PAYMENT_SHORTCUT_KEYS, type PaymentShortcutKeys } from './panel/cash-received-key';
export { PAYMENT_METHODS, type PaymentMethod } from './panel/payment-methods';
export { PaymentDialogComponent } from './dialog/payment-dialog.component';
export type { DialogNoe, DialogPayment } from './dialog/payment-dialog.model';
