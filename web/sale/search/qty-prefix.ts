import { normalizeDigits } from '../../text';

/** A quantity typed before the search text: "2.5*شیر" arms 2.5 for the next item. */
export interface QtyPrefix {
  /** ASCII digits with at most one decimal point. */
  readonly qty: string;
  /** Everything after the "*". */
  readonly rest: string;
}

// Only the ASCII point is a decimal point here: the Arabic separator "٫" and spaces make the
// text an ordinary search, so a name that merely starts with a number is never read as a quantity.
const QTY_PREFIX = /^([0-9]+(?:\.[0-9]+)?)\*([\s\S]*)$/;

export function parseQtyPrefix(text: string | null | undefined): QtyPrefix | null {
  const match = QTY_PREFIX.exec(normalizeDigits(text ?? ''));
  return match ? { qty: match[1], rest: match[2] } : null;
}
