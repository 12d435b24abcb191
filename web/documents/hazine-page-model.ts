import { computed, signal } from '@angular/core';

import { hazineReceiptView, NoPrinterError, type HazineReceiptView, type PrintOptions } from '../print';
import type { CustomerPick, NewCustomerRequest } from '../sale/customer/picker';
import { figureRefusal, readTypedMoney } from '../text';
import type { Bank, Company, Customer, Dastgah, DeviceMeta, Hazine, HazineNoe, HesabBanki, Karbar, PosDevice, ServerId, Shift } from '../store';
import {
  bankName,
  buildHazine,
  checkHazine,
  CLEARED_FIELDS,
  EMPTY_FORM,
  hesabBankiLabel,
  partyLabel,
  todayList,
  type HazineForm,
  type HazineType,
} from './hazine-form';

export const PICK_PARTY_LABEL = 'انتخاب طرف حساب…';
export const DEFAULT_PARTY_LABEL = 'مشتری عمومی';
export const SAVE_FAILED = 'ثبت دریافت/پرداخت انجام نشد؛ چیزی ذخیره نشد، دوباره تلاش کنید.';
export const PRINT_FAILED = 'چاپ رسید ناموفق بود؛ سند ثبتشده محفوظ است.';
export const CREATE_PARTY_FAILED = 'ثبت طرف حساب جدید انجام نشد؛ دوباره تلاش کنید.';
/** The amount field as the page labels it. */
export const AMOUNT_FIELD = 'مبلغ';

/** What the page uses of the store, the sync engine, the sessions and the printer. */
export interface HazinePageDeps {
  hasOpenShift(): boolean;
  currentShift(): Shift | null;
  operator(): Karbar | null;
  dastgah(): Dastgah | null;
  company(): Company | null;
  posDevices(): readonly PosDevice[];
  allCustomer(): Promise<Customer[]>;
  allHesabBanki(): Promise<HesabBanki[]>;
  allBank(): Promise<Bank[]>;
  allHazine(): Promise<Hazine[]>;
  /** Stores the document with its outbox row in one transaction; answers its local id. */
  enqueueHazine(record: Hazine): Promise<number>;
  audit(action: string, entity: string, clientUuid: string): Promise<unknown>;
  getMeta(): Promise<Pick<DeviceMeta, 'autoPrint'>>;
  printHazineReceipt(view: HazineReceiptView, options?: PrintOptions): Promise<void>;
  createLocalCustomer(request: NewCustomerRequest): Promise<Customer>;
  uuid(): string;
  now(): Date;
}

const notDeleted = <T extends { deleted?: boolean }>(items: readonly T[]): T[] => items.filter((item) => !item.deleted);

/**
 * The receipts and payments page: the form, its save and the day's list with reprints. `busy`
 * makes a second press of "ثبت" do nothing while a save runs.
 */
export class HazinePageModel {
  readonly form = signal<HazineForm>(EMPTY_FORM);
  readonly customerLabel = signal(PICK_PARTY_LABEL);
  readonly hasCustomer = signal(false);
  readonly error = signal('');
  /** Why the amount as typed cannot be taken; nothing is saved while it is set. */
  readonly amountError = signal<string | null>(null);
  readonly busy = signal(false);
  readonly pickerOpen = signal(false);
  /**
   * The document just saved whose automatic print failed: the notice offers «چاپ رسید» for it
   * until it prints, the next save is tried or a row is printed.
   */
  readonly unprinted = signal<Hazine | null>(null);
  /** The party label the automatic print used, kept for the unprinted document's own print. */
  private unprintedLabel = '';
  private printingUnprinted = false;
  readonly createError = signal<string | null>(null);

  readonly customers = signal<Customer[]>([]);
  readonly accounts = signal<HesabBanki[]>([]);
  readonly banks = signal<Bank[]>([]);
  private readonly docs = signal<Hazine[]>([]);
  /** The day of the list, taken at each reload, so a page left open past midnight keeps its day. */
  private readonly day = signal(new Date(0));

  readonly today = computed(() => todayList(this.docs(), this.day()));
  readonly defaultCustomerId = computed<ServerId | null>(() => this.deps.dastgah()?.customerId ?? null);

  constructor(private readonly deps: HazinePageDeps) {}

  async load(): Promise<void> {
    const [customers, accounts, banks] = await Promise.all([this.deps.allCustomer(), this.deps.allHesabBanki(), this.deps.allBank()]);
    this.customers.set(customers);
    this.accounts.set(notDeleted(accounts));
    this.banks.set(notDeleted(banks));
    await this.reloadDocs();
  }

  private async reloadDocs(): Promise<void> {
    const docs = await this.deps.allHazine();
    this.day.set(this.deps.now());
    this.docs.set(docs);
  }

  patch(fields: Partial<Omit<HazineForm, 'type' | 'noe'>>): void {
    this.form.update((form) => ({ ...form, ...fields }));
  }

  /** A payment cannot be by cheque: choosing it moves a cheque to cash. */
  selectType(type: HazineType): void {
    this.form.update((form) => ({ ...form, type, noe: type === 'pardakht' && form.noe === 'chek' ? 'naghd' : form.noe }));
  }

  /** Cheques only for receipts; the card terminal is chosen for the operator when there is just one. */
  selectNoe(noe: HazineNoe): void {
    const form = this.form();
    if (noe === 'chek' && form.type !== 'daryaft') return;
    const terminals = this.deps.posDevices();
    const posDeviceId = noe === 'pos' && form.posDeviceId === null && terminals.length === 1 ? String(terminals[0].id) : form.posDeviceId;
    this.form.set({ ...form, noe, posDeviceId });
  }

