import { signal } from '@angular/core';

import type { SalePageContext, SaleSubmission } from '../context';
import { NOT_YET } from './not-yet';

/** Stands for the sale submission until it exists: nothing is saved, and each control says so. */
export function injectSaleSubmission(page: SalePageContext): SaleSubmission {
  const notYet = () => page.pageError.set(NOT_YET);
  const off = signal(false).asReadonly();
  return {
    submitting: off,
    editing: off,
    editClientUuid: signal<string | null>(null).asReadonly(),
    returnMode: off,
    payOpen: off,
    showPayment: off,
    canSubmitNew: () => page.cart.lineCount() > 0,
    canSaveMovaghat: () => true,
    submitNew: notYet,
    saveMovaghat: notYet,
    cancelSale: notYet,
    printLastReceipt: notYet,
    printReceipt: notYet,
    openPay: notYet,
    closePay: () => undefined,
    openPayment: notYet,
    closePayment: () => undefined,
    onPaymentConfirmed: notYet,
  };
}
