/** The actions a key can be bound to, in the order the settings and the help list them. */
export type ShortcutAction =
  | 'search'
  | 'customer'
  | 'hold'
  | 'headerDiscount'
  | 'submit'
  | 'cashReceived'
  | 'qtyInc'
  | 'qtyDec'
  | 'deleteLine'
  | 'cancel';

export interface ShortcutActionInfo {
  readonly id: ShortcutAction;
  readonly label: string;
  /** A keyboard event's `key` value. */
  readonly defaultKey: string;
}

export const shortcutActions: readonly ShortcutActionInfo[] = Object.freeze([
  { id: 'search', label: 'جستجوی کالا / بارکد', defaultKey: 'F2' },
  { id: 'customer', label: 'انتخاب مشتری', defaultKey: 'F4' },
  { id: 'hold', label: 'معلق (نگهداشت فاکتور)', defaultKey: 'F8' },
  { id: 'headerDiscount', label: 'تخفیف کل فاکتور', defaultKey: 'F9' },
  { id: 'submit', label: 'ثبت و پرداخت', defaultKey: 'F12' },
  { id: 'cashReceived', label: 'وجه نقد دریافتی', defaultKey: 'F7' },
  { id: 'qtyInc', label: 'افزایش تعداد ردیف انتخابشده', defaultKey: '+' },
  { id: 'qtyDec', label: 'کاهش تعداد ردیف انتخابشده', defaultKey: '-' },
  { id: 'deleteLine', label: 'حذف ردیف انتخابشده', defaultKey: 'Delete' },
  { id: 'cancel', label: 'لغو فروش جاری / بستن پنجره', defaultKey: 'Escape' },
]);

export type ShortcutBindings = Readonly<Record<ShortcutAction, string>>;

export function defaultBindings(): ShortcutBindings {
  return Object.fromEntries(shortcutActions.map((a) => [a.id, a.defaultKey])) as Record<ShortcutAction, string>;
}

/**
 * The defaults with a stored map laid over them. Only known actions with a non-empty text key are
 * taken, so a damaged record can never leave an action without a key.
 */
export function layBindings(stored: Readonly<Record<string, unknown>> | null | undefined): ShortcutBindings {
  const bindings = { ...defaultBindings() } as Record<ShortcutAction, string>;
  for (const { id } of shortcutActions) {
    const key = stored?.[id];
    if (typeof key === 'string' && key !== '') bindings[id] = key;
  }
  return bindings;
}
