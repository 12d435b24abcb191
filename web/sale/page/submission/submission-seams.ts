import { Injectable, Injector, inject } from '@angular/core';

import { IdleLockHold, ManagerApprovalService, OperatorSessionService } from '../../../access';
import { CardChargeLoop, CardOrderRefs, CardReaderService, type CardCharging } from '../../../payment/card';
import {
  POS_PRINTER,
  ReceiptPromptService,
  exitSlipFromSale,
  saleReceiptView,
  type ExitSlipView,
  type PrintContext,
  type PrintOptions,
  type ReceiptPromptOptions,
  type ReceiptView,
} from '../../../print';
import type { CartCharge, CartSnapshot, Sale, SaleBuilderService, SalePayment } from '../../../sale-core';
import { readHavaleMode, type Karbar, type ServerId } from '../../../store';
import { AuditService, DeviceSessionService } from '../../../sync';
import { CreditCheckService } from '../../customer';
import { TableOrderQueue } from '../tables/table-order-queue';
import { CartTabsService } from '../tabs';

// What the submission runner needs of the app, one narrow seam per concern. The cart and the sale
// builder it takes as they are; each other seam is provided at the root, wired to the app's
// services. A test or a benchmark provides its own in their place.

/** What a submission asks of the sale builder: the checks, the save, and the sales still to write. */
export type SubmissionBuilder = Pick<SaleBuilderService, 'validateCart' | 'settleShiftOf' | 'finalizeSale' | 'editSale' | 'writeTakenAgain'>;

/** Who submits, and what a person must approve before a sale is stored. */
@Injectable({
  providedIn: 'root',
  useFactory: (): SubmissionApprovals => {
    const operators = inject(OperatorSessionService);
    const idle = inject(IdleLockHold);
    const approval = inject(ManagerApprovalService);
    const audit = inject(AuditService);
    const credit = inject(CreditCheckService);
    return {
      operator: () => operators.operator(),
      holdIdleLock: () => idle.hold(),
      forPerson: (waiting) => idle.forPerson(waiting),
      requireApproval: (reason) => approval.requireApproval(reason),
      audit: (action, id, before, after, approverId) =>
        audit.log(action, 'faktor', id, before as Record<string, unknown> | null, after as Record<string, unknown> | null, approverId),
      creditCheck: (cart, amount) => credit.check(cart.customerId, cart.customerClientUuid, amount),
    };
  },
})
export abstract class SubmissionApprovals {
  /** The operator signed in now, or null while none is. */
  abstract operator(): Pick<Karbar, 'id' | 'name' | 'saghfTakhfifDarsad'> | null;
  /** Keeps the idle lock off while the machine works; the call returned lets it come again. */
  abstract holdIdleLock(): () => void;
  /** A wait for a person: the idle lock may come meanwhile. */
  abstract forPerson<T>(waiting: Promise<T>): Promise<T>;
  abstract requireApproval(reason: string): Promise<Pick<Karbar, 'id'> | null>;
  abstract audit(action: string, entityClientUuid: string | null, before: object | null, after: object | null, approverId: ServerId | null): Promise<unknown>;
  abstract creditCheck(cart: CartSnapshot, amount: string): Promise<{ warning: string | null; exceeds: boolean }>;
}

/** A cart's card charges: charging its card rows, and its card reference once it lets them go. */
@Injectable({
  providedIn: 'root',
  useFactory: (): SubmissionCards => {
    const loop = inject(CardChargeLoop);
    const reader = inject(CardReaderService);
    const refs = inject(CardOrderRefs);
    const tabs = inject(CartTabsService);
    return {
      chargeCardReaders: (payments, cartKey, lines, own) => loop.chargeCardReaders(payments, cartKey, lines, own),
      cardsChanged: () => void reader.refreshOpen().catch((e) => console.error('[card] reading the open card charges failed', e)),
      letCartGo: (cartKey, emptyTab) => (emptyTab ? tabs.clearActive(cartKey) : refs.drop(cartKey)),
    };
  },
})
export abstract class SubmissionCards {
  /** Charges the card rows for the cart keyed `cartKey`, whose lines they pay for; `own` are the charges it carries. */
  abstract chargeCardReaders(payments: readonly SalePayment[], cartKey: string, lines: CartSnapshot['lines'], own: readonly CartCharge[]): Promise<CardCharging>;
  /** The card attempts changed in the store (a sale took some): the open list is read again. */
  abstract cardsChanged(): void;
  /**
   * The cart keyed `cartKey` let its card charges go: its card order reference goes, and with
   * `emptyTab` the active tab takes the (just emptied) cart and loses its edit mark, in one write.
   */
  abstract letCartGo(cartKey: string, emptyTab: boolean): Promise<void>;
}

/** The places a cart is kept in: the sale screen's tabs and the tables' orders. */
@Injectable({
  providedIn: 'root',
  useFactory: (): SubmissionPlaces => {
    const tabs = inject(CartTabsService);
    const tables = inject(TableOrderQueue);
    return {
      activeTabId: () => tabs.activeTabId(),
      tabEmptied: (tabId) => void tabs.emptied(tabId),
      removeTableOrder: (mizName) => tables.remove(mizName),
      keepCart: (mizName) => (mizName ? tables.idle(mizName) : tabs.flushActive()),
    };
  },
})
export abstract class SubmissionPlaces {
  /** The cart tab on the sale screen now, or null before the tabs are read. */
  abstract activeTabId(): string | null;
  /** A stored sale emptied the tab's stored copy: the tab in memory follows (see `CartTabsService.emptied`). */
  abstract tabEmptied(tabId: string): void;
  /** Deletes a table's order once its queued saves are in. */
  abstract removeTableOrder(mizName: string): Promise<void>;
  /**
   * Resolves once the cart on the page is in the store as it is now: the table's order (`mizName`)
   * with its queued saves in, or else the active tab written at once, not after its quiet time.
   */
  abstract keepCart(mizName: string | null): Promise<void>;
}

/** The stored sale's receipt and exit slip: made, printed, or offered to the cashier. */
@Injectable({
  providedIn: 'root',
  useFactory: (): SubmissionReceipts => {
    const session = inject(DeviceSessionService);
    const operators = inject(OperatorSessionService);
    const prompt = inject(ReceiptPromptService);
    // The app provides the printer; it is looked up when a print starts.
    const injector = inject(Injector);
    const printer = () => injector.get(POS_PRINTER);
    return {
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
    };
  },
})
export abstract class SubmissionReceipts {
  /** Opens the receipt question for the sale. */
  abstract ask(receipt: ReceiptView, slip: ExitSlipView | null, options?: ReceiptPromptOptions): void;
  abstract printReceipt(view: ReceiptView, options?: PrintOptions): Promise<void>;
  abstract printExitSlip(view: ExitSlipView): Promise<void>;
  abstract receiptOf(sale: Sale, context: PrintContext): { receipt: ReceiptView; slip: ExitSlipView | null };
  /** The receipt context without the catalogue's names. */
  abstract printContext(customerLabel: string): Omit<PrintContext, 'kalaNameOf'>;
}

/** The timer that takes a sale's success notice down. */
@Injectable({
  providedIn: 'root',
  useFactory: (): NoticeTimer => ({
    set: (run, ms) => setTimeout(run, ms),
    clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  }),
})
export abstract class NoticeTimer {
  abstract set(run: () => void, ms: number): unknown;
  abstract clear(handle: unknown): void;
}
