import { quantityText, readQuantity } from '../../sale-core/cart-quantity';
import { QTY_SCALE, figureRefusal, normalizeDigits, readTypedMoney } from '../../text';
import { plainQuantity } from './quantity-text';
import type { LineDraft } from './widget-line';

export const QTY_NOT_POSITIVE_MESSAGE = 'تعداد باید مثبت باشد.';
export const WHOLE_QTY_MESSAGE = 'این کالا به تعداد صحیح فروخته میشود.';

/** What the line sheet holds while it is open: the quantity as typed, the price and discount as digits. */
export interface SheetFields {
  readonly qty: string;
  readonly price: string;
  readonly discount: string;
  readonly note: string;
}

/** The four fields of a draft that saving replaces. */
export interface SheetValues {
  readonly teadad: string;
  readonly mablaghVahed: string;
  readonly takhfif: string;
  readonly tozihat: string;
}

export type SheetSave = { readonly ok: true; readonly values: SheetValues } | { readonly ok: false; readonly error: string };

/**
 * The quantity as typed: ASCII digits and points. "٫", the point the keypad shows, reads as the
 * point before anything is dropped, so "۱٫۵" stays 1.5 instead of turning into 15.
 */
export function sheetQtyInput(text: string): string {
  return normalizeDigits(text).replace(/\u066b/g, '.').replace(/[^0-9.]/g, '');
}

/**
 * A money field's text with ASCII digits and without separators; an empty field is "0". Anything
 * else stays (a decimal point, a letter) for saving to refuse by the field's name: dropped, it
 * would run the digits together into another amount.
 */
export function sheetMoneyInput(text: string): string {
  const kept = normalizeDigits(text).replace(/[,\u066c\s]/g, '');
  return kept === '' ? '0' : kept;
}

/** The sheet's money fields as it labels them, for the refusals that name them. */
export const SHEET_PRICE_FIELD = 'قیمت واحد';
export const SHEET_DISCOUNT_FIELD = 'تخفیف ردیف';

/** The fields of a sheet opened on a draft: «2.000» shows as «2». */
export function openSheetFields(draft: LineDraft): SheetFields {
  const scaled = readQuantity(draft.teadad);
  // A stored amount is whole rials; anything after a point is not part of it.
  const whole = (value: string | null | undefined) => sheetMoneyInput((value ?? '').split('.')[0]);
  return {
    qty: scaled === null ? '' : plainQuantity(scaled),
    price: whole(draft.mablaghVahed),
    discount: whole(draft.takhfif),
    note: draft.tozihat ?? '',
  };
}

/**
 * "+" or "−" on the quantity (an empty or unreadable one reads 0), in exact steps so that 2.3 − 1
 * is 1.3. Null when the step is refused: a weighed item never goes to 0 or below, any other item
 * stays at 1 or more.
 */
export function stepSheetQty(qty: string, step: 1 | -1, vazni: boolean): string | null {
  const next = (readQuantity(qty) ?? 0n) + BigInt(step) * QTY_SCALE;
  if (vazni) return next <= 0n ? null : plainQuantity(next);
  return plainQuantity(next < QTY_SCALE ? QTY_SCALE : next);
}

/** Quantity × price − discount on plain numbers, rounded to whole rials; 0 unless above 0. */
export function sheetTotal(fields: SheetFields): number {
  const total = Number(fields.qty) * Number(fields.price) - Number(fields.discount);
  return Number.isFinite(total) && total > 0 ? Math.round(total) : 0;
}

/** The checks of saving, in order, and the values saved. */
export function checkSheetSave(fields: SheetFields, vazni: boolean): SheetSave {
  const scaled = readQuantity(fields.qty);
  const teadad = scaled === null ? null : quantityText(scaled);
  // A quantity that is 0 at three decimals is refused here, not later when the sale is checked.
  if (scaled === null || scaled <= 0n || teadad === '0.000') return { ok: false, error: QTY_NOT_POSITIVE_MESSAGE };
  if (!vazni && scaled % QTY_SCALE !== 0n) return { ok: false, error: WHOLE_QTY_MESSAGE };
  const price = readTypedMoney(fields.price);
  if (!price.ok) return { ok: false, error: figureRefusal(SHEET_PRICE_FIELD, price.problem) };
  const discount = readTypedMoney(fields.discount);
  if (!discount.ok) return { ok: false, error: figureRefusal(SHEET_DISCOUNT_FIELD, discount.problem) };
  return {
    ok: true,
    values: { teadad: teadad!, mablaghVahed: price.value, takhfif: discount.value, tozihat: fields.note.trim() },
  };
}
