import type { CartLine } from '../../sale-core';
import { formatMoneyInput, formatRial, widestFigure, type FigureWidth } from '../../text';
import { shownQuantity } from './line-editor';

const NONE: FigureWidth = { em: 0, px: 0 };

/**
 * The widths the items table's figure columns need for the cart's lines, as the style variables
 * its style sheet sizes them by: the longest quantity, price, line discount (when its column shows)
 * and line amount, in em of their bold type and pixels, and their sums, by which the figures'
 * type shrinks where a narrow window cannot give them that room beside a name.
 */
export function figureColumns(
  lines: readonly CartLine[],
  lineTotals: readonly string[],
  showDiscount: boolean,
): Record<string, string> {
  const columns = {
    qty: widestFigure(lines.map((line) => shownQuantity(line.teadad)), 'bold'),
    price: widestFigure(lines.map((line) => formatRial(line.mablaghVahed)), 'bold'),
    discount: showDiscount ? widestFigure(lines.map((line) => formatMoneyInput(line.takhfif)), 'bold') : NONE,
    total: widestFigure(lines.map((_, i) => formatRial(lineTotals[i] ?? '0')), 'bold'),
  };
  const style: Record<string, string> = {};
  let em = 0;
  let px = 0;
  for (const [name, width] of Object.entries(columns)) {
    style[`--${name}-em`] = String(width.em);
    style[`--${name}-px`] = `${width.px}px`;
    em += width.em;
    px += width.px;
  }
  style['--figures-em'] = String(Math.max(em, 1));
  style['--figures-px'] = `${px}px`;
  return style;
}
