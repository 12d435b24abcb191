import { normalizeDigits } from '../../text';
import { parseQtyPrefix } from './qty-prefix';

export type TypeaheadEnter<T> =
  | { readonly kind: 'none' }
  | { readonly kind: 'barcode'; readonly text: string }
  | { readonly kind: 'pick'; readonly item: T };

/**
 * What Enter in the search box does. A text of digits, or one equal to a known barcode, always goes
 * to the caller's barcode path even while names are listed, since the caller resolves codes too.
 */
export function decideTypeaheadEnter<T>(
  text: string,
  armedQty: string | null,
  highlighted: T | undefined,
  isKnownBarcode: (code: string) => boolean,
): TypeaheadEnter<T> {
  const code = normalizeDigits((parseQtyPrefix(text)?.rest ?? text).trim());
  const barcode: TypeaheadEnter<T> = { kind: 'barcode', text: armedQty !== null ? `${armedQty}*${code}` : code };
  if (code === '' && armedQty !== null) return { kind: 'none' };
  if (code !== '' && (/^[0-9]+$/.test(code) || isKnownBarcode(code))) return barcode;
  if (highlighted !== undefined) return { kind: 'pick', item: highlighted };
  if (code !== '') return barcode;
  return { kind: 'none' };
}
