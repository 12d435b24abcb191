import { describe, expect, it } from 'vitest';

import type { Kala } from '../../store';
import { KALA_ACCESSORS, buildProductIndex, normalizeSearchText, parseQtyPrefix, searchProducts } from '.';

describe('normalizeSearchText', () => {
  it.each([
    ['Arabic yeh', '\u0639\u0644\u064a', '\u0639\u0644\u06cc'],
    ['yeh with hamza', '\u0645\u0626\u0631', '\u0645\u06cc\u0631'],
    ['Arabic kaf', '\u0643\u0627\u0644\u0627', '\u06a9\u0627\u0644\u0627'],
    ['teh marbuta', '\u062c\u0645\u0644\u0629', '\u062c\u0645\u0644\u0647'],
    ['alef with hamza above', '\u0623\u0628', '\u0627\u0628'],
    ['alef with hamza below', '\u0625\u0628', '\u0627\u0628'],
    ['alef with madda', '\u0622\u0628', '\u0627\u0628'],
    ['waw with hamza', '\u0645\u0624\u0645\u0646', '\u0645\u0648\u0645\u0646'],
    ['zero-width non-joiner removed, not spaced', '\u0645\u06cc\u200c\u0631\u0648\u0645', '\u0645\u06cc\u0631\u0648\u0645'],
    ['tatweel', '\u0634\u0640\u0640\u06cc\u0631', '\u0634\u06cc\u0631'],
    ['vowel sign (fatha, shadda)', '\u0628\u064e\u0651\u0646', '\u0628\u0646'],
    ['superscript alef and a Quranic mark', '\u0639\u0644\u0670\u06d6\u06cc', '\u0639\u0644\u06cc'],
    ['Persian digits', '\u06f1\u06f2\u06f3', '123'],
    ['Arabic-Indic digits', '\u0661\u0662\u0663', '123'],
    ['upper case, also beyond ASCII', 'ÄBC Shir', 'äbc shir'],
    ['runs of white space, tabs, ends', '  a \t\n b  ', 'a b'],
    ['empty', '', ''],
    ['absent', undefined, ''],
  ])('%s', (_case, input, expected) => {
    expect(normalizeSearchText(input)).toBe(expected);
  });

  it('removes a mark before folding, so a letter split by tatweel and a vowel still folds', () => {
    expect(normalizeSearchText('\u0643\u0640\u064e\u064a')).toBe('\u06a9\u06cc');
  });
});

function kala(code: string, name: string, barcodes: string[] = []): Kala {
  return {
    id: code,
    code,
    name,
    groupId: null,
    barcodes: barcodes.map((barcode) => ({ barcode })),
    vahedName: 'عدد',
    vazni: false,
    controlMojodi: false,
  } as Kala;
}

function names(items: Kala[]): string[] {
  return items.map((k) => k.name);
}

