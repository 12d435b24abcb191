import type { ShortcutAction } from '../sale/shortcuts';

export interface HelpShortcutRow {
  readonly key: string;
  readonly description: string;
}

/**
 * The shortcut table with the keys bound on this device. Fixed keys (digits, Enter in the receipt
 * prompt) are not rebindable and read as written.
 */
export function helpShortcutRows(keyFor: (action: ShortcutAction) => string): HelpShortcutRow[] {
  return [
    { key: 'Alt + B', description: 'رفتن به بارکد' },
    { key: `${keyFor('search')} / F3 یا /`, description: 'جستجوی کالا با نام یا کد' },
    { key: keyFor('customer'), description: 'جستجوی طرف حساب' },
    { key: '۱ … ۴', description: 'روش پرداخت نقد، کارت، نسیه، کارتبهکارت/انتقال با مبلغ باقیمانده' },
    { key: keyFor('hold'), description: 'معلق (نگهداشت فاکتور)' },
    { key: keyFor('headerDiscount'), description: 'تخفیف کل فاکتور' },
    { key: keyFor('cashReceived'), description: 'وجه نقد دریافتی و بقیهٔ پول' },
    { key: keyFor('submit'), description: 'ثبت فروش' },
    {
      key: `${keyFor('qtyInc')} / ${keyFor('qtyDec')} / ${keyFor('deleteLine')}`,
      description: 'تعداد ردیف انتخابشده / حذف ردیف',
    },
    { key: '۳*', description: 'تعیین تعداد کالای بعدی از پیش (مثلاً «۳*» سپس اسکن)' },
    { key: 'Enter / Esc', description: 'در پنجرهٔ رسید: چاپ / بدون چاپ' },
    { key: keyFor('cancel'), description: 'انصراف از فروش جاری یا بستن پنجره' },
  ];
}
