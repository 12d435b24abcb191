import { DestroyRef, Injector, effect, inject, untracked, type Signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { ActivatedRoute, Router } from '@angular/router';
import { map } from 'rxjs';

import { ManagerApprovalService, OperatorSessionService } from '../../../access';
import { CardReaderService } from '../../../payment/card';
import { POS_PRINTER, ReceiptPromptService, exitSlipFromSale, saleReceiptView, type PrintContext } from '../../../print';
import { SaleBuilderService, type Sale } from '../../../sale-core';
import { POS_STORE, readHavaleMode, type ServerId } from '../../../store';
import { AuditService, DeviceSessionService } from '../../../sync';
import { ShiftService } from '../../../shift';
import { CreditCheckService, SaleCustomerModel } from '../../customer';
import { HeldOrdersService } from '../../held-orders.service';
import { OverlayBackStack } from '../../phone';
import type { SalePageContext } from '../context';
import { CartTabsService } from '../tabs';
import { SaleEditModel } from './edit-mode';
import { EDIT_NOT_FOUND, EDIT_RESUME_FAILED } from './texts';
import { SaleSubmissionModel } from './sale-submission';

/** The page's submission, wired to the real services. Call in the page's injection context. */
export function injectSaleSubmission(page: SalePageContext): SaleSubmissionModel {
  const session = inject(DeviceSessionService);
  const operators = inject(OperatorSessionService);
  const prompt = inject(ReceiptPromptService);
  // The app provides the printer; it is looked up when a print starts, not when the page opens.
  const injector = inject(Injector);
  const printer = () => injector.get(POS_PRINTER);
  const builder = inject(SaleBuilderService);
  const approval = inject(ManagerApprovalService);
  const audit = inject(AuditService);
  const credit = inject(CreditCheckService);
  const customer = inject(SaleCustomerModel);
  const shift = inject(ShiftService);
  const cardReader = inject(CardReaderService);
  const router = inject(Router);
  const store = inject(POS_STORE);
  const held = inject(HeldOrdersService);
  const backStack = inject(OverlayBackStack);
  const route = inject(ActivatedRoute);
  const returnMode: Signal<boolean> = toSignal(
    route.queryParamMap.pipe(map((q) => q.get('returnNoInvoice') === '1')),
    { initialValue: false },
  );
  const tabs = inject(CartTabsService);
  let routeEdit: string | null = null;
  let routeMiz: string | null = null;

  const edit = new SaleEditModel({
    cart: page.cart,
    pageError: page.pageError,
    readSale: (id) => store.getSale(id),
    readSales: () => store.allSales(),
    readKala: () => store.allKala(),
    readCustomers: () => store.allCustomer(),
    hold: (cart, label) => held.hold(cart, label),
    tableMode: () => page.tables.tableMode(),
    resetPanel: () => page.paymentPanel()?.reset(),
    focusBarcode: () => page.focusBarcode(),
    openNote: () => page.showNote.set(true),
    markActiveTab: (saleId) => page.tables.setEditingForActive(saleId),
    routeHasEdit: () => routeEdit !== null,
    navigate: (url, options) => router.navigateByUrl(url, options),
  });

  const printContext = (customerLabel: string): PrintContext => {
    const byId = new Map(page.kalaList().map((k) => [String(k.id), k]));
    return {
      companyName: session.company()?.name ?? '',
      dastgahName: session.dastgah()?.name ?? '',
      karbarName: operators.operator()?.name ?? '',
      customerLabel,
      anbarName: session.dastgah()?.anbarName ?? null,
      kalaNameOf: (kalaId: ServerId) => {
        const kala = byId.get(String(kalaId));
        return kala ? { name: kala.name, vahedName: kala.vahedName ?? '' } : { name: String(kalaId), vahedName: '' };
      },
    };
  };
  const slipOf = (sale: Sale, ctx: PrintContext) => {
    const mode = sale.havaleMode ?? readHavaleMode(session.dastgah());
    return mode === 'harForosh' && sale.shomareGhabzDastgah ? exitSlipFromSale(sale, ctx) : null;
  };

  const submission = new SaleSubmissionModel(
    {
      cart: page.cart,
      pageError: page.pageError,
      panel: () => page.paymentPanel(),
      loading: () => page.loading(),
      focusBarcode: () => page.focusBarcode(),
      tableMode: () => page.tables.tableMode(),
      returnMode,
      leaveReturnMode: () => void router.navigateByUrl('/sale', { replaceUrl: true }),
      deactivated: () => session.deactivated(),
      hasOpenShift: () => shift.hasOpenShift(),
      marketerBlocked: () => customer.bazaryabGenericBlocked(),
      operator: () => operators.operator(),
      promptOpen: () => prompt.receipt() !== null,
      promptBusy: () => prompt.busy(),
      ask: (receipt, slip, options) => prompt.ask(receipt, slip, options),
      printReceipt: (view) => printer().printReceipt(view),
      printExitSlip: (view) => printer().printExitSlip(view),
      receiptOf: (sale, customerLabel) => {
        const ctx = printContext(customerLabel);
        return { receipt: saleReceiptView(sale, ctx), slip: slipOf(sale, ctx) };
      },
      validateCart: (cart, payments) => void builder.validateCart(cart, payments, 'ghatei'),
      finalizeSale: (cart, payments, options) => builder.finalizeSale(cart, payments, options),
      editSale: (sale, cart, payments, vaziat) => builder.editSale(sale, cart, payments, vaziat),
      requireApproval: (reason) => approval.requireApproval(reason),
      audit: (action, id, before, after, approverId) =>
        audit.log(action, 'faktor', id, before as Record<string, unknown> | null, after as Record<string, unknown> | null, approverId),
      creditCheck: (amount) => credit.check(page.cart.customerId(), page.cart.customerClientUuid(), amount),
      chargeCardReaders: (payments) => page.cardLoop.chargeCardReaders(payments),
      markUsed: (ids, saleClientUuid) => cardReader.markUsed(ids, saleClientUuid),
      dropCardOrderRef: () => page.cardLoop.dropCardOrderRef(),
      clearActiveTab: () => page.tables.clearActiveTab(),
      settleTable: () => page.tables.settleTable(),
      navigate: (url) => router.navigateByUrl(url),
      registerBack: (close) => backStack.register(close),
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    },
    returnMode,
    edit,
  );

  const sub = route.queryParamMap.subscribe((q) => {
    const value = q.get('edit');
    routeEdit = value;
    routeMiz = q.get('miz');
    if (value !== null) void edit.startEdit(Number(value)).catch((err) => {
      console.error('[sale] loading the sale to edit failed', err);
      page.pageError.set(EDIT_NOT_FOUND);
    });
  });
  inject(DestroyRef).onDestroy(() => sub.unsubscribe());

  // Each time the page opens on a tab that was editing a sale the edit goes on; a page outside edit
  // mode would sell the tab's copy as a second, final sale beside the provisional one.
  effect(() => {
    if (!tabs.loaded()) return;
    untracked(() => {
      tabs.consumePendingEdit();
      const mark = tabs.tabs().find((t) => t.id === tabs.activeTabId())?.editingSaleId ?? null;
      if (mark === null || routeEdit !== null || routeMiz || edit.editing()) return;
      void edit.resumeEditFromDraft(mark).catch((err) => {
        console.error('[sale] resuming the edit failed', err);
        page.pageError.set(EDIT_RESUME_FAILED);
      });
    });
  });

  // On a phone the overlay closes itself once the cart is empty; Back then leaves the page as usual.
  effect(() => {
    if (page.cart.lineCount() > 0 || !submission.payOpen()) return;
    untracked(() => submission.closePay({ keepEntry: true }));
  });

  return submission;
}
