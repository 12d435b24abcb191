// The rules of the receipts and payments form as plain functions: the checks before a save, the
// record a save stores, and the labels of the day's list and of a printed receipt.
import { figureRefusal, normalizeDigits, readTypedDigits } from '../text';
import type { Bank, Customer, Hazine, HazineNoe, HesabBanki, IsoTime, Money, ServerId } from '../store';
import { parseSarresidDate } from './jalali';

export type HazineType = Hazine['type'];

/** What the operator has typed and chosen; ids are null while nothing is chosen. */
export interface HazineForm {
  type: HazineType;
  noe: HazineNoe;
  posDeviceId: ServerId | null;
  /** ASCII digits without leading zeros; "0" when nothing is typed. */
  mablagh: Money;
  tozihat: string;
  customerId: ServerId | null;
  customerClientUuid: string | null;
  hesabBankiId: ServerId | null;
  kodPeygiri: string;
  bankId: ServerId | null;
  shobeBank: string;
  shomareCheck: string;
  shomareSayadi: string;
  sarresidText: string;
  pardakhtKonandeName: string;
}

/** The fields a save clears; the type and the method stay. */
export const CLEARED_FIELDS = {
  posDeviceId: null,
  mablagh: '0',
  tozihat: '',
  customerId: null,
  customerClientUuid: null,
  hesabBankiId: null,
  kodPeygiri: '',
  bankId: null,
  shobeBank: '',
  shomareCheck: '',
  shomareSayadi: '',
  sarresidText: '',
  pardakhtKonandeName: '',
} as const satisfies Omit<HazineForm, 'type' | 'noe'>;

export const EMPTY_FORM: HazineForm = { type: 'daryaft', noe: 'naghd', ...CLEARED_FIELDS };

export const NO_SHIFT = 'ابتدا یک شیفت باز کنید (منوی «شیفت»).';
export const NO_AMOUNT = 'مبلغ را وارد کنید.';
export const NO_PARTY = 'طرف حساب را انتخاب کنید.';
export const NO_TERMINAL = 'کارتخوان را انتخاب کنید.';
export const NO_ACCOUNT = 'حساب بانکی را انتخاب کنید.';
export const CHEQUE_ONLY_RECEIPT = 'چک فقط برای دریافت ثبت میشود.';
export const NO_BANK_OR_CHEQUE = 'بانک و شماره چک را وارد کنید.';
export const BAD_SAYADI = 'شماره صیادی باید ۱۶ رقم باشد.';
/** The cheque's number field, as the page labels it. */
export const CHEQUE_NUMBER_FIELD = 'شماره چک';
/** The most digits a cheque's number may have: a bank's serials are far shorter, a longer one is a mistyped identifier. */
export const CHEQUE_NUMBER_DIGITS = 15;
export const BAD_DUE_DATE = 'تاریخ سررسید شمسی را به شکل ۱۴۰۵/۰۸/۱۵ وارد کنید.';

const blank = (value: string | null | undefined): boolean => value === null || value === undefined || value === '';

const sayadiOf = (typed: string): string => normalizeDigits(typed.trim());
const chequeNumberOf = (typed: string) => readTypedDigits(typed.trim(), CHEQUE_NUMBER_DIGITS);

/**
 * The first refusal of the form in the order the cashier fixes them, or null when it may be saved.
 * `amountRefused` is the amount field's own refusal of what was typed into it, when there is one.
 */
export function checkHazine(form: HazineForm, hasOpenShift: boolean, amountRefused: string | null = null): string | null {
  if (!hasOpenShift) return NO_SHIFT;
  if (amountRefused !== null) return amountRefused;
  if (form.mablagh === '0' || form.mablagh === '') return NO_AMOUNT;
  if (blank(form.customerId) && blank(form.customerClientUuid)) return NO_PARTY;
  if (form.noe === 'pos' && blank(form.posDeviceId)) return NO_TERMINAL;
  if (form.noe === 'havale' && blank(form.hesabBankiId)) return NO_ACCOUNT;
  if (form.noe === 'chek') {
    if (form.type !== 'daryaft') return CHEQUE_ONLY_RECEIPT;
    if (blank(form.bankId) || form.shomareCheck.trim() === '') return NO_BANK_OR_CHEQUE;
    const number = chequeNumberOf(form.shomareCheck);
    if (!number.ok) return figureRefusal(CHEQUE_NUMBER_FIELD, number.problem, CHEQUE_NUMBER_DIGITS);
    if (!/^[0-9]{16}$/.test(sayadiOf(form.shomareSayadi))) return BAD_SAYADI;
    if (parseSarresidDate(form.sarresidText) === null) return BAD_DUE_DATE;
  }
  return null;
}

