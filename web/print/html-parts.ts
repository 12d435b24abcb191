/**
 * The pieces every printed page is built from. Arguments named `html` are markup made by the
 * templates; every other text is escaped here.
 */
import { text } from './print-text';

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

/** A row whose value is an amount: the amount stays whole on one line, the label wraps beside it. */
export function amountRowHtml(label: string, amountHtml: string, cls = ''): string {
  return block(`<span>${text(label)}</span><span class="num">${amountHtml}</span>`, cls ? `row ${cls}` : 'row');
}

/** A ruled table: a head row, then one row of cells per entry; cells are markup, classes the templates' own. */
export function gridTable(
  head: readonly string[],
  rows: readonly { html: string; cls?: string }[][],
  tableClass = 'grid',
): string {
  const headRow = head.length
    ? `<thead><tr>${head.map((h) => `<th>${text(h)}</th>`).join('')}</tr></thead>`
    : '';
  const bodyRows = rows
    .map(
      (cells) =>
        `<tr>${cells.map((c) => (c.cls ? `<td class="${c.cls}">${c.html}</td>` : `<td>${c.html}</td>`)).join('')}</tr>`,
    )
    .join('');
  return `<table class="${tableClass}">${headRow}<tbody>${bodyRows}</tbody></table>`;
}

/** A two-cell row of a `grid sum` table: label, then the amount (markup) in a `num` cell. */
export function sumRow(label: string, amountHtml: string, cls = ''): string {
  return `<tr${cls ? ` class="${cls}"` : ''}><td>${text(label)}</td><td class="num">${amountHtml}</td></tr>`;
}

export function sumTable(rowsHtml: string): string {
  return `<table class="grid sum"><tbody>${rowsHtml}</tbody></table>`;
}
