// The rules of the exit-slip form as plain functions. Quantities are exact: decimals are scaled to
// integers as the store does, so what the page allows is what the store's check allows.
import { MAX_MONEY_DIGITS, normalizeDigits, readTypedQuantity, toFa } from '../text';
import { scaledDecimal, type GhabzLine, type HavaleBaz, type HavaleLine } from '../store';

const SCALE_DIGITS = 6;
/** The smallest scaled quantity whose whole part has more digits than the register holds. */
const QUANTITY_LIMIT = 10n ** BigInt(MAX_MONEY_DIGITS + SCALE_DIGITS);

/** A scaled quantity as the shortest decimal text: 2, 2.5, 0.3. */
export function scaledText(scaled: bigint): string {
  const negative = scaled < 0n;
  const digits = (negative ? -scaled : scaled).toString().padStart(SCALE_DIGITS + 1, '0');
  const whole = digits.slice(0, -SCALE_DIGITS);
  const fraction = digits.slice(-SCALE_DIGITS).replace(/0+$/, '');
  return `${negative ? '-' : ''}${whole}${fraction ? `.${fraction}` : ''}`;
}

/**
 * What a quantity field keeps of the typed text: digits of any kind as ASCII digits, where the
 * Persian decimal separator "٫" is a decimal point too, so 2٫5 is 2.5. Nothing else is dropped: a
 * letter, a sign or an exponent stays for the save to refuse by the line's name, since dropping
 * it would run the digits into another quantity (1e5 is no 15, -3 no 3).
 */
export function quantityFieldText(typed: string): string {
  return normalizeDigits(typed).replace(/\u066b/g, '.');
}

/** max(0, `baghimande` − held) of a draft line, scaled. */
export function remainingOf(line: HavaleLine, held: ReadonlyMap<string, bigint>): bigint {
  const remaining = (scaledDecimal(line.baghimande) ?? 0n) - (held.get(String(line.anbarHavaleKalaId)) ?? 0n);
  return remaining > 0n ? remaining : 0n;
}

/** The drafts to choose from: open, not deleted, found by number or customer when searched. */
export function listedDrafts(drafts: readonly HavaleBaz[], held: ReadonlyMap<string, bigint>, search: string): HavaleBaz[] {
  const q = normalizeDigits(search.trim()).toLowerCase();
  return drafts.filter(
    (draft) =>
      !draft.deleted &&
      (draft.kalaList ?? []).some((line) => remainingOf(line, held) > 0n) &&
      (q === '' ||
        normalizeDigits(String(draft.shomare ?? '')).toLowerCase().includes(q) ||
        normalizeDigits(String(draft.customerName ?? '')).toLowerCase().includes(q)),
  );
}

export const NO_LINES = 'تعداد حداقل یک ردیف را وارد کنید.';

/** A typed quantity that is not a number: the whole slip is refused, naming the line. */
export function unreadableQuantity(name: string): string {
  return `تعداد «${name}» عدد درستی نیست.`;
}

/** A quantity whose whole part is longer than any figure the register holds. */
export function tooLongQuantity(name: string): string {
  return `تعداد «${name}» بیش از ${toFa(MAX_MONEY_DIGITS)} رقم است.`;
}

export function overRemaining(name: string, remaining: bigint): string {
  return `تعداد «${name}» بیشتر از مانده (${toFa(scaledText(remaining))}) است.`;
}

/**
 * The slip's lines in the draft's order from the typed quantities: blank and zero entries are
 * skipped; a quantity that is not a number, or is above what remains, refuses the whole slip.
 */
export function takeLines(
  draft: HavaleBaz,
  typed: Readonly<Record<string, string>>,
  held: ReadonlyMap<string, bigint>,
): { lines: GhabzLine[] } | { error: string } {
  const lines: GhabzLine[] = [];
  for (const line of draft.kalaList ?? []) {
    const text = typed[String(line.anbarHavaleKalaId)] ?? '';
    if (text.trim() === '') continue;
    const qty = readTypedQuantity(text);
    if (qty === null) return { error: unreadableQuantity(line.name) };
    if (qty >= QUANTITY_LIMIT) return { error: tooLongQuantity(line.name) };
    if (qty === 0n) continue;
    const remaining = remainingOf(line, held);
    if (qty > remaining) return { error: overRemaining(line.name, remaining) };
    lines.push({ anbarHavaleKalaId: line.anbarHavaleKalaId, teadad: scaledText(qty) });
  }
  return lines.length === 0 ? { error: NO_LINES } : { lines };
}
