import { normalizeDigits } from '../../text';

// Marks that change nothing about which word was meant: vowel signs and other combining marks,
// the superscript alef, Quranic annotation marks, the zero-width non-joiner and the tatweel. The
// non-joiner is dropped rather than spaced, so «می‌خواهم» and «میخواهم» are one word.
const IGNORED_MARKS = /[\u064b-\u065f\u0670\u06d6-\u06ed\u200c\u0640]/g;

// Arabic letter forms that Persian keyboards and older data mix with the Persian ones.
const LETTER_FOLDS: Readonly<Record<string, string>> = {
  '\u064a': '\u06cc',
  '\u0626': '\u06cc',
  '\u0643': '\u06a9',
  '\u0629': '\u0647',
  '\u0623': '\u0627',
  '\u0625': '\u0627',
  '\u0622': '\u0627',
  '\u0624': '\u0648',
};
const FOLDED_LETTERS = /[\u064a\u0626\u0643\u0629\u0623\u0625\u0622\u0624]/g;

// Anything the steps before lower-casing would change: a text without any of it only needs
// lower-casing, which is most catalogue names and codes, and keeps building an index cheap.
const NEEDS_FOLDING =
  /[\u06f0-\u06f9\u0660-\u0669\u064b-\u065f\u0670\u06d6-\u06ed\u200c\u0640\u064a\u0626\u0643\u0629\u0623\u0625\u0622\u0624]|[^\S ]|  |^ | $/;

/** One form of a text however its Persian or Arabic letters, digits, case and spacing were typed. */
export function normalizeSearchText(text: string | null | undefined): string {
  if (!text) return '';
  if (!NEEDS_FOLDING.test(text)) return text.toLowerCase();
  return normalizeDigits(text)
    .replace(IGNORED_MARKS, '')
    .replace(FOLDED_LETTERS, (ch) => LETTER_FOLDS[ch])
    .toLowerCase()
    .replace(/\s+/g, ' ')
    .trim();
}
