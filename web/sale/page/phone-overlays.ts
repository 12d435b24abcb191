import { signal } from '@angular/core';

import { itemRefusal, type CartLine } from '../../sale-core';
import type { Kala } from '../../store';
import { addLineDraft, applyLineDraft, editLineDraft, type CartSheetDraft } from '../widgets';
import type { SalePageContext } from './context';
import { findKala, raisedQuantity } from './line-rules';

/** The line sheet's draft, with what the page needs to apply it. */
export type SaleLineDraft = CartSheetDraft;

/**
 * The phone's sheets over the sale page: the line sheet (add or edit one line) and the favourites
 * sheet. Each is an overlay of the page while it is open, so the device's Back closes it.
 */
export class PhoneOverlays {
  readonly sheetDraft = signal<SaleLineDraft | null>(null);
  readonly quickOpen = signal(false);

  constructor(
    private readonly page: SalePageContext,
    private readonly removeLine: (line: CartLine) => unknown,
  ) {}

  /**
   * A pick on the phone: raises the item's line when the cart has one that no card charge was made
   * for, else drafts a new line; an item whose own figures the cart cannot take is refused here,
   * naming it, before the sheet shows them.
   */
  openAddSheet(kala: Kala, qty: string | null): void {
    if (this.page.submitting()) return;
    this.page.pageError.set('');
    const line = this.page.cart.lineForKala(kala.id);
    if (line) {
      this.openEditSheet(line, raisedQuantity(line.teadad, qty));
      return;
    }
    const refused = itemRefusal(kala);
    if (refused) this.page.pageError.set(refused);
    else this.sheetDraft.set(addLineDraft(kala, qty));
  }

  openEditSheet(line: CartLine, teadad: string = line.teadad): void {
    if (this.page.submitting()) return;
    this.sheetDraft.set(editLineDraft(line, findKala(this.page.kalaList(), line.kalaId) ?? null, teadad));
  }

  /**
   * Applies the sheet: an edit to its line through the cart's gate (one that changes a line a card
   * charge was made for asks first); an add as a new line that is never merged.
   */
  onSheetSave(draft: SaleLineDraft): void {
    this.sheetDraft.set(null);
    const line = draft.clientUuid ? this.page.cart.lines().find((l) => l.clientUuid === draft.clientUuid) : undefined;
    if (!line) return this.applySheet(draft);
    const edit = { teadad: draft.teadad, mablaghVahed: draft.mablaghVahed, takhfif: draft.takhfif, tozihat: draft.tozihat ?? '' };
    this.page.submission.changeLines({ kind: 'edit', clientUuid: line.clientUuid, edit }, () => this.applySheet(draft));
  }

  private applySheet(draft: SaleLineDraft): void {
    const refused = applyLineDraft(this.page.cart, draft);
    if (refused) this.page.pageError.set(refused);
  }

  onSheetRemove(): void {
    const draft = this.sheetDraft();
    this.sheetDraft.set(null);
    const line = draft?.clientUuid ? this.page.cart.lines().find((l) => l.clientUuid === draft.clientUuid) : undefined;
    if (line) void this.removeLine(line);
  }

  closeSheet(): void {
    this.sheetDraft.set(null);
  }

  /** Opens the favourites sheet; `leaveFull` takes the search box out of its full-screen state. */
  openQuick(leaveFull: () => void): void {
    if (this.quickOpen()) return;
    leaveFull();
    this.quickOpen.set(true);
  }

  /** Closes the favourites sheet: its close button, Back, or the phone layout left. */
  readonly closeQuick = (): void => this.quickOpen.set(false);

  /** The screen is no longer a phone's: no phone sheet stays open. */
  closeAll(): void {
    this.closeQuick();
    this.closeSheet();
  }
}
