/**
 * How wide the short texts of a printed page (an amount, a count, a column's head) lay out, in em
 * of their own type and a little more for the pixel rounding of small type: about the widest of
 * the fonts a page may get (Tahoma on Windows, DejaVu Sans where it is missing), so a column this
 * wide holds its figures in either. A text that comes out wider still only widens its own cell a
 * little; it is never cut.
 */
const EM = {
  regular: { digit: 0.52, separator: 0.3, space: 0.26, hash: 0.84, persian: 0.46, latinCapital: 0.7, latin: 0.56 },
  bold: { digit: 0.62, separator: 0.36, space: 0.28, hash: 0.84, persian: 0.48, latinCapital: 0.75, latin: 0.62 },
} as const;

type Widths = (typeof EM)[keyof typeof EM];

const DIGIT = /[0-9۰-۹٠-٩]/;
const SEPARATOR = /[,.٫٬/:]/;
const PERSIAN = /[\u0600-\u06ff\ufb50-\ufdff\ufe70-\ufeff]/;

function letterEm(char: string, em: Widths): number {
  if (DIGIT.test(char)) return em.digit;
  if (SEPARATOR.test(char)) return em.separator;
  if (!char.trim()) return em.space;
  if (char === '#') return em.hash;
  if (PERSIAN.test(char)) return em.persian;
  return char === char.toLowerCase() ? em.latin : em.latinCapital;
}

/**
 * A width in em of the text's type and pixels: at the small sizes of a receipt an engine may round
 * each glyph's advance up to the next pixel (WebKitGTK does).
 */
export interface TextWidth {
  readonly em: number;
  readonly px: number;
}

/** A digit or a letter is drawn a little under its em figure, the separators and the spaces well under. */
const ROUNDING_PX = { glyph: 0.6, narrow: 1 } as const;

export function textWidth(text: string, bold: boolean): TextWidth {
  const em = bold ? EM.bold : EM.regular;
  let width = 0;
  let px = 0;
  for (const char of text) {
    if (char === '\u200c') continue;
    width += letterEm(char, em);
    px += SEPARATOR.test(char) || !char.trim() ? ROUNDING_PX.narrow : ROUNDING_PX.glyph;
  }
  return { em: width, px: Math.round(px * 10) / 10 };
}

/** A width that holds each of these texts. */
export function columnWidth(texts: readonly { text: string; bold: boolean }[]): TextWidth {
  return texts.reduce<TextWidth>((widest, { text, bold }) => {
    const w = textWidth(text, bold);
    return { em: Math.max(widest.em, w.em), px: Math.max(widest.px, w.px) };
  }, { em: 0, px: 0 });
}

/** The fewest letters a line of an item's name keeps. */
export const NAME_LETTERS = 6;

/**
 * The room a character of a name takes at most, in em, by its kind: a name's wide letters count,
 * and its figures as bold ones, so the width holds the name in either weight.
 */
const NAME_EM = { persian: 0.55, latinCapital: 0.7, latin: 0.62, digit: EM.bold.digit, space: EM.bold.space } as const;

const nameCharEm = (char: string): number =>
  DIGIT.test(char) ? NAME_EM.digit : PERSIAN.test(char) ? NAME_EM.persian : /[A-Z]/.test(char) ? NAME_EM.latinCapital : NAME_EM.latin;

const wordEm = (word: string): number => [...word].reduce((em, char) => (char === '\u200c' ? em : em + nameCharEm(char)), 0);

const lettersOf = (word: string): number => [...word].filter((char) => char !== '\u200c').length;

/**
 * The width a table's names need at least, in em of their type, so that every line a name breaks
 * into keeps `NAME_LETTERS` letters or more but its last, and no number in it (a card's reference
 * in a payment's label) breaks: six of the names' widest letters; for a name that breaks at its
 * spaces, from each word on, the words up to the one that brings six letters (or the rest of the
 * name, when it has fewer), which a line must hold together; and each name's longest run of
 * digits. A word of six letters or more alone may break anywhere, so it needs no more. Where the
 * figures leave a name less than this, they go under it (`lines` rules of the page's style sheet).
 */
export function nameMinEm(names: readonly string[]): number {
  let least = NAME_LETTERS * NAME_EM.persian;
  for (const name of names) {
    if (/[A-Z]/.test(name)) least = Math.max(least, NAME_LETTERS * NAME_EM.latinCapital);
    for (const run of name.match(/[0-9۰-۹٠-٩]+/g) ?? []) least = Math.max(least, wordEm(run));
    const words = name.trim().split(/\s+/).filter(Boolean);
    words.forEach((_, first) => {
      let [letters, em, last] = [0, 0, first];
      for (; last < words.length && letters < NAME_LETTERS; last++) {
        letters += lettersOf(words[last]!);
        em += wordEm(words[last]!) + (last > first ? NAME_EM.space : 0);
      }
      if (last - first > 1) least = Math.max(least, em);
    });
  }
  return least;
}
