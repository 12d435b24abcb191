import type { ShortcutAction } from '../shortcuts';

export interface SaleKeyDeps {
  /** A dialog or overlay that takes the keyboard is open. */
  blocked(): boolean;
  matches(event: KeyboardEvent, action: ShortcutAction): boolean;
  openCustomerPicker(): void;
}

/** The sale page's keys, pressed anywhere in the document while the page is open. */
export class SaleKeyHandling {
  constructor(private readonly deps: SaleKeyDeps) {}

  onGlobalKeydown(event: KeyboardEvent): void {
    if (event.defaultPrevented || this.deps.blocked()) return;
    if (this.deps.matches(event, 'customer')) {
      event.preventDefault();
      this.deps.openCustomerPicker();
    }
  }
}
