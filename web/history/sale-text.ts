// How an invoice's state, kind and time read in the sales history.
import { toFa } from '../text/amount-text';
import type { Sale, SyncStatus } from '../store';

export type BadgeTone = 'pending' | 'sent' | 'error';

interface StatusText {
  list: string;
  detail: string;
  badge: BadgeTone;
}

const STATUS: Readonly<Record<SyncStatus, StatusText>> = {
  pending: { list: 'در صف', detail: 'در صف ارسال', badge: 'pending' },
  sent: { list: 'ارسالشده', detail: 'ارسالشده', badge: 'sent' },
  error: { list: 'خطا', detail: 'خطا در ارسال', badge: 'error' },
  dropped: { list: 'حذفشده از صف ارسال', detail: 'حذفشده از صف ارسال', badge: 'error' },
};

/** A missing or unknown status reads as still waiting to be sent. */
function statusOf(status: SyncStatus | null | undefined): StatusText {
  return status && Object.hasOwn(STATUS, status) ? STATUS[status] : STATUS.pending;
}

export function listStatusLabel(status: SyncStatus | null | undefined): string {
  return statusOf(status).list;
}

export function detailStatusLabel(status: SyncStatus | null | undefined): string {
  return statusOf(status).detail;
}

/** The badge class of a send state: pos-badge--pending, --sent or --error. */
export function badgeClass(status: SyncStatus | null | undefined): string {
  return `pos-badge--${statusOf(status).badge}`;
}

export const MOVAGHAT_BADGE = 'موقت — تسویهنشده';
export const BATEL_BADGE = 'باطل';

/** The state badge of a provisional or voided invoice, null for a final one. */
export function vaziatBadge(sale: Pick<Sale, 'vaziat'>): string | null {
  if (sale.vaziat === 'movaghat') return MOVAGHAT_BADGE;
  if (sale.vaziat === 'batel') return BATEL_BADGE;
  return null;
}

let parts: Intl.DateTimeFormat | undefined;

/**
 * The Solar Hijri date with two-digit month and day, a space and the 24-hour time, in Persian
 * digits and the device's time zone. Built from the formatter's parts with Latin digits, so the
 * separators and digits are the same in every engine whatever its locale data writes between them.
 * A value that is not a time comes back as it is.
 */
export function formatSaleDate(value: string | null | undefined): string {
  if (!value) return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  parts ??= new Intl.DateTimeFormat('fa-IR-u-ca-persian', {
    numberingSystem: 'latn',
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  });
  const field: Partial<Record<Intl.DateTimeFormatPartTypes, string>> = {};
  for (const part of parts.formatToParts(date)) field[part.type] = part.value;
  const two = (text: string | undefined) => (text ?? '').padStart(2, '0');
  return toFa(`${field.year}/${two(field.month)}/${two(field.day)} ${two(field.hour)}:${two(field.minute)}`);
}
