export interface DisplayKey {
  key: string;
  label: string;
  /** The keyboard key that reaches the element, shown in brackets after the label as a key hint. */
  shortcut?: string;
  hint?: string;
}

export interface DisplaySection {
  title: string;
  keys: readonly DisplayKey[];
}

/** The sections offered, in order; the cash-received label names the key bound to that field. */
export function displaySections(cashReceivedKey: string): DisplaySection[] {
  return [
    {
      title: 'دکمههای روش پرداخت',
      keys: [
        { key: 'ravesh.naghd', label: 'نقد', hint: 'پنهان باشد هم فروش بدون پرداخت با نقد ثبت میشود' },
        { key: 'ravesh.pos', label: 'کارتخوان' },
        { key: 'ravesh.sayer', label: 'نسیه / طرف حساب' },
      ],
    },
    {
      title: 'خریدار',
      keys: [
        { key: 'kharidar.customer', label: 'طرف حساب', shortcut: 'F4' },
        { key: 'kharidar.name', label: 'نام خریدار' },
        { key: 'kharidar.mobile', label: 'موبایل خریدار' },
      ],
    },
    {
      title: 'جدول کالاها و جمع',
      keys: [
        { key: 'takhfif.radif', label: 'ستون تخفیف ردیف' },
        { key: 'takhfif.kol', label: 'تخفیف کل فاکتور' },
        { key: 'tozihat', label: 'توضیحات فروش' },
      ],
    },
    {
      title: 'بخشهای صفحه',
      keys: [
        { key: 'porkarbord', label: 'نوار کالاهای پرکاربرد' },
        { key: 'naghdDaryafti', label: 'وجه نقد دریافتی و بقیهٔ پول', shortcut: cashReceivedKey },
      ],
    },
  ];
}

/**
 * The map to send: every offered key left unticked as false, plus the device's keys this dialog
 * does not offer, unchanged. The server replaces the whole map, so dropping the latter would bring
 * back an element hidden elsewhere (a payment method, for one).
 */
export function displayMapToSave(
  offered: readonly string[],
  ticked: ReadonlySet<string>,
  current: Readonly<Record<string, boolean>>,
): Record<string, boolean> {
  const offeredSet = new Set(offered);
  const map: Record<string, boolean> = {};
  for (const [key, value] of Object.entries(current)) if (!offeredSet.has(key)) map[key] = value;
  for (const key of offered) if (!ticked.has(key)) map[key] = false;
  return map;
}
