import { Injector, runInInjectionContext, signal } from '@angular/core';
import { expect, vi } from 'vitest';

import { CartService, SaleBuilderService } from '../../../../sale-core';
import type { CartCharge, ChargedLine, Customer, Kala, Sale, SalePayment } from '../../../../store';
import { CodeQueue } from '../../../entry/code-queue';
import { SaleEditModel, type EditDeps } from '../edit-mode';
import type { CardCharging, CarriedCharge } from '../../../../payment/card';
import { makeCardTxn } from '../../../../store/testing/fixtures';
import { SalePageSubmission, type SubmissionDeps } from '../sale-page-submission';
import { SaleSubmissionRunner } from '../sale-submission-runner';
import {
  NoticeTimer,
  SubmissionApprovals,
  SubmissionCards,
  SubmissionPlaces,
  SubmissionReceipts,
  type SubmissionBuilder,
} from '../submission-seams';

export const KALA: Kala = { id: '7', code: '7', name: 'چای', vahedName: 'بسته', sellPrice: '1000' } as Kala;

export function saleRecord(over: Partial<Sale> = {}): Sale {
  return {
    id: 5,
    clientUuid: 'sale-5',
    shomareDastgah: 'P1-000005',
    tarikh: '2026-01-01T10:00:00.000Z',
    noe: 'forosh',
    vaziat: 'movaghat',
    aslClientUuid: null,
    karbarId: '1',
    customerId: null,
    customerClientUuid: 'party-1',
    mizName: null,
    kalaList: [{ clientUuid: 'l1', kalaId: '7', teadad: '2.000', mablaghVahed: '1000', takhfif: '0', darsadeMaliat: '0', aslClientUuid: null }],
    pardakhtList: [],
    takhfif: '0',
    tozihat: '',
    mablaghKolBedoneTakhfif: '2000',
    maliat: '0',
    mablaghKol: '2000',
    mojodiManfi: false,
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: '2026-01-01T10:00:00.000Z',
    shiftClientUuid: null,
    ...over,
  };
}

export interface FixtureOptions {
  sales?: Sale[];
  tableMode?: boolean;
  returnMode?: boolean;
  hasOpenShift?: boolean;
  marketerBlocked?: boolean;
  cap?: number | null;
  approve?: boolean;
  creditExceeds?: boolean;
  panel?: 'none' | 'empty' | 'refuses';
  routeHasEdit?: boolean;
}

/**
 * One charge the cart carries, of that amount: open, or paid and taken by no sale; made for the
 * lines named. `carried` is what the card log says of it, `charge` the cart's own copy.
 */
export function carriedOf(charge: { amount: string; open: boolean }, cartLines: ChargedLine[] | null = null) {
  const txn = makeCardTxn({ amount: charge.amount, status: charge.open ? 'uncertain' : 'approved', referenceNumber: charge.open ? null : 'REF2', ...(cartLines ? { cartLines } : {}) });
  const carried: CarriedCharge[] = [{ txn, paid: !charge.open, reference: txn.referenceNumber }];
  return { txn, carried, charge: { clientUuid: txn.clientUuid, amount: txn.amount, lines: cartLines } satisfies CartCharge };
}

