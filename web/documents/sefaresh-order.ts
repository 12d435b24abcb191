import { readQuantity } from '../sale-core';
import { idText, type CartLine, type Customer, type PishFaktor, type ServerId } from '../store';

export const CUSTOMER_REQUIRED = 'برای سفارش باید طرف حساب مشخص انتخاب شود';
export const PRICE_REQUIRED = 'فی ردیفهای قرمز را وارد کنید.';
export const DISCOUNT_INVALID = 'تخفیف ردیفها معتبر نیست.';
export const OVER_CAP_REFUSED = 'تخفیف بیش از سقف بدون تأیید مدیر لغو شد.';
export const ALREADY_SENT_EDIT = 'این سفارش قبلاً ارسال شده و دیگر قابل ویرایش نیست.';
export const ALREADY_SENT_DELETE = 'این سفارش قبلاً ارسال شده و دیگر قابل حذف نیست.';
export const SAVE_FAILED = 'ثبت سفارش ناموفق بود؛ سبد حفظ شده است. دوباره تلاش کنید.';
export const PRINT_FAILED = 'چاپ ناموفق بود.';
export const NO_PARTY_LABEL = 'انتخاب طرف حساب…';
export const OVER_CAP_REASON = 'تخفیف بیش از سقف اپراتور';

/** The cart's party as the order page sees it. */
export interface OrderParty {
  customerId: ServerId | null;
  customerClientUuid: string | null;
}

/**
 * A party known only on the device counts by its clientUuid; a server id counts unless it is the
 * device's default party. Ids are compared as text because the server may send either form.
 */
export function hasNamedCustomer(party: OrderParty, defaultCustomerId: ServerId | null | undefined): boolean {
  const fallback = idText(defaultCustomerId ?? null);
  const id = idText(party.customerId);
  // A pulled party's clientUuid is its server id, so the default party picked from the list
  // carries one too and must still count as no party.
  if (fallback !== null && (id === fallback || party.customerClientUuid === fallback)) return false;
  if (party.customerClientUuid) return true;
  return id !== null && id !== undefined && id !== '';
}

const WHOLE = /^\d+$/;

/** Whole rials as an integer, or null for text that is not a whole non-negative number. */
function wholeRials(text: string | null | undefined): bigint | null {
  const plain = String(text ?? '').trim();
  return WHOLE.test(plain) ? BigInt(plain) : null;
}

/**
 * The line checks of a save, in order: every price above 0, then every discount within the line's
 * gross amount. Compared in scaled integers, so a discount equal to the gross passes and one rial
 * more fails, on fractional quantities too.
 */
export function lineProblem(lines: readonly Pick<CartLine, 'teadad' | 'mablaghVahed' | 'takhfif'>[]): string | null {
  for (const line of lines) {
    const price = wholeRials(line.mablaghVahed);
    if (price === null || price <= 0n) return PRICE_REQUIRED;
  }
  for (const line of lines) {
    const price = wholeRials(line.mablaghVahed) ?? 0n;
    const quantity = readQuantity(line.teadad) ?? 0n;
    const discount = readQuantity(line.takhfif || '0');
    if (discount === null || discount < 0n || discount > quantity * price) return DISCOUNT_INVALID;
  }
  return null;
}

/** A cap is set and the cart's largest discount percent exceeds it. */
export function needsCapApproval(percent: number, cap: number | null | undefined): boolean {
  return cap !== null && cap !== undefined && Number.isFinite(cap) && percent > cap;
}

export function canModify(order: Pick<PishFaktor, 'syncStatus' | 'kalaList'>): boolean {
  return (order.syncStatus === 'pending' || order.syncStatus === 'error') && (order.kalaList?.length ?? 0) > 0;
}

export function orderStateLabel(order: Pick<PishFaktor, 'syncStatus' | 'serverMessage' | 'deviceStatus'>): string {
  if (order.syncStatus === 'dropped') return 'حذفشده از صف ارسال';
  if (order.syncStatus === 'error') return order.serverMessage || 'خطا در ارسال';
  if (order.syncStatus === 'pending') return 'در انتظار ارسال';
  if (order.deviceStatus === 'taeedShode') return 'تأییدشده';
  if (order.deviceStatus === 'laghvShode') return 'لغوشده';
  return 'در انتظار تأیید';
}

export function orderBadge(order: Pick<PishFaktor, 'syncStatus' | 'deviceStatus'>): 'error' | 'sent' | 'pending' {
  if (order.syncStatus === 'error' || order.syncStatus === 'dropped' || order.deviceStatus === 'laghvShode') return 'error';
  return order.syncStatus === 'sent' ? 'sent' : 'pending';
}

/** The operator's orders and the pull's stubs; everything when nobody is signed in. */
export function listedOrders(orders: readonly PishFaktor[], operatorId: ServerId | null | undefined): PishFaktor[] {
  if (operatorId === null || operatorId === undefined) return [...orders];
  const me = idText(operatorId);
  return orders.filter((order) => order.karbarId === null || order.karbarId === undefined || idText(order.karbarId) === me);
}

export function partyName(order: Pick<PishFaktor, 'customerId' | 'customerClientUuid'>, parties: readonly Customer[]): string {
  const id = idText(order.customerId ?? null);
  const uuid = order.customerClientUuid ?? null;
  const hit = parties.find(
    (party) => (id !== null && idText(party.id ?? null) === id) || (uuid !== null && party.clientUuid === uuid),
  );
  return hit?.name || 'طرف حساب';
}

export interface OrderDraft {
  editing: PishFaktor | null;
  operatorId: ServerId | null;
  party: OrderParty;
  note: string;
  lines: readonly CartLine[];
  uuid: () => string;
  now: Date;
}

/** The record a save writes: an edit keeps the order's identity and first-save times. Line notes stay in the cart. */
export function buildOrder(draft: OrderDraft): PishFaktor {
  const now = draft.now.toISOString();
  const order: PishFaktor = {
    clientUuid: draft.editing?.clientUuid ?? draft.uuid(),
    karbarId: draft.operatorId,
    customerId: draft.party.customerId,
    customerClientUuid: draft.party.customerClientUuid,
    tarikh: draft.editing?.tarikh ?? now,
    tozihat: draft.note,
    kalaList: draft.lines.map((line) => ({
      kalaId: line.kalaId,
      teadad: line.teadad,
      gheymat: line.mablaghVahed,
      takhfif: line.takhfif || '0',
    })),
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: draft.editing?.createdAt ?? now,
  };
  return order;
}
