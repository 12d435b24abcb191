import { signal, type WritableSignal } from '@angular/core';

import { itemRefusal, quantityText, readQuantity, type CartLine, type CartService } from '../sale-core';
import type { Kala } from '../store';
import { addLineDraft, applyLineDraft, editLineDraft, type CartSheetDraft } from '../sale/widgets';

const ONE = 1_000_000n;

/** A full-screen overlay of the phone's order page; while it is shown, Back runs `hide`. */
export class PhoneOverlay {
  private readonly shown = signal(false);
  readonly open = this.shown.asReadonly();

  show(): void {
    this.shown.set(true);
  }

  readonly hide = (): void => this.shown.set(false);
}

/** The order page's phone overlays: the review, the order list and the line sheet. */
export class SefareshPhone {
  readonly review = new PhoneOverlay();
  readonly list = new PhoneOverlay();
  /** The line sheet is an overlay of the page while it is shown. */
  readonly sheetDraft = signal<CartSheetDraft | null>(null);

  constructor(
    private readonly cart: CartService,
    private readonly catalogue: () => readonly Kala[],
    private readonly error: WritableSignal<string>,
  ) {}

  /** Opens only with lines, and with the error of an earlier attempt cleared. */
  openReview(): void {
    if (this.cart.lineCount() === 0) return;
    this.error.set('');
    this.review.show();
  }

  /** A pick: the item's line with its quantity raised, or a new line at the list price. */
  openAddSheet(item: Kala, qty: string | null): void {
    const line = this.cart.lineForKala(item.id);
    if (line) {
      const by = qty === null ? ONE : (readQuantity(qty) ?? ONE);
      this.openEditSheet(line, quantityText((readQuantity(line.teadad) ?? 0n) + by));
      return;
    }
    // An item whose own figures the cart cannot take is refused before the sheet shows them.
    const refused = itemRefusal(item);
    if (refused) this.error.set(refused);
    else this.sheetDraft.set(addLineDraft(item, qty));
  }

  openEditSheet(line: CartLine, teadad: string = line.teadad): void {
    const item = this.catalogue().find((k) => String(k.id) === String(line.kalaId)) ?? null;
    this.sheetDraft.set(editLineDraft(line, item, teadad));
  }

  saveSheet(draft: CartSheetDraft): void {
    this.sheetDraft.set(null);
    const refused = applyLineDraft(this.cart, draft);
    if (refused) this.error.set(refused);
  }

  removeSheetLine(): void {
    const uuid = this.sheetDraft()?.clientUuid;
    this.sheetDraft.set(null);
    if (uuid) this.cart.removeLine(uuid);
  }

  closeSheet(): void {
    this.sheetDraft.set(null);
  }

  closeAll(): void {
    this.review.hide();
    this.list.hide();
    this.closeSheet();
  }
}
