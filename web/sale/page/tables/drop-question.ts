import { formatRial } from '../../../sale-core';

/** The texts of a question before a cart is dropped; `after` names the dropping in its note. */
export interface DropTexts {
  title: string;
  message: string;
  confirmLabel: string;
  after: string;
}

/** What the sale page asks before a cart is dropped, and what confirming runs. */
export interface DropQuestion extends DropTexts {
  /** The cart's card payment that no sale took, with its amount. */
  note: string;
  drop: () => void;
}

export const REMOVE_HELD: DropTexts = {
  title: 'حذف فاکتور معلق؟',
  message: 'این فاکتور معلق حذف میشود و قابل بازگشت نیست.',
  confirmLabel: 'بله، حذف',
  after: 'حذف',
};

export const CLOSE_TAB: DropTexts = {
  title: 'بستن فاکتور؟',
  message: 'این فاکتور با سبدش بسته میشود و قابل بازگشت نیست.',
  confirmLabel: 'بله، بستن',
  after: 'بستن',
};

/**
 * Under the question before a cart with a card payment no sale took is dropped: the payment's
 * amount, and where to settle it once the cart is gone. `after` names the dropping ("انصراف").
 */
export function unsettledChargeNote(amount: string, open: boolean, after: string): string {
  const charge = open
    ? `نتیجهٔ پرداخت کارتخوانِ این سبد به مبلغ ${formatRial(amount)} ریال هنوز روشن نیست`
    : `برای این سبد ${formatRial(amount)} ریال با کارتخوان پرداخت شده که در هیچ فاکتوری ثبت نشده است`;
  return `${charge}؛ پس از ${after}، تکلیف آن را در «تنظیمات ← اتصال کارتخوان» روشن کنید.`;
}