  /**
   * The amount as the field reads it: whole rials in digits of any script, "0" when empty. An
   * amount that cannot be taken (a decimal point, a sign, more than 15 digits) leaves the one
   * before and is refused by name, here and at the save; answers null then.
   */
  onAmountChange(text: string): string | null {
    const reading = readTypedMoney(text);
    if (!reading.ok) {
      this.amountError.set(figureRefusal(AMOUNT_FIELD, reading.problem));
      return null;
    }
    this.amountError.set(null);
    this.patch({ mablagh: reading.value });
    return reading.value;
  }

  openPicker(): void {
    this.createError.set(null);
    this.pickerOpen.set(true);
  }

  closePicker(): void {
    this.pickerOpen.set(false);
  }

  onPicked(pick: CustomerPick): void {
    this.patch({ customerId: pick.id, customerClientUuid: pick.clientUuid });
    this.customerLabel.set(pick.label);
    this.hasCustomer.set(true);
    this.pickerOpen.set(false);
  }

  async onCreateCustomer(request: NewCustomerRequest): Promise<void> {
    this.createError.set(null);
    let party: Customer;
    try {
      party = await this.deps.createLocalCustomer(request);
    } catch (e) {
      console.error('[documents] the new party could not be stored', e);
      this.createError.set(CREATE_PARTY_FAILED);
      return;
    }
    this.customers.set(await this.deps.allCustomer().catch(() => this.customers()));
    this.onPicked({ id: party.id ?? null, clientUuid: party.clientUuid ?? null, label: party.name });
  }

  async submit(): Promise<void> {
    if (this.busy()) return;
    this.busy.set(true);
    this.error.set('');
    this.unprinted.set(null);
    try {
      await this.save();
    } finally {
      this.busy.set(false);
    }
  }

  private async save(): Promise<void> {
    const form = this.form();
    const refusal = checkHazine(form, this.deps.hasOpenShift(), this.amountError());
    if (refusal !== null) {
      this.error.set(refusal);
      return;
    }
    const record = buildHazine(form, {
      clientUuid: this.deps.uuid(),
      now: this.deps.now().toISOString(),
      karbarId: this.deps.operator()?.id ?? null,
      shiftClientUuid: this.deps.currentShift()?.clientUuid ?? null,
    });
    try {
      // The document and its outbox row go in one transaction, so a failure stores neither and
      // another press cannot leave two documents behind.
      record.id = await this.deps.enqueueHazine(record);
    } catch (e) {
      console.error('[documents] saving the money document failed', e);
      this.error.set(SAVE_FAILED);
      return;
    }
    this.deps
      .audit(record.type === 'daryaft' ? 'hazine_daryaft' : 'hazine_pardakht', 'hazine', record.clientUuid)
      .catch((e) => console.error('[documents] writing the audit event failed', e));

    let printFailure: string | null = null;
    const label = this.customerLabel();
    try {
      if ((await this.deps.getMeta()).autoPrint) await this.printDoc(record, label, { automatic: true });
    } catch (e) {
      if (e instanceof NoPrinterError) printFailure = e.message;
      else {
        console.error('[documents] printing the receipt failed', e);
        printFailure = PRINT_FAILED;
      }
    }
    // The document is saved either way: the form is cleared so that another press cannot record
    // it twice, and a failed print says so (a register without any printer says that instead of
    // opening the print dialog) and offers to print it on request.
    this.clearForm();
    if (printFailure) {
      this.error.set(printFailure);
      this.unprintedLabel = label;
      this.unprinted.set(record);
    }
    await this.reloadDocs().catch((e) => console.error('[documents] reading the documents failed', e));
  }

  private clearForm(): void {
    this.patch(CLEARED_FIELDS);
    this.customerLabel.set(PICK_PARTY_LABEL);
    this.hasCustomer.set(false);
  }

  /**
   * The notice's «چاپ رسید» for the document whose automatic print failed, printed as the cashier
   * asks for it, so a register without a printer opens the system's print dialog.
   */
  async printUnprinted(): Promise<void> {
    const doc = this.unprinted();
    if (!doc || this.printingUnprinted) return;
    this.printingUnprinted = true;
    this.error.set('');
    try {
      await this.printDoc(doc, this.unprintedLabel);
      this.unprinted.set(null);
    } catch (e) {
      console.error('[documents] printing the receipt failed', e);
      this.error.set(PRINT_FAILED);
    } finally {
      this.printingUnprinted = false;
    }
  }

  /** The row's "چاپ رسید". */
  async print(doc: Hazine): Promise<void> {
    this.error.set('');
    this.unprinted.set(null);
    const fallback = String(doc.customerId ?? '') !== '' && String(doc.customerId) === String(this.defaultCustomerId() ?? '') ? DEFAULT_PARTY_LABEL : '';
    try {
      await this.printDoc(doc, fallback);
    } catch (e) {
      console.error('[documents] printing the receipt failed', e);
      this.error.set(PRINT_FAILED);
    }
  }

  private printDoc(doc: Hazine, fallbackLabel: string, options: PrintOptions = {}): Promise<void> {
    const view = hazineReceiptView(doc, {
      companyName: this.deps.company()?.name ?? '',
      dastgahName: this.deps.dastgah()?.name ?? '',
      karbarName: this.deps.operator()?.name ?? '',
      customerLabel: partyLabel(doc, this.customers(), fallbackLabel),
      kalaNameOf: (kalaId) => ({ name: String(kalaId), vahedName: '' }),
      hesabBankiLabel: hesabBankiLabel(doc.hesabBankiId, this.accounts()),
      bankName: bankName(doc.bankId, this.banks()),
    });
    return this.deps.printHazineReceipt(view, options);
  }
}
