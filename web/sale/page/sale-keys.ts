import type { PaymentNoe } from '../../store';
import type { ShortcutAction } from '../shortcuts';

export interface SaleKeyDeps {
  /** The card overlay's phase, or null while it is not shown: the keys are the overlay's then. */
  cardPhase(): 'waiting' | 'failed' | 'uncertain' | 'spare' | 'paid' | null;
  /** A dialog that takes every key is open. */
  blocked(): boolean;
  matches(event: KeyboardEvent, action: ShortcutAction): boolean;
  tileLayout(): boolean;
  tableMode(): boolean;
  editing(): boolean;
  hasLines(): boolean;
  /** The page's focus rule: the search box, after the next render. */
  focusEntry(): void;
  focusSearchBox(): void;
  focusGridSearch(): void;
  openCustomerPicker(): void;
  hold(): void;
  focusHeaderDiscount(): void;
  focusCashReceived(): void;
  openPayment(): void;
  submitNew(): void;
  cancelSale(): void;
  toggleMethod(noe: PaymentNoe): void;
  /**
   * Takes what was typed into the field as leaving it does (its change event); false when the
   * page refused it, so that the key which stores the cart does nothing beside the refusal.
   */
  takeTyped(field: TextField): boolean;
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

/**
 * The field's change, as leaving it reports it, handled before the key that stores the cart reads
 * it: the cart's gate takes a figure at once, refuses it (the page's alert), or asks first (its
 * question open). False unless it was taken, so that the key does nothing beside the refusal or
 * the question; the alert shown before stays when the field brings none.
 */
export function takeTypedField(
  field: TextField,
  pageError: { (): string; set(text: string): void },
  questionOpen: () => boolean,
): boolean {
  const shown = pageError();
  pageError.set('');
  field.dispatchEvent(new Event('change', { bubbles: true }));
  const refusal = pageError();
  if (refusal === '') pageError.set(shown);
  return refusal === '' && !questionOpen();
}

/** The digits the payment panel shows on its method chips. */
const METHOD_KEYS: Readonly<Record<string, PaymentNoe>> = { '1': 'naghd', '2': 'pos', '3': 'nasie', '4': 'enteghal' };

interface KeyRule {
  /** Whether the rule takes the key; the first that does is the only one applied. */
  fits(event: KeyboardEvent, inField: boolean): boolean;
  /** Whether the key's own action (typing, scrolling) is stopped. */
  prevent: boolean;
  run(event: KeyboardEvent): void;
}

/**
 * The sale page's keys, pressed anywhere in the document while the page is open. The first rules
 * act in fields too, so the cashier reaches them while typing; the bare keys after them ("1",
 * "/", Enter) would type or press something there, so they act only outside fields.
 */
export class SaleKeyHandling {
  private readonly rules: readonly KeyRule[];

  constructor(private readonly deps: SaleKeyDeps) {
    const d = deps;
    const is = (action: ShortcutAction) => (event: KeyboardEvent) => d.matches(event, action);
    const table = () => !d.tileLayout();
    this.rules = [
      // The physical key, so a Persian layout (where it types "ذ") works the same.
      { fits: (e) => e.altKey && e.code === 'KeyB', prevent: true, run: () => d.focusEntry() },
      {
        fits: (e) => e.key === 'F3' || d.matches(e, 'search'),
        prevent: true,
        run: () => (table() ? d.focusSearchBox() : d.focusGridSearch()),
      },
      { fits: is('customer'), prevent: true, run: () => d.openCustomerPicker() },
      { fits: is('hold'), prevent: true, run: (e) => !d.tableMode() && !d.editing() && this.typingTaken(e) && d.hold() },
      { fits: is('headerDiscount'), prevent: true, run: () => table() && d.focusHeaderDiscount() },
      { fits: is('cashReceived'), prevent: true, run: () => table() && d.focusCashReceived() },
      {
        fits: is('submit'),
        prevent: true,
        run: (e) => this.typingTaken(e) && (table() ? d.submitNew() : d.openPayment()),
      },
      {
        fits: (e) => table() && d.matches(e, 'cancel'),
        prevent: false,
        run: () => (d.hasLines() ? d.cancelSale() : d.focusEntry()),
      },
      {
        fits: (e, inField) => !inField && table() && Object.hasOwn(METHOD_KEYS, e.key),
        prevent: false,
        run: (e) => d.toggleMethod(METHOD_KEYS[e.key]),
      },
      { fits: (e, inField) => !inField && e.key === '/', prevent: true, run: () => !table() && d.focusGridSearch() },
      {
        fits: (e, inField) => !inField && e.key === 'Enter' && !table() && d.hasLines(),
        prevent: true,
        run: () => d.openPayment(),
      },
    ];
  }

  /** The field typed into since it last reported its edit, if any. */
  private typed: TextField | null = null;

  onFieldInput(event: Event): void {
    if (isTextField(event.target)) this.typed = event.target;
  }

  onFieldChange(event: Event): void {
    if (event.target === this.typed) this.typed = null;
  }

  /**
   * A field reports its edit only when it is left, and a key pressed in it leaves nothing: the
   * keys that store the cart take the field's typing first, so that what the field shows is what
   * is stored. False when it was refused.
   */
  private typingTaken(event: KeyboardEvent): boolean {
    const field = this.typed;
    if (field === null || field !== event.target) return true;
    this.typed = null;
    return this.deps.takeTyped(field);
  }

  onGlobalKeydown(event: KeyboardEvent): void {
    if (this.deps.cardPhase() !== null) return;
    if (event.defaultPrevented || this.deps.blocked() || inModalDialog(event.target)) return;
    const inField = isField(event.target);
    const rule = this.rules.find((r) => r.fits(event, inField));
    if (!rule) return;
    if (rule.prevent) event.preventDefault();
    rule.run(event);
  }
}

/**
 * A key pressed in a modal dialog belongs to that dialog, also one the page did not open (the
 * shell's sign-out question): its Enter presses the focused button and its Escape closes it, never
 * the sale's payment or its cancel beneath.
 */
function inModalDialog(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[aria-modal="true"]') !== null;
}

function isTextField(target: EventTarget | null): target is TextField {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
}

function isField(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}
