import { formatMoneyInput } from '../text';

/**
 * Shows the canonical amount in the field the operator is typing in, when what the field shows
 * differs from it (a leading zero, a "-"). The binding alone would keep such characters, since the
 * bound value does not change. The caret stays before the same number of digits from the end.
 */
export function showAmount(field: HTMLInputElement, digits: string): void {
  const wanted = digits === '' ? '' : formatMoneyInput(digits);
  if (field.value === wanted) return;
  const caret = field.selectionEnd;
  const digitsAfter = caret === null ? 0 : countDigits(field.value.slice(caret));
  field.value = wanted;
  if (caret === null || field.ownerDocument.activeElement !== field) return;
  let at = wanted.length;
  for (let seen = 0; at > 0 && seen < digitsAfter; at--) if (isDigit(wanted[at - 1])) seen++;
  field.setSelectionRange(at, at);
}

function countDigits(text: string): number {
  let count = 0;
  for (const ch of text) if (isDigit(ch)) count++;
  return count;
}

function isDigit(ch: string): boolean {
  return /[0-9\u06f0-\u06f9\u0660-\u0669]/.test(ch);
}
