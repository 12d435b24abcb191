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
  let initials = '';
  let wordStart = true;
  for (let i = 0; i < name.length; i++) {
    const unit = name.charCodeAt(i);
    if (unit === 0x20) {
      wordStart = true;
    } else if (wordStart) {
      wordStart = false;
      // A letter outside the basic plane takes two code units: keep both.
      initials += unit >= 0xd800 && unit <= 0xdbff ? name.slice(i, i + 2) : name[i];
    }
  }
  return initials;
}

/**
 * What a search keeps beside an index it has seen: where each code and barcode sits, so an exact
 * hit needs no pass over the list, and for each name a mask of the characters in it, so a name
 * that lacks a character of the query is passed over without string searches. An index is never
 * changed once built.
 */
interface IndexTables {
  readonly exact: Map<string, number | number[]>;
  readonly nameMasks: Int32Array;
}

const indexTables = new WeakMap<readonly ProductIndexEntry<unknown>[], IndexTables>();

/** One bit per character class (the low five bits of its code unit); spaces left out. */
function charMask(text: string): number {
  let mask = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit !== 0x20) mask |= 1 << (unit & 31);
  }
  return mask;
}

function tablesOf(index: readonly ProductIndexEntry<unknown>[]): IndexTables {
  const known = indexTables.get(index);
  if (known) return known;
  const exact = new Map<string, number | number[]>();
  const add = (key: string, at: number) => {
    if (key === '') return;
    const seen = exact.get(key);
    if (seen === undefined) exact.set(key, at);
    else if (typeof seen === 'number') {
      if (seen !== at) exact.set(key, [seen, at]);
    } else if (seen[seen.length - 1] !== at) seen.push(at);
  };
  const nameMasks = new Int32Array(index.length);
  for (let i = 0; i < index.length; i++) {
    const entry = index[i];
    add(entry.normalizedCode, i);
    for (const barcode of entry.normalizedBarcodes) add(barcode, i);
    nameMasks[i] = charMask(entry.normalizedName);
  }
  const tables = { exact, nameMasks };
  indexTables.set(index, tables);
  return tables;
}

/** The search index of a list, in the list's order (the tie-break of every search). */
export function buildProductIndex<T>(items: readonly T[], accessors: ProductAccessors<T>): ProductIndexEntry<T>[] {
  const index = items.map((item) => {
    const normalizedName = normalizeSearchText(accessors.name(item));
    return {
      item,
      normalizedName,
      normalizedCode: normalizeSearchText(accessors.code(item)),
      normalizedBarcodes: accessors.barcodes(item).map((b) => normalizeSearchText(b)),
      initials: initialsOf(normalizedName),
    };
  });
  tablesOf(index);
  return index;
}

/** Whether the characters of `needle` occur in `hay` in the same order (one greedy pass). */
function isSubsequence(needle: string, hay: string): boolean {
  const n = needle.length;
  let j = 0;
  for (let i = 0; i < hay.length && j < n; i++) {
    const unit = needle.charCodeAt(j);
    if (hay.charCodeAt(i) !== unit) continue;
    if (unit >= 0xd800 && unit <= 0xdbff) {
      // A character outside the basic plane matches only as a whole pair.
      if (hay.charCodeAt(i + 1) === needle.charCodeAt(j + 1)) {
        i++;
        j += 2;
      }
      continue;
    }
    j++;
  }
  return j >= n;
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
  if (q === '') return index.slice(0, Math.min(limit, index.length)).map((entry) => entry.item);
  const exact = tablesOf(index).exact.get(q);
  if (typeof exact === 'number') return [index[exact].item];
  if (exact) return exact.slice(0, Math.min(limit, exact.length)).map((i) => index[i].item);
  return rankedMatches(index, q, limit);
}

function rankedMatches<T>(index: readonly ProductIndexEntry<T>[], q: string, limit: number): T[] {
  const tokens = q.split(' ').filter((t) => t !== '');
  const masks = tablesOf(index).nameMasks;
  const qMask = charMask(q);
  const tiers: T[][] = [[], [], [], []];
  // Tiers past `deepest` cannot reach the result any more: the ones above already fill it.
  let deepest = 3;
  for (let i = 0; i < index.length; i++) {
    const entry = index[i];
    // Every name tier needs each character of the query somewhere in the name; the code prefix does not.
    const tier =
      (masks[i] & qMask) === qMask ? tierOf(entry, q, tokens, deepest) : entry.normalizedCode.startsWith(q) ? 0 : -1;
    if (tier < 0 || tiers[tier].length >= limit) continue;
    tiers[tier].push(entry.item);
    while (deepest > 0 && countAbove(tiers, deepest) >= limit) deepest--;
    if (tiers[0].length >= limit) break;
  }
  const result: T[] = [];
  for (const tier of tiers) {
    for (const item of tier) {
      if (result.length >= limit) return result;
      result.push(item);
    }
  }
  return result;
}

function countAbove(tiers: readonly unknown[][], tier: number): number {
  let count = 0;
  for (let t = 0; t < tier; t++) count += tiers[t].length;
  return count;
}

/** The tier (0-3) an entry belongs to, or -1 when it meets none of those up to `deepest`. */
function tierOf(entry: ProductIndexEntry<unknown>, q: string, tokens: readonly string[], deepest: number): number {
  const name = entry.normalizedName;
  if (name.startsWith(q) || entry.normalizedCode.startsWith(q)) return 0;
  if (deepest < 1) return -1;
  let everyToken = true;
  for (let t = 0; t < tokens.length && everyToken; t++) everyToken = name.includes(tokens[t]);
  if (everyToken) return 1;
  if (deepest < 2) return -1;
  if (entry.initials !== '' && entry.initials.includes(q)) return 2;
  if (deepest < 3) return -1;
  return isSubsequence(q, name) ? 3 : -1;
}
