// The terminals the bridge program can drive, and the labels of the card attempt statuses.
import type { CardReaderConfig, CardTxnStatus } from '../../store';

export type CardConnectionKind = CardReaderConfig['kind'];

export interface CardProvider {
  id: number;
  name: string;
  label: string;
  kinds: readonly CardConnectionKind[];
}

/** In the order of the provider select. */
export const cardProviders: readonly CardProvider[] = [
  { id: 7, name: 'Sadad', label: 'سداد (بانک ملی)', kinds: ['lan'] },
  { id: 5, name: 'Saman Kish', label: 'سامان کیش / بهپرداخت سامان', kinds: ['lan'] },
  { id: 2, name: 'Behpardakht Mellat', label: 'بهپرداخت ملت', kinds: ['lan'] },
  { id: 4, name: 'Parsian', label: 'تجارت الکترونیک پارسیان', kinds: ['lan'] },
  { id: 1, name: 'Asan Pardakht', label: 'آسان پرداخت', kinds: ['lan', 'serial'] },
  { id: 3, name: 'Shahr (PAX)', label: 'شهر (PAX) — پورت COM', kinds: ['serial'] },
  { id: 6, name: 'card-reader simulator', label: 'شبیهساز آزمایشی (بدون پول)', kinds: ['lan'] },
];

/** An unknown provider connects over the network only. */
export function providerKinds(providerId: number): readonly CardConnectionKind[] {
  return cardProviders.find((p) => p.id === providerId)?.kinds ?? ['lan'];
}

const STATUS_LABELS: Record<CardTxnStatus, string> = {
  pending: 'در جریان',
  approved: 'تأیید شده',
  declined: 'رد شده',
  notSent: 'ارسال نشد',
  uncertain: 'نامشخص',
  resolvedPaid: 'پرداختشده (تأیید اپراتور)',
  resolvedNotPaid: 'پرداختنشده (تأیید اپراتور)',
  used: 'ثبت در فاکتور',
};

/** A status written by a later version shows as it is. */
export function cardStatusLabel(status: string): string {
  return Object.hasOwn(STATUS_LABELS, status) ? STATUS_LABELS[status as CardTxnStatus] : status;
}

// The store holds these, so that leaving the device and a tenant switch count charges by the same states.
export {
  OPEN_CARD_STATUSES as OPEN_STATUSES,
  PAID_CARD_STATUSES as PAID_STATUSES,
  isOpenCardTxn as isOpen,
  isPaidUnusedCardTxn as isPaidUnused,
  isRefusedAfterUseCardTxn as isRefusedAfterUse,
} from '../../store';

/** A test charge of the card-reader settings, under its own "test:" reference: no cart waits for it. */
export function isTestCharge(txn: { orderRef: string }): boolean {
  return txn.orderRef.startsWith('test:');
}
