import { DestroyRef, Injector, computed, effect, inject, untracked, type Signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { ActivatedRoute, Router } from '@angular/router';
import { map } from 'rxjs';

import { CardOrderRefs, CardReaderService, cardOrderKey } from '../../../payment/card';
import { POS_PRINTER, ReceiptPromptService } from '../../../print';
import { POS_STORE, type ServerId } from '../../../store';
import { DeviceSessionService } from '../../../sync';
import { ShiftService } from '../../../shift';
import { SaleCustomerModel } from '../../customer';
import type { SalePageContext } from '../context';
import { CartHolder } from '../tables/cart-holder';
import { CartTabsService } from '../tabs';
import { SaleEditModel } from './edit-mode';
import { EDIT_NOT_FOUND, EDIT_RESUME_FAILED } from './texts';
import { SalePageSubmission } from './sale-page-submission';
import { SaleSubmissionRunner } from './sale-submission-runner';

/** The page's submission, wired to the real services. Call in the page's injection context. */
export function injectSaleSubmission(page: SalePageContext): SalePageSubmission {
  const session = inject(DeviceSessionService);
  const prompt = inject(ReceiptPromptService);
  // The app provides the printer; it is looked up when a print starts, not when the page opens.
  const injector = inject(Injector);
  const printer = () => injector.get(POS_PRINTER);
  const customer = inject(SaleCustomerModel);
  const shift = inject(ShiftService);
  const router = inject(Router);
  const store = inject(POS_STORE);
  const holder = inject(CartHolder);
  const cardRefs = inject(CardOrderRefs);
  const cardReader = inject(CardReaderService);
  const route = inject(ActivatedRoute);
  const returnMode: Signal<boolean> = toSignal(
    route.queryParamMap.pipe(map((q) => q.get('returnNoInvoice') === '1')),
    { initialValue: false },
  );
  const tabs = inject(CartTabsService);
  let routeEdit: string | null = null;
  let routeMiz: string | null = null;

  const edit: SaleEditModel = new SaleEditModel({
    cart: page.cart,
    pageError: page.pageError,
    readSale: (id) => store.getSale(id),
    readSales: () => store.allSales(),
    readKala: () => store.allKala(),
    readCustomers: () => store.allCustomer(),
    hold: (_cart, label) => holder.holdOrdinary(label),
    mayReplaceCart: (): Promise<boolean> => submission.mayReplaceCart(),
    tableMode: () => page.tables.tableMode(),
    resetPanel: () => page.paymentPanel()?.reset(),
    focusBarcode: () => page.focusBarcode(),
    openNote: () => page.showNote.set(true),
    markActiveTab: (saleId) => page.tables.setEditingForActive(saleId),
    routeHasEdit: () => routeEdit !== null,
    navigate: (url, options) => router.navigateByUrl(url, options),
  });

  const kalaById = computed(() => new Map(page.kalaList().map((k) => [String(k.id), k])));
  const submission: SalePageSubmission = new SalePageSubmission(
    {
      cart: page.cart,
      pageError: page.pageError,
      panel: () => page.paymentPanel(),
      loading: () => page.loading(),
      focusBarcode: () => page.focusBarcode(),
      tableMode: () => page.tables.tableMode(),
      mizName: () => page.tables.activeMizName(),
      cartKey: () =>
        cardOrderKey({
          editClientUuid: edit.clientUuid(),
          mizName: page.tables.activeMizName(),
          activeTabId: page.tables.activeTabId(),
        }),
      leaveReturnMode: () => void router.navigateByUrl('/sale', { replaceUrl: true }),
      deactivated: () => session.deactivated(),
      hasOpenShift: () => shift.hasOpenShift(),
      marketerBlocked: () => customer.bazaryabGenericBlocked(),
      promptOpen: () => prompt.receipt() !== null,
      promptBusy: () => prompt.busy(),
      printReceipt: (view) => printer().printReceipt(view),
      kalaNameOf: (kalaId: ServerId) => {
        const kala = kalaById().get(String(kalaId));
        return kala ? { name: kala.name, vahedName: kala.vahedName ?? '' } : { name: String(kalaId), vahedName: '' };
      },
      settleTable: () => page.tables.settleTable(),
      navigate: (url) => router.navigateByUrl(url),
      holdCodes: () => page.entry.holdCodes(),
      carriedCharges: async (cartKey, own) => {
        const orderRef = await cardRefs.peek(cartKey);
        return { orderRef, carried: await cardReader.carried({ orderRef, ids: new Set(own.map((c) => c.clientUuid)) }) };
      },
    },
    inject(SaleSubmissionRunner),
    returnMode,
    edit,
  );
  inject(DestroyRef).onDestroy(submission.attach());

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

  // The card charges the cart carries show on the sale screen: read again whenever the cart on the
  // page, its emptiness, a submission or the card log may have changed them.
  const hasLines = computed(() => page.cart.lineCount() > 0);
  effect(() => {
    void [submission.cartKey(), hasLines(), submission.submitting(), cardReader.openTxns(), cardReader.changes(), holder.busy()];
    untracked(() => void submission.refreshCarried());
  });

  // On a phone the overlay closes itself once the cart is empty, taking its history entry with it.
  effect(() => {
    if (page.cart.lineCount() > 0 || !submission.payOpen()) return;
    untracked(() => submission.closePay());
  });

  return submission;
}
