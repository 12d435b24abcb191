// The picker's rules as plain functions: which parties a query lists, which row is the current
// party, what a picked row carries and when a typed new party may be sent.
import { normalizeDigits } from '../../../text';
import type { Customer, ServerId } from '../../../store';

/** What picking a row gives the page. */
export interface CustomerPick {
  id: ServerId | null;
  clientUuid: string | null;
  label: string;
}

/** A party the operator typed in the picker, to be made on the device. */
export interface NewCustomerRequest {
  name: string;
  mobile: string;
}

export const GENERIC_PARTY_LABEL = 'مشتری عمومی';
export const MOBILE_LENGTH_ERROR = 'موبایل باید دقیقاً ۱۱ رقم باشد.';

/** The guest's name on screen: the generic party reads as a guest. */
export function shownPartyLabel(label: string): string {
  return label === GENERIC_PARTY_LABEL ? 'مشتری مهمان' : label;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** A list of parties with the text a query is looked for in, worked out once for the list. */
export interface PartyIndex {
  readonly list: readonly Customer[];
  /** Per party: its lower-cased name, its mobile and its lower-cased code, kept apart by a NUL. */
  readonly keys: readonly string[];
}

export function buildPartyIndex(customers: readonly Customer[]): PartyIndex {
  // A query is typed text and never holds a NUL, so no match can reach across two fields.
  const keys = customers.map((c) => `${text(c.name).toLowerCase()}\u0000${text(c.mobile)}\u0000${text(c.code).toLowerCase()}`);
  return { list: customers, keys };
}

/** The query as parties are compared with it: trimmed, its digits made ASCII, lower-cased. */
function partyQuery(query: string): string {
  return normalizeDigits(query.trim()).toLowerCase();
}

/**
 * The parties a query lists, in the order of the list: those whose name, mobile or code holds the
 * query. An empty query lists the list itself.
 */
export function searchParties(index: PartyIndex, query: string): readonly Customer[] {
  const q = partyQuery(query);
  if (q === '') return index.list;
  const shown: Customer[] = [];
  for (let i = 0; i < index.keys.length; i++) if (index.keys[i].includes(q)) shown.push(index.list[i]);
  return shown;
}

/** `searchParties` over a list searched once. */
export function filterCustomers(customers: readonly Customer[], query: string): readonly Customer[] {
  return partyQuery(query) === '' ? customers : searchParties(buildPartyIndex(customers), query);
}

const filled = (value: string | null | undefined): value is string => value !== null && value !== undefined && value !== '';

export function isCurrentCustomer(
  customer: Customer,
  selectedCustomerId: ServerId | null | undefined,
  selectedClientUuid: string | null | undefined,
): boolean {
  return (
    (filled(customer.id) && filled(selectedCustomerId) && String(customer.id) === String(selectedCustomerId)) ||
    (filled(selectedClientUuid) && customer.clientUuid === selectedClientUuid)
  );
}

/** A party with a server id is named by it alone; one known only on the device by its clientUuid. */
export function pickOf(customer: Customer): CustomerPick {
  const id = filled(customer.id) ? String(customer.id) : null;
  return { id, clientUuid: id === null ? customer.clientUuid : null, label: customer.name };
}

/**
 * The form's verdict: null when a field is blank (nothing happens), the error text for a mobile
 * that is not exactly 11 digits, else the request with both values trimmed and ASCII digits.
 */
export function checkNewCustomer(name: string, mobile: string): NewCustomerRequest | { error: string } | null {
  const n = name.trim();
  const m = normalizeDigits(mobile).trim();
  if (n === '' || m === '') return null;
  if (!/^[0-9]{11}$/.test(m)) return { error: MOBILE_LENGTH_ERROR };
  return { name: n, mobile: m };
}
