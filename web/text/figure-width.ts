/**
 * How wide a figure (an amount, a quantity) lays out on the register's screen, whose one typeface
 * is Vazirmatn: the advances of its own glyphs in em, at the weight it is drawn in, and half a
 * pixel a glyph for the engines that round each advance to the pixel (WebKitGTK does). A field or
 * a column that holds figures takes at least this width, so a figure of any length the register
 * accepts shows whole; Vazirmatn's digits differ in width, so the figure's own digits count.
 */
export interface FigureWidth {
  readonly em: number;
  readonly px: number;
}

export type FigureWeight = 'regular' | 'bold';

/** Vazirmatn's advances in em: the digits ۰ to ۹, then the separators and the signs figures carry. */
const ADVANCES: Record<FigureWeight, { digits: readonly number[]; other: Readonly<Record<string, number>> }> = {
  regular: {
    digits: [0.422, 0.289, 0.524, 0.659, 0.572, 0.59, 0.487, 0.589, 0.589, 0.482],
    other: { ',': 0.197, '.': 0.272, '٫': 0.423, '٬': 0.261, '−': 0.467, '-': 0.467, ' ': 0.26 },
  },
  // Medium and semi-bold type is drawn with the bold face or narrower; bold holds them all.
  bold: {
    digits: [0.442, 0.309, 0.544, 0.679, 0.592, 0.61, 0.507, 0.609, 0.609, 0.499],
    other: { ',': 0.246, '.': 0.299, '٫': 0.443, '٬': 0.274, '−': 0.48, '-': 0.48, ' ': 0.27 },
  },
};

/** A letter or a sign the table does not know: about the widest of Vazirmatn's. */
const UNKNOWN_EM = 0.7;
const ROUNDING_PX = 0.5;

function digitValue(char: string): number {
  const code = char.charCodeAt(0);
  if (code >= 0x30 && code <= 0x39) return code - 0x30;
  if (code >= 0x6f0 && code <= 0x6f9) return code - 0x6f0;
  if (code >= 0x660 && code <= 0x669) return code - 0x660;
  return -1;
}

export function figureWidth(text: string, weight: FigureWeight = 'regular'): FigureWidth {
  const advances = ADVANCES[weight];
  let em = 0;
  let glyphs = 0;
  for (const char of text) {
    const digit = digitValue(char);
    em += digit >= 0 ? advances.digits[digit]! : (advances.other[char] ?? UNKNOWN_EM);
    glyphs++;
  }
  return { em: Math.ceil(em * 1000) / 1000, px: glyphs * ROUNDING_PX };
}

/** A width that holds each of the texts. */
export function widestFigure(texts: Iterable<string>, weight: FigureWeight = 'regular'): FigureWidth {
  let em = 0;
  let px = 0;
  for (const text of texts) {
    const width = figureWidth(text, weight);
    em = Math.max(em, width.em);
    px = Math.max(px, width.px);
  }
  return { em, px };
}

/** The width as a CSS length in the type of the element it is used on. */
export function figureCss({ em, px }: FigureWidth): string {
  return `calc(${em}em + ${px}px)`;
}
