import type { Kala } from '../../store';
import { normalizeSearchText } from './normalize-search-text';

/** One searchable item with its texts normalised once, when the index is built. */
export interface ProductIndexEntry<T> {
  readonly item: T;
  readonly normalizedName: string;
  readonly normalizedCode: string;
  readonly normalizedBarcodes: readonly string[];
  /** The first letter of every word of the name, joined. */
  readonly initials: string;
}

/** How the index reads the name, the code and the barcodes of an item. */
export interface ProductAccessors<T> {
  name(item: T): string | null | undefined;
  code(item: T): string | null | undefined;
  barcodes(item: T): readonly string[];
}

/** The accessors every page uses for catalogue items. */
export const KALA_ACCESSORS: ProductAccessors<Kala> = {
  name: (kala) => kala.name,
  code: (kala) => kala.code,
  barcodes: (kala) => (kala.barcodes ?? []).map((b) => b.barcode),
};

export const DEFAULT_SEARCH_LIMIT = 25;

function initialsOf(name: string): string {
  if (name === '') return '';
  let initials = '';
  for (const word of name.split(' ')) {
    const first = word.codePointAt(0);
    if (first !== undefined) initials += String.fromCodePoint(first);
  }
  return initials;
}

/** The search index of a list, in the list's order (the tie-break of every search). */
export function buildProductIndex<T>(items: readonly T[], accessors: ProductAccessors<T>): ProductIndexEntry<T>[] {
  return items.map((item) => {
    const normalizedName = normalizeSearchText(accessors.name(item));
    return {
      item,
      normalizedName,
      normalizedCode: normalizeSearchText(accessors.code(item)),
      normalizedBarcodes: accessors.barcodes(item).map((b) => normalizeSearchText(b)),
      initials: initialsOf(normalizedName),
    };
  });
}

/** Whether the characters of `needle` occur in `hay` in the same order (one greedy pass). */
function isSubsequence(needle: string, hay: string): boolean {
  let at = 0;
  for (const ch of needle) {
    at = hay.indexOf(ch, at);
    if (at < 0) return false;
    at += ch.length;
  }
  return true;
}

function isExactHit(entry: ProductIndexEntry<unknown>, q: string): boolean {
  return entry.normalizedCode === q || entry.normalizedBarcodes.includes(q);
}

/**
 * The items that match a query, best first: exact code or barcode hits alone when there are any,
 * otherwise four tiers of name matches (prefix, every word, initials, subsequence), each in index
 * order. Pass `Infinity` for no limit.
 */
export function searchProducts<T>(
  index: readonly ProductIndexEntry<T>[],
  query: string | null | undefined,
  limit: number = DEFAULT_SEARCH_LIMIT,
): T[] {
  if (!(limit > 0)) return [];
  const q = normalizeSearchText(query);
  if (q === '') return firstItems(index, limit);

  const exact: T[] = [];
  const tiers: T[][] = [[], [], [], []];
  const tokens = q.split(' ').filter((t) => t !== '');
  // Tiers past `deepest` cannot reach the result any more: the ones above already fill it. The
  // pass still runs to the end, since one exact hit anywhere replaces every tier.
  let deepest = 3;
  let filled = 0;
  for (const entry of index) {
    if (isExactHit(entry, q)) {
      if (exact.length < limit) exact.push(entry.item);
      continue;
    }
    if (exact.length > 0) continue;
    const tier = tierOf(entry, q, tokens, deepest);
    if (tier < 0) continue;
    tiers[tier].push(entry.item);
    filled++;
    while (deepest > 0 && filled - tiers[deepest].length >= limit) filled -= tiers[deepest--].length;
  }
  if (exact.length > 0) return exact;
  const result: T[] = [];
  for (const tier of tiers) {
    for (const item of tier) {
      if (result.length >= limit) return result;
      result.push(item);
    }
  }
  return result;
}

function firstItems<T>(index: readonly ProductIndexEntry<T>[], limit: number): T[] {
  const result: T[] = [];
  for (const entry of index) {
    if (result.length >= limit) break;
    result.push(entry.item);
  }
  return result;
}

/** The tier (0-3) an entry belongs to, or -1 when it meets none of those up to `deepest`. */
function tierOf(entry: ProductIndexEntry<unknown>, q: string, tokens: readonly string[], deepest: number): number {
  const name = entry.normalizedName;
  if (name.startsWith(q) || entry.normalizedCode.startsWith(q)) return 0;
  if (deepest < 1) return -1;
  if (tokens.every((t) => name.includes(t))) return 1;
  if (deepest < 2) return -1;
  if (entry.initials !== '' && entry.initials.includes(q)) return 2;
  if (deepest < 3) return -1;
  return isSubsequence(q, name) ? 3 : -1;
}