/** The submission over a real cart, with every service outside it recorded. */
export function submissionFixture(o: FixtureOptions = {}) {
  const cart = new CartService();
  const sales = o.sales ?? [saleRecord()];
  const customers = [{ id: null, clientUuid: 'party-1', name: 'رضا' } as unknown as Customer];
  const pageError = signal('');
  const stored: Sale = saleRecord({ id: 9, clientUuid: 'new-9', shomareDastgah: 'P1-000009', vaziat: 'ghatei' });
  const panelRows = o.panel === 'refuses' ? [{}] : [];
  const panel = {
    rows: () => panelRows,
    canSubmit: () => o.panel !== 'refuses',
    tryAutoAssignCash: () => [{ noe: 'naghd', mablagh: cart.totals().mablaghKol } as SalePayment],
    getPayments: () => null,
    getChangeDue: () => null,
    reset: vi.fn(),
  };
  const calls = {
    finalizeSale: vi.fn(async () => stored),
    editSale: vi.fn(async (sale: Sale, _c: unknown, _p: unknown, vaziat: string, _sold: unknown) => ({ ...sale, vaziat }) as Sale),
    requireApproval: vi.fn(async () => (o.approve === false ? null : { id: '99' })),
    audit: vi.fn(async () => undefined),
    creditCheck: vi.fn(async (_cart: unknown, _amount: string) => ({ warning: 'بیش از سقف', exceeds: o.creditExceeds ?? false })),
    chargeCardReaders: vi.fn(async (p: readonly SalePayment[], _cartKey: string, _lines: unknown, _own: unknown): Promise<CardCharging> => ({ ok: true, rows: [...p] })),
    letCartGo: vi.fn(async (_cartKey: string, _emptyTab: boolean) => undefined),
    writeTakenAgain: vi.fn(async () => undefined),
    tabEmptied: vi.fn((_tabId: string) => undefined),
    holdIdleLock: vi.fn(() => vi.fn()),
    forPerson: vi.fn((waiting: Promise<unknown>) => waiting),
    carriedCharges: vi.fn(async (_cartKey: string, _own: readonly CartCharge[]) => ({ orderRef: null as string | null, carried: [] as CarriedCharge[] })),
    mayReplaceCart: vi.fn(async () => true),
    validateCart: vi.fn(),
    settleShiftOf: vi.fn(async (_sale: Sale) => 'shift-1'),
    ask: vi.fn(),
    hold: vi.fn(async () => true),
    markActiveTab: vi.fn(),
    editNavigate: vi.fn(async () => true),
    navigate: vi.fn(async () => true),
    leaveReturnMode: vi.fn(),
    openNote: vi.fn(),
  };
  const editDeps: EditDeps = {
    cart,
    pageError,
    readSale: async (id) => sales.find((s) => s.id === id),
    readSales: async () => sales,
    readKala: async () => [KALA],
    readCustomers: async () => customers,
    hold: calls.hold,
    mayReplaceCart: () => calls.mayReplaceCart(),
    tableMode: () => o.tableMode ?? false,
    resetPanel: () => panel.reset(),
    focusBarcode: () => undefined,
    openNote: calls.openNote,
    markActiveTab: calls.markActiveTab,
    routeHasEdit: () => o.routeHasEdit ?? true,
    navigate: calls.editNavigate,
  };
  const edit = new SaleEditModel(editDeps);
  const codes = new CodeQueue();
  let operator = { id: '1', name: 'صندوقدار', saghfTakhfifDarsad: o.cap ?? null } as ReturnType<SubmissionApprovals['operator']>;
  /** Another operator signs in (the register locked meanwhile). */
  const signIn = (id: string) => (operator = { ...operator!, id });
  let shiftOpen = o.hasOpenShift ?? true;
  const approvals: SubmissionApprovals = {
    operator: () => operator,
    holdIdleLock: calls.holdIdleLock,
    forPerson: <T>(waiting: Promise<T>) => calls.forPerson(waiting) as Promise<T>,
    requireApproval: calls.requireApproval,
    audit: calls.audit,
    creditCheck: calls.creditCheck,
  };
  const builder: SubmissionBuilder = {
    validateCart: calls.validateCart,
    settleShiftOf: calls.settleShiftOf,
    finalizeSale: calls.finalizeSale,
    editSale: calls.editSale,
    writeTakenAgain: calls.writeTakenAgain,
  };
  const cards: SubmissionCards = {
    chargeCardReaders: calls.chargeCardReaders,
    cardsChanged: () => undefined,
    letCartGo: calls.letCartGo,
  };
  const places: SubmissionPlaces = {
    activeTabId: () => (o.tableMode ? null : 't1'),
    tabEmptied: calls.tabEmptied,
    removeTableOrder: async () => undefined,
    keepCart: async () => undefined,
  };
  const receipts: SubmissionReceipts = {
    ask: calls.ask,
    printReceipt: async () => undefined,
    printExitSlip: async () => undefined,
    receiptOf: () => ({ receipt: {} as never, slip: null }),
    printContext: (customerLabel) => ({ companyName: '', dastgahName: '', karbarName: '', customerLabel }),
  };
  const timer: NoticeTimer = { set: () => 1, clear: () => undefined };
  const injector = Injector.create({
    providers: [
      { provide: CartService, useValue: cart },
      { provide: SaleBuilderService, useValue: builder },
      { provide: SubmissionApprovals, useValue: approvals },
      { provide: SubmissionCards, useValue: cards },
      { provide: SubmissionPlaces, useValue: places },
      { provide: SubmissionReceipts, useValue: receipts },
      { provide: NoticeTimer, useValue: timer },
    ],
  });
  const runner = runInInjectionContext(injector, () => new SaleSubmissionRunner());
  const deps: SubmissionDeps = {
    cart,
    pageError,
    panel: () => (o.panel === 'none' ? undefined : (panel as unknown as ReturnType<SubmissionDeps['panel']>)),
    loading: () => false,
    focusBarcode: () => undefined,
    tableMode: () => o.tableMode ?? false,
    mizName: () => (o.tableMode ? 'میز ۱' : null),
    cartKey: () => (o.tableMode ? 'miz:میز ۱' : 'tab:t1'),
    leaveReturnMode: calls.leaveReturnMode,
    deactivated: () => false,
    hasOpenShift: () => shiftOpen,
    marketerBlocked: () => o.marketerBlocked ?? false,
    promptOpen: () => false,
    promptBusy: () => false,
    printReceipt: async () => undefined,
    kalaNameOf: (kalaId) => ({ name: String(kalaId), vahedName: '' }),
    settleTable: async () => undefined,
    navigate: calls.navigate,
    carriedCharges: calls.carriedCharges,
    holdCodes: () => codes.hold(),
  };
  const model = new SalePageSubmission(deps, runner, signal(o.returnMode ?? false), edit);
  const detach = model.attach();
  /** Resolves once the running submission (if any) has finished. */
  const settled = () => vi.waitFor(() => expect(model.submitting()).toBe(false));
  /** The sale page opened again, on the cart key given (the same cart by default). */
  const reopen = (cartKey = deps.cartKey()) => {
    const again = new SalePageSubmission({ ...deps, cartKey: () => cartKey }, runner, signal(o.returnMode ?? false), edit);
    return { model: again, detach: again.attach() };
  };
  const setShiftOpen = (open: boolean) => (shiftOpen = open);
  return { model, runner, detach, reopen, edit, cart, codes, pageError, panel, calls, stored, settled, signIn, setShiftOpen };
}
