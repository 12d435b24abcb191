import { normalizeDigits } from '../../text';
import type { Kala } from '../../store';
import { searchProducts, type ProductIndexEntry } from '../search/product-index';
import { parseQtyPrefix } from '../search/qty-prefix';

/** The most tiles the grid draws at once. */
export const GRID_TILE_LIMIT = 200;

/** The index entries of one group, or all of them when no group is chosen. */
export function groupEntries(
  index: readonly ProductIndexEntry<Kala>[],
  groupId: string | null,
): readonly ProductIndexEntry<Kala>[] {
  return groupId === null ? index : index.filter((entry) => entry.item.groupId === groupId);
}

/** The search part of the grid's text: what follows a quantity prefix, else the whole text. */
export function gridSearchText(query: string): string {
  return parseQtyPrefix(query)?.rest ?? query;
}

/** The tiles for a text among the given entries. */
export function gridTiles(entries: readonly ProductIndexEntry<Kala>[], query: string): Kala[] {
  return searchProducts(entries, gridSearchText(query), GRID_TILE_LIMIT);
}

/**
 * What Enter in the grid's field sends to the page's code lookup, or null for nothing: any
 * non-empty text after the prefix, with the armed quantity and "*" in front.
 */
export function gridEnterCode(query: string, armedQty: string | null): string | null {
  const code = normalizeDigits(gridSearchText(query).trim());
  if (code === '') return null;
  return armedQty === null ? code : armedQty + '*' + code;
}
