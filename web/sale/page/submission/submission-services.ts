import { Injector, inject } from '@angular/core';

import { IdleLockHold, ManagerApprovalService, OperatorSessionService } from '../../../access';
import { CardChargeLoop, CardOrderRefs, CardReaderService } from '../../../payment/card';
import { POS_PRINTER, ReceiptPromptService, exitSlipFromSale, saleReceiptView } from '../../../print';
import { CartService, SaleBuilderService } from '../../../sale-core';
import { readHavaleMode } from '../../../store';
import { AuditService, DeviceSessionService } from '../../../sync';
import { CreditCheckService } from '../../customer';
import { TableOrderQueue } from '../tables/table-order-queue';
import { CartTabsService } from '../tabs';
import type { SubmissionServices } from './sale-submission.service';

/** The submission's services, wired to the app's. Call in a root injection context. */
export function injectSubmissionServices(): SubmissionServices {
  const session = inject(DeviceSessionService);
  const operators = inject(OperatorSessionService);
  const prompt = inject(ReceiptPromptService);
  // The app provides the printer; it is looked up when a print starts.
  const injector = inject(Injector);
  const printer = () => injector.get(POS_PRINTER);
  const builder = inject(SaleBuilderService);
  const approval = inject(ManagerApprovalService);
  const audit = inject(AuditService);
  const credit = inject(CreditCheckService);
  const idle = inject(IdleLockHold);
  const cards = inject(CardChargeLoop);
  const cardReader = inject(CardReaderService);
  const refs = inject(CardOrderRefs);
  const tabs = inject(CartTabsService);
  const tables = inject(TableOrderQueue);
  return {
    cart: inject(CartService),
    operator: () => operators.operator(),
    holdIdleLock: () => idle.hold(),
    forPerson: (waiting) => idle.forPerson(waiting),
    requireApproval: (reason) => approval.requireApproval(reason),
    audit: (action, id, before, after, approverId) =>
      audit.log(action, 'faktor', id, before as Record<string, unknown> | null, after as Record<string, unknown> | null, approverId),
    creditCheck: (cart, amount) => credit.check(cart.customerId, cart.customerClientUuid, amount),
    validateCart: (cart, payments) => void builder.validateCart(cart, payments, 'ghatei'),
    settleShiftOf: (sale) => builder.settleShiftOf(sale),
    finalizeSale: (cart, payments, options) => builder.finalizeSale(cart, payments, options),
    editSale: (sale, cart, payments, vaziat, sold) => builder.editSale(sale, cart, payments, vaziat, sold),
    writeTakenAgain: () => builder.writeTakenAgain(),
    chargeCardReaders: (payments, cartKey, lines, own) => cards.chargeCardReaders(payments, cartKey, lines, own),
    cardsChanged: () => void cardReader.refreshOpen().catch((e) => console.error('[card] reading the open card charges failed', e)),
    letCartGo: (cartKey, emptyTab) => (emptyTab ? tabs.clearActive(cartKey) : refs.drop(cartKey)),
    activeTabId: () => tabs.activeTabId(),
    tabEmptied: (tabId) => void tabs.emptied(tabId),
    removeTableOrder: (mizName) => tables.remove(mizName),
    ask: (receipt, slip, options) => prompt.ask(receipt, slip, options),
    printReceipt: (view, options) => printer().printReceipt(view, options),
    printExitSlip: (view) => printer().printExitSlip(view),
    receiptOf: (sale, ctx) => {
      const mode = sale.havaleMode ?? readHavaleMode(session.dastgah());
      const slip = mode === 'harForosh' && sale.shomareGhabzDastgah ? exitSlipFromSale(sale, ctx) : null;
      return { receipt: saleReceiptView(sale, ctx), slip };
    },
    printContext: (customerLabel) => ({
      companyName: session.company()?.name ?? '',
      dastgahName: session.dastgah()?.name ?? '',
      karbarName: operators.operator()?.name ?? '',
      customerLabel,
      anbarName: session.dastgah()?.anbarName ?? null,
    }),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}
