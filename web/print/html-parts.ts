/**
 * The pieces every printed page is built from. Arguments named `html` are markup made by the
 * templates; every other text is escaped here.
 */
import { digits, formatRial, text } from './print-text';
import { linesTable } from './lines-table';

/** A dashed rule. */
export const RULE = '<div class="hr"></div>';

/** The line that closes receipts, exit slips, money receipts and orders. */
export const BRAND_LINE = '<div class="brand-line">سامانهٔ هوشمند مالی سور ملین</div>';

export const BOLD_14 = 'font-weight:bold;font-size:14px';
export const BOLD_16 = 'font-weight:bold;font-size:16px';

/** A block element holding markup; `cls` and `style` are the templates' own constants. */
export function block(html: string, cls = '', style = ''): string {
  const attributes = (cls ? ` class="${cls}"` : '') + (style ? ` style="${style}"` : '');
  return `<div${attributes}>${html}</div>`;
}

/** A label at the right and its value at the left; the value is markup. */
export function rowHtml(label: string, valueHtml: string, cls = '', style = ''): string {
  return block(
    `<span>${text(label)}</span><span>${valueHtml}</span>`,
    cls ? `row ${cls}` : 'row',
    style,
  );
}

/**
 * A row whose value is an amount: it stays whole on one line, the label wraps beside it, or above
 * it where the label would keep too few letters a line. The label is text unless `labelIsHtml`.
 */
export function amountRowHtml(label: string, amountHtml: string, cls = '', labelIsHtml = false): string {
  const labelHtml = labelIsHtml ? label : text(label);
  return block(`<span>${labelHtml}</span><span class="num">${amountHtml}</span>`, cls ? `row ${cls}` : 'row');
}

/**
 * A row whose value is a code a customer quotes (a tracking code, a cheque's numbers): like an
 * amount it stays whole, beside its label or on a line of its own under it; only a code longer
 * than a whole line, as one typed with letters may be, breaks where it must.
 */
export function codeRowHtml(label: string, codeHtml: string): string {
  return block(`<span>${text(label)}</span><span class="num code">${codeHtml}</span>`, 'row');
}

/** A row of several amounts joined by `joiner`: each stays whole, and the line may break between them. */
export function amountsRowHtml(label: string, amountsHtml: readonly string[], joiner: string, cls = ''): string {
  const value = amountsHtml.map((a) => `<span class="num">${a}</span>`).join(text(joiner));
  return block(`<span>${text(label)}</span><span class="nums">${value}</span>`, cls ? `row ${cls}` : 'row');
}

/**
 * A count with its unit (an item's quantity on the kitchen ticket and the exit slip): the figure
 * and the unit in pieces of their own, which the style sheet's count rules keep apart.
 */
export function countCell(teadad: string, vahedName: string, cls = '', style = ''): string {
  return (
    `<td class="${cls ? `${cls} ` : ''}count"${style ? ` style="${style}"` : ''}>` +
    `<span class="count-n">${digits(teadad)}</span> <span class="count-unit">${text(vahedName)}</span></td>`
  );
}

/** A `grid sum` table: per row its label, then its amount in a `num` cell; the total in bold. */
export function sumTable(rows: readonly { label: string; amount: string; total?: boolean }[]): string {
  return linesTable(
    null,
    rows.map((row) => ({
      cls: row.total ? 'total-row' : undefined,
      bold: row.total,
      cells: [
        { text: row.label, role: 'name' },
        { text: formatRial(row.amount), role: 'figure', cls: 'num' },
      ],
    })),
    'grid sum',
  );
}
