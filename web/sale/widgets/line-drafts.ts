import type { CartLine, CartService } from '../../sale-core';
import type { Kala } from '../../store';
import type { LineDraft } from './widget-line';

const LINE_NOT_ADDED = 'کالا اضافه نشد.';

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
    vazni: kala.vazni === true,
    teadad: qty ?? '1',
    mablaghVahed: Number(kala.sellPrice ?? '') > 0 ? String(kala.sellPrice) : '0',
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
    vazni: kala?.vazni === true,
    teadad,
    mablaghVahed: line.mablaghVahed,
    takhfif: line.takhfif,
    tozihat: line.tozihat ?? '',
  };
}

/**
 * The saved sheet: an edit replaces its line's four fields, an add becomes a line never merged.
 * Gives the cart's Persian refusal of an added line (a quantity it cannot read, figures it cannot
 * sell with), or null.
 */
export function applyLineDraft(cart: CartService, draft: CartSheetDraft): string | null {
  if (draft.mode === 'edit' && draft.clientUuid) {
    cart.updateLineTeadad(draft.clientUuid, draft.teadad);
    cart.updateLinePrice(draft.clientUuid, draft.mablaghVahed);
    cart.updateLineDiscount(draft.clientUuid, draft.takhfif);
    cart.updateLineTozihat(draft.clientUuid, draft.tozihat ?? '');
  } else if (draft.kala) {
    try {
      cart.addLine(draft.kala, {
        teadad: draft.teadad,
        mablaghVahed: draft.mablaghVahed,
        takhfif: draft.takhfif,
        tozihat: draft.tozihat ?? '',
      });
    } catch (err) {
      return err instanceof Error && err.message ? err.message : LINE_NOT_ADDED;
    }
  }
  return null;
}
