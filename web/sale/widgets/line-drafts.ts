import { listPrice, refusalText } from '../../sale-core/line-figures';
import type { CartLine, CartService } from '../../sale-core';
import type { Kala } from '../../store';
import type { LineDraft } from './widget-line';

const LINE_NOT_ADDED = 'کالا اضافه نشد.';
/** What a page says of a line edit the cart refused without a sentence of its own. */
export const LINE_NOT_CHANGED = 'ردیف تغییر نکرد.';

/** The line sheet's draft as a page applies it to its cart. */
export interface CartSheetDraft extends LineDraft {
  /** The item; null when an edited line's item is no longer in the catalogue. */
  readonly kala: Kala | null;
  /** The edited line's; null for a new line. */
  readonly clientUuid: string | null;
}

/** A new line of the item: the quantity given (or 1), its list price when above 0, no discount. */
export function addLineDraft(kala: Kala, qty: string | null): CartSheetDraft {
  return {
    mode: 'add',
    kala,
    clientUuid: null,
    name: kala.name,
    vahedName: kala.vahedName,
    mojodi: kala.mojodi ?? undefined,
    vazni: kala.vazni ?? false,
    teadad: qty ?? '1',
    mablaghVahed: listPrice(kala),
    takhfif: '0',
    tozihat: '',
  };
}

/** The cart line as the sheet edits it, at the quantity given. */
export function editLineDraft(line: CartLine, kala: Kala | null, teadad: string = line.teadad): CartSheetDraft {
  return {
    mode: 'edit',
    kala,
    clientUuid: line.clientUuid,
    name: line.kalaName,
    vahedName: line.vahedName,
    mojodi: kala?.mojodi ?? undefined,
    vazni: kala?.vazni ?? false,
    teadad,
    mablaghVahed: line.mablaghVahed,
    takhfif: line.takhfif,
    tozihat: line.tozihat ?? '',
  };
}

/**
 * The saved sheet: an edit replaces its line's four fields at once, an add becomes a line never
 * merged. Gives the cart's Persian refusal, naming the item (a quantity it cannot read, figures
 * it cannot sell with, an edit that would take the line or the cart past 15 digits), or null; a
 * refused edit leaves the line as it was.
 */
export function applyLineDraft(cart: CartService, draft: CartSheetDraft): string | null {
  const fields = { teadad: draft.teadad, mablaghVahed: draft.mablaghVahed, takhfif: draft.takhfif, tozihat: draft.tozihat ?? '' };
  if (draft.mode === 'edit' && draft.clientUuid) {
    try {
      cart.editLine(draft.clientUuid, fields);
    } catch (err) {
      return refusalText(err, LINE_NOT_CHANGED);
    }
  } else if (draft.kala) {
    try {
      cart.addLine(draft.kala, fields);
    } catch (err) {
      return refusalText(err, LINE_NOT_ADDED);
    }
  }
  return null;
}