describe('searchProducts', () => {
  const shirKakao = kala('101', 'شیر کاکائو', ['6260300000016']);
  const kakaoShiri = kala('102', 'کاکائو شیری');
  const catalogue = [
    shirKakao,
    kakaoShiri,
    kala('1010', 'ماست کم\u200cچرب'),
    kala('2001', 'کیک یزدی', ['6260100000011', '111']),
    kala('2002', '111 بیسکویت'),
  ];
  const index = buildProductIndex(catalogue, KALA_ACCESSORS);

  it('builds entries with normalised texts and initials', () => {
    expect(index[2]).toMatchObject({ normalizedName: 'ماست کمچرب', normalizedCode: '1010', initials: 'مک' });
    expect(index[3].normalizedBarcodes).toEqual(['6260100000011', '111']);
    expect(buildProductIndex([kala('', '')], KALA_ACCESSORS)[0].initials).toBe('');
  });

  it.each([
    ['prefix before every-word match', 'کاکائو', ['کاکائو شیری', 'شیر کاکائو']],
    ['initials of a name of several words', 'شک', ['شیر کاکائو']],
    ['subsequence of the name', 'شرکئو', ['شیر کاکائو']],
    ['every token anywhere in the name, either order', 'کاکائو شیر', ['کاکائو شیری', 'شیر کاکائو']],
    ['Arabic kaf and yeh find the Persian letters', '\u0643\u0627\u0643\u0627\u0626\u0648 \u0634\u064a\u0631', ['کاکائو شیری', 'شیر کاکائو']],
    ['a name with a non-joiner by the text typed without it', 'کمچرب', ['ماست کم\u200cچرب']],
    ['a code prefix is tier 1 beside name prefixes', '10', ['شیر کاکائو', 'کاکائو شیری', 'ماست کم\u200cچرب']],
    ['nothing matches', 'پنیر', []],
  ])('%s', (_case, query, expected) => {
    expect(names(searchProducts(index, query))).toEqual(expected);
  });

  it.each([
    ['an exact code shuts out the longer codes that begin with it', '101', ['شیر کاکائو']],
    ['an exact code typed in Persian digits', '\u06f1\u06f0\u06f1\u06f0', ['ماست کم\u200cچرب']],
    ['an exact barcode', '6260300000016', ['شیر کاکائو']],
    ['a barcode equal to the start of a name shuts out that name', '111', ['کیک یزدی']],
  ])('exact hits alone: %s', (_case, query, expected) => {
    expect(names(searchProducts(index, query))).toEqual(expected);
  });

  it('gives every item with the exact code or barcode, in list order, also from a filtered index', () => {
    const list = [kala('7', 'الف'), kala('8', 'ب', ['7']), kala('9', 'پ'), kala('7', 'ت', ['7'])];
    const all = buildProductIndex(list, KALA_ACCESSORS);
    expect(names(searchProducts(all, '7'))).toEqual(['الف', 'ب', 'ت']);
    expect(names(searchProducts(all, '7', 2))).toEqual(['الف', 'ب']);
    const some = all.filter((e) => e.item.name !== 'الف');
    expect(names(searchProducts(some, '7'))).toEqual(['ب', 'ت']);
    expect(names(searchProducts(some, 'پ'))).toEqual(['پ']);
  });

  it('matches a character outside the basic plane only as a whole in a subsequence', () => {
    // U+1F600 begins with the first code unit of U+1F640, U+1E640 ends with its second.
    const index = buildProductIndex([kala('1', 'a\u{1F600}\u{1E640}'), kala('2', 'a\u{1F600}x\u{1F640}')], KALA_ACCESSORS);
    expect(names(searchProducts(index, 'ax\u{1F640}'))).toEqual(['a\u{1F600}x\u{1F640}']);
    expect(names(searchProducts(index, 'a\u{1F640}'))).toEqual(['a\u{1F600}x\u{1F640}']);
  });

  it('finds the words of a query in a name of one word', () => {
    const index = buildProductIndex([kala('1', 'ShirPak'), kala('2', 'Pak')], KALA_ACCESSORS);
    expect(names(searchProducts(index, 'pak shir'))).toEqual(['ShirPak']);
  });

  it('uses barcodes only for exact hits and codes only for exact hits and prefixes', () => {
    expect(searchProducts(index, '626030')).toEqual([]);
    // "01" is inside code 101 and 1010 but begins neither, and no name holds it.
    expect(searchProducts(index, '01')).toEqual([]);
  });

  it('returns the first items in list order for an empty query, and respects the limit', () => {
    expect(names(searchProducts(index, '  '))).toEqual(names(catalogue));
    expect(names(searchProducts(index, '', 2))).toEqual(['شیر کاکائو', 'کاکائو شیری']);
    expect(names(searchProducts(index, 'کاکائو', 1))).toEqual(['کاکائو شیری']);
    expect(searchProducts(index, 'کاکائو', 0)).toEqual([]);
  });

  it('fills the limit from the best tiers, whatever order the list gives them', () => {
    // Lower-tier matches come first in the list; the result still starts with the prefix matches.
    const list = [
      ...Array.from({ length: 30 }, (_, i) => kala(`s${i}`, `x ش y ی z ر ${i}`)),
      ...Array.from({ length: 30 }, (_, i) => kala(`p${i}`, `شیر ${i}`)),
    ];
    const result = searchProducts(buildProductIndex(list, KALA_ACCESSORS), 'شیر', 25);
    expect(result.map((k) => k.code)).toEqual(Array.from({ length: 25 }, (_, i) => `p${i}`));
    const all = searchProducts(buildProductIndex(list, KALA_ACCESSORS), 'شیر', Infinity);
    expect(all).toHaveLength(60);
    expect(all[30].code).toBe('s0');
  });

  it('reads an item without barcodes as having none', () => {
    const bare = { ...kala('9', 'نان'), barcodes: undefined } as unknown as Kala;
    expect(searchProducts(buildProductIndex([bare], KALA_ACCESSORS), 'نان')).toEqual([bare]);
  });
});

describe('parseQtyPrefix', () => {
  it.each([
    ['2.5*abc', { qty: '2.5', rest: 'abc' }],
    ['\u06f2*\u0634\u06cc\u0631', { qty: '2', rest: '\u0634\u06cc\u0631' }],
    ['3*', { qty: '3', rest: '' }],
    ['3*12345', { qty: '3', rest: '12345' }],
    ['10* two words ', { qty: '10', rest: ' two words ' }],
    ['\u06f2\u066b\u06f5*abc', null],
    [' 2*abc', null],
    ['2.*x', null],
    ['.5*x', null],
    ['3 *x', null],
    ['1.2.3*x', null],
    ['abc', null],
    ['', null],
  ])('%j', (text, expected) => {
    expect(parseQtyPrefix(text)).toEqual(expected);
  });
});
