import { unsettledChargeNote, type DropTexts } from '../tables/drop-question';

export type { DropTexts };

export const MARKETER_NEEDS_PARTY = 'فروش بازاریاب باید طرف حساب مشخص داشته باشد';
export const OPEN_A_SHIFT = 'ابتدا یک شیفت باز کنید (منوی «شیفت»).';
export const MISSING_PRICE = 'قیمت فروش ردیفهای قرمز را در فاکتور وارد کنید.';
export const QTY_NOT_POSITIVE = 'تعداد باید مثبت باشد.';
export const RETURN_REFUSED = 'برگشت بدون فاکتور بدون تأیید مدیر لغو شد.';
export const DISCOUNT_REFUSED = 'تخفیف بیش از سقف بدون تأیید مدیر لغو شد.';
export const CREDIT_REFUSED = 'نسیهٔ بیش از سقف اعتبار بدون تأیید مدیر لغو شد.';
export const SAVE_FAILED = 'ثبت فروش ناموفق بود؛ سبد حفظ شده است. دوباره تلاش کنید.';
export const SAVE_FAILED_TILE = 'ثبت فروش ناموفق بود؛ سبد محفوظ است.';
export const MOVAGHAT_FAILED = 'ثبت موقت ناموفق بود؛ سبد حفظ شده است.';
export const TABLE_CLOSE_FAILED = 'فروش ثبت شد؛ بستن سفارش میز ناموفق بود. همگامسازی را بررسی کنید.';
export const REPRINT_FAILED = 'چاپ رسید ناموفق بود؛ فروش ثبتشده محفوظ است.';
export const REASON_RETURN = 'برگشت بدون فاکتور';
export const REASON_DISCOUNT = 'تخفیف بیش از سقف اپراتور';
export const REASON_CREDIT = 'نسیه بیش از سقف اعتبار مشتری';
export const CANCEL_TITLE = 'انصراف از فروش جاری؟';
export const CANCEL_MESSAGE =
  'سبد فعلی خالی میشود و قابل بازگشت نیست؛ در صورت نیاز، بهجای انصراف «نگهداشت» را بزنید.';
export const NOTICE_MS = 3800;

/** The question before the cart is emptied. */
export const CANCEL_TEXTS: DropTexts = { title: CANCEL_TITLE, message: CANCEL_MESSAGE, confirmLabel: 'بله، انصراف', after: 'انصراف' };

/**
 * The question before a line a card charge was made for changes (its quantity up or down, its
 * price, its discount) or is removed, the cart keeping other lines.
 */
export const CHANGE_TEXTS: DropTexts = {
  title: 'تغییر ردیفِ پرداختشده؟',
  message:
    'پرداخت کارتخوانِ این سبد برای همین ردیفها با همین تعداد و مبلغ بوده است؛ پس از این تغییر، این پرداخت دیگر به این سبد تعلق ندارد و سبد جداگانه پرداخت میشود.',
  confirmLabel: 'بله، تغییر بده',
  after: 'این تغییر',
};

/** Under the question of a cart whose card payment no sale took yet; `after` names what is done. */
export function chargeNote(amount: string, open: boolean, after: string): string {
  return unsettledChargeNote(amount, open, after);
}

/** Under the cancel question of a cart whose card payment no sale took yet. */
export function cancelChargeNote(amount: string, open: boolean): string {
  return chargeNote(amount, open, CANCEL_TEXTS.after);
}

/**
 * Another operator signed in while the sale was being paid (the register locked on a question):
 * the sale is not stored under him, and the cart stays for him to submit again.
 */
export function operatorChanged(charged: boolean, needsShift: boolean): string {
  const kept = charged ? '؛ پرداخت کارتخوان برای همین سبد نگه داشته شده است.' : '.';
  const shift = needsShift ? 'یک شیفت باز کنید (منوی «شیفت») و ' : '';
  return `اپراتور در میانهٔ این فروش عوض شد و فروش ثبت نشد${kept} ${shift}دوباره «ثبت و پرداخت» را بزنید.`;
}

/**
 * The error's own sentence, unless it is empty or one of the builder's codes. Only a plain error
 * carries a sentence for the cashier (the builder's, the server's); the store's and the browser's
 * own errors (named `DatabaseClosedError`, `QuotaExceededError`…) speak English to a developer.
 */
export function saveErrorMessage(error: unknown, fallback: string): string {
  if (error instanceof Error && error.name === 'Error' && error.message && !error.message.startsWith('INVALID_')) return error.message;
  return fallback;
}
export const EDIT_NOT_FOUND = 'فاکتور برای ویرایش یافت نشد.';
export const EDIT_HAS_RETURN = 'این فاکتور برگشت دارد و ویرایش نمیشود.';
export const EDIT_RESUME_FAILED = 'بازیابی ویرایش فاکتور ناموفق بود؛ فاکتور یافت نشد.';
export const HOLD_BUSY = 'نگهداشتن سبد قبلی هنوز تمام نشده است؛ دوباره تلاش کنید.';
