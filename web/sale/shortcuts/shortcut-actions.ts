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
 * The defaults with a stored map laid over them, every key bound to one action at most. Only known
 * actions with a non-empty text key are taken, so a damaged record can never leave an action
 * without a key. A key that typing needs, stored for an action that acts inside fields before such
 * keys were refused, would fire while the cashier types: that action keeps its default key, and the
 * log says so.
 *
 * An action that falls back to its default (its key refused, or missing from a map stored before
 * the action existed) may find that default stored for another action. The sale page answers the
 * first action that matches a key, so the other one would lose its key in silence: instead the
 * stored key that holds the default gives way and its own action falls back too, and so on down
 * the chain. Only those bindings are lost, the rest of the cashier's map stays, and the defaults
 * can never clash with one another. A key stored for two actions (which a rebind never writes)
 * sends both back to their defaults, since nothing tells which of them the cashier meant.
 */
export function layBindings(stored: Readonly<Record<string, unknown>> | null | undefined): ShortcutBindings {
  const kept = new Map<ShortcutAction, string>();
  for (const { id, defaultKey } of shortcutActions) {
    const key = stored?.[id];
    if (typeof key !== 'string' || key === '') continue;
    if (typingKeyRefused(id, key)) {
      console.warn(`[shortcuts] the stored key ${JSON.stringify(key)} of "${id}" is one typing needs; "${defaultKey}" is used instead`);
      continue;
    }
    kept.set(id, key);
  }
  const giveWay = (id: ShortcutAction, why: string) => {
    const action = shortcutActions.find((a) => a.id === id)!;
    console.warn(`[shortcuts] the stored key ${JSON.stringify(kept.get(id))} of "${id}" gives way (${why}); "${action.defaultKey}" is used instead`);
    kept.delete(id);
  };
  const shared = [...kept].filter(([id, key]) => [...kept].some(([other, k]) => other !== id && k === key));
  for (const [id] of shared) giveWay(id, 'another action has the same stored key');
  // Every clash takes a binding away, so the chain ends, at the latest with the defaults alone.
  for (let clash = true; clash; ) {
    clash = false;
    for (const { id, defaultKey } of shortcutActions) {
      if (kept.has(id)) continue;
      const holder = [...kept].find(([, key]) => key === defaultKey)?.[0];
      if (holder === undefined) continue;
      giveWay(holder, `it is the default key of "${id}"`);
      clash = true;
    }
  }
  return Object.fromEntries(shortcutActions.map(({ id, defaultKey }) => [id, kept.get(id) ?? defaultKey])) as Record<ShortcutAction, string>;
}