/** What a new record takes from outside the form. */
export interface HazineStamp {
  clientUuid: string;
  now: IsoTime;
  karbarId: ServerId | null;
  shiftClientUuid: string | null;
}

/** The record of a form that passed `checkHazine`: each method's own fields and no others. */
export function buildHazine(form: HazineForm, stamp: HazineStamp): Hazine {
  const record: Hazine = {
    clientUuid: stamp.clientUuid,
    type: form.type,
    customerId: form.customerId,
    customerClientUuid: form.customerClientUuid,
    karbarId: stamp.karbarId,
    noe: form.noe,
    posDeviceId: form.noe === 'pos' ? form.posDeviceId : null,
    mablagh: form.mablagh,
    tarikh: stamp.now,
    tozihat: form.tozihat,
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: stamp.now,
    shiftClientUuid: stamp.shiftClientUuid,
  };
  if (form.noe === 'havale') {
    record.hesabBankiId = form.hesabBankiId!;
    record.kodPeygiri = form.kodPeygiri.trim();
  } else if (form.noe === 'chek') {
    record.bankId = form.bankId!;
    record.shobeBank = form.shobeBank.trim();
    const number = chequeNumberOf(form.shomareCheck);
    record.shomareCheck = number.ok ? number.value : normalizeDigits(form.shomareCheck.trim());
    record.shomareSayadi = sayadiOf(form.shomareSayadi);
    record.sarresidDate = parseSarresidDate(form.sarresidText)!;
    record.pardakhtKonandeName = form.pardakhtKonandeName.trim();
  }
  return record;
}

export const NO_PARTY_LABEL = 'بدون طرف حساب';

const sameId = (a: ServerId | null | undefined, b: ServerId | null | undefined): boolean =>
  !blank(a) && !blank(b) && String(a) === String(b);

/**
 * The party's name on a receipt: the first loaded party with the document's server id or its
 * `clientUuid`; `fallback` when the document names a party that is not loaded; "بدون طرف حساب"
 * when it names none.
 */
export function partyLabel(doc: Pick<Hazine, 'customerId' | 'customerClientUuid'>, customers: readonly Customer[], fallback: string): string {
  if (blank(doc.customerId) && blank(doc.customerClientUuid)) return NO_PARTY_LABEL;
  const party = customers.find(
    (c) => sameId(c.id, doc.customerId) || (!blank(doc.customerClientUuid) && c.clientUuid === doc.customerClientUuid),
  );
  return party ? party.name : fallback;
}

/** The account's name, bank and number joined by " · ", empty parts left out; "" for no known account. */
export function hesabBankiLabel(id: ServerId | null | undefined, accounts: readonly HesabBanki[]): string {
  const account = accounts.find((a) => sameId(a.id, id));
  if (!account) return '';
  return [account.name, account.bankName, account.shomareHesab].filter((part) => !blank(part)).join(' · ');
}

export function bankName(id: ServerId | null | undefined, banks: readonly Bank[]): string {
  return banks.find((b) => sameId(b.id, id))?.name ?? '';
}

/** The local calendar day of a moment, as a key to compare days by. */
function localDayKey(date: Date): string {
  return `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;
}

/** The documents recorded on the local calendar day of `today`, in the order given. */
export function todayList(docs: readonly Hazine[], today: Date): Hazine[] {
  const key = localDayKey(today);
  return docs.filter((doc) => {
    const at = new Date(doc.tarikh);
    return !Number.isNaN(at.getTime()) && localDayKey(at) === key;
  });
}

/** The local time of a moment as two-digit hours and minutes ("09:05"). */
export function localTime(iso: IsoTime): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
}

export const NOE_LABELS: Readonly<Record<HazineNoe, string>> = {
  naghd: 'نقد',
  pos: 'کارتخوان',
  havale: 'حواله',
  chek: 'چک',
};
