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
  /**
   * The sale page answers the key in every field, the search box included; the row keys act only
   * in a row of the items table, where they are meant to stand in for typing.
   */
  readonly inFields: boolean;
}

export const shortcutActions: readonly ShortcutActionInfo[] = Object.freeze([
  { id: 'search', label: 'جستجوی کالا / بارکد', defaultKey: 'F2', inFields: true },
  { id: 'customer', label: 'انتخاب مشتری', defaultKey: 'F4', inFields: true },
  { id: 'hold', label: 'معلق (نگهداشت فاکتور)', defaultKey: 'F8', inFields: true },
  { id: 'headerDiscount', label: 'تخفیف کل فاکتور', defaultKey: 'F9', inFields: true },
  { id: 'submit', label: 'ثبت و پرداخت', defaultKey: 'F12', inFields: true },
  { id: 'cashReceived', label: 'وجه نقد دریافتی', defaultKey: 'F7', inFields: true },
  { id: 'qtyInc', label: 'افزایش تعداد ردیف انتخابشده', defaultKey: '+', inFields: false },
  { id: 'qtyDec', label: 'کاهش تعداد ردیف انتخابشده', defaultKey: '-', inFields: false },
  { id: 'deleteLine', label: 'حذف ردیف انتخابشده', defaultKey: 'Delete', inFields: false },
  { id: 'cancel', label: 'لغو فروش جاری / بستن پنجره', defaultKey: 'Escape', inFields: true },
]);

export type ShortcutBindings = Readonly<Record<ShortcutAction, string>>;

export function defaultBindings(): ShortcutBindings {
  return Object.fromEntries(shortcutActions.map((a) => [a.id, a.defaultKey])) as Record<ShortcutAction, string>;
}

/** Keys a cashier needs while typing in a field, besides every single printable character. */
const TYPING_KEYS = new Set(['Enter', 'Tab', 'Backspace', 'Delete']);

/**
 * Whether the key types or edits text. A single character counts even with Ctrl or Alt held: a
 * binding keeps only the key, so it would fire on the same character typed plainly.
 */
function isTypingKey(key: string): boolean {
  return TYPING_KEYS.has(key) || [...key].length === 1;
}

/** An action the sale page answers inside fields cannot have a key that typing needs. */
export function typingKeyRefused(action: ShortcutAction, key: string): boolean {
  return shortcutActions.find((a) => a.id === action)?.inFields === true && isTypingKey(key);
}

/**
 * The defaults with a stored map laid over them. Only known actions with a non-empty text key are
 * taken, so a damaged record can never leave an action without a key. A key that typing needs,
 * stored for an action that acts inside fields before such keys were refused, would fire while the
 * cashier types: that action keeps its default key, and the log says so.
 */
export function layBindings(stored: Readonly<Record<string, unknown>> | null | undefined): ShortcutBindings {
  const bindings = { ...defaultBindings() } as Record<ShortcutAction, string>;
  for (const { id, defaultKey } of shortcutActions) {
    const key = stored?.[id];
    if (typeof key !== 'string' || key === '') continue;
    if (typingKeyRefused(id, key)) {
      console.warn(`[shortcuts] the stored key ${JSON.stringify(key)} of "${id}" is one typing needs; "${defaultKey}" is used instead`);
      continue;
    }
    bindings[id] = key;
  }
  return bindings;
}
