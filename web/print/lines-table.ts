import { columnWidth, nameMinEm, type TextWidth } from './figure-width';
import { text } from './print-text';

/**
 * What a cell of a table of lines is to the rule that fits it: a leading figure of fixed width
 * (the row number), the name that takes what the figures leave, or a figure that stays whole.
 */
export type LineCellRole = 'lead' | 'name' | 'figure';

/** A cell of a table of lines: plain text (escaped here), its role, and the template's own class and style. */
export interface LineCell {
  readonly text: string;
  readonly role: LineCellRole;
  readonly cls?: string;
  readonly style?: string;
}

/** A row of a table of lines; `bold` says its type is bold (heads, the total), for its figures' widths. */
export interface LineRow {
  readonly cells: readonly LineCell[];
  readonly cls?: string;
  readonly bold?: boolean;
}

const ROLE_CLASS: Record<LineCellRole, string> = { lead: 'lead', name: 'name', figure: 'fig' };

const css = ({ em, px }: TextWidth) => `calc(${Math.ceil(em * 100) / 100}em + ${px}px)`;

/**
 * A table whose rows are lines of a name and its figures (items with their count, price and total;
 * a sum's label and amount). Each figure column is as wide as its widest text, in every row, so
 * the columns stay in line; the page's style sheet puts a line's figures on a line of their own
 * under its name where the name would keep too few letters beside them (its `lines` rules). The
 * widths go to the style sheet as `--w` of each figure's cell, and as `--lead`, `--figs` (their
 * sum), `--nfig` (the figure cells of a line) and `--name-min` of the table.
 */
export function linesTable(
  head: LineRow | null,
  rows: readonly LineRow[],
  tableClass: string,
  headTag: 'th' | 'td' = 'th',
): string {
  const all = head ? [head, ...rows] : rows;
  const roles = all[0]?.cells.map((c) => c.role) ?? [];
  const widths = roles.map((role, i) =>
    role === 'name' ? null : columnWidth(all.map((row) => ({ text: row.cells[i]?.text ?? '', bold: row.bold ?? false }))),
  );
  const total = (role: LineCellRole) =>
    widths.reduce<TextWidth>(
      (sum, w, i) => (w && roles[i] === role ? { em: sum.em + w.em, px: sum.px + w.px } : sum),
      { em: 0, px: 0 },
    );
  const names = rows.flatMap((row) => row.cells.filter((c) => c.role === 'name').map((c) => c.text));
  const hasLead = roles.includes('lead');
  const tableStyle =
    (hasLead ? `--lead:${css(total('lead'))};` : '') +
    `--figs:${css(total('figure'))};--nfig:${roles.filter((r) => r === 'figure').length};` +
    `--name-min:${Math.ceil(nameMinEm(names) * 100) / 100}em`;
  const cellHtml = (cell: LineCell, i: number, tag: 'td' | 'th') => {
    const cls = [ROLE_CLASS[cell.role], cell.cls].filter(Boolean).join(' ');
    const width = widths[i];
    const style = (width ? `--w:${css(width)};` : '') + (cell.style ?? '');
    return `<${tag} class="${cls}"${style ? ` style="${style}"` : ''}>${text(cell.text)}</${tag}>`;
  };
  const rowHtml = (row: LineRow, tag: 'td' | 'th') =>
    `<tr${row.cls ? ` class="${row.cls}"` : ''}>${row.cells.map((c, i) => cellHtml(c, i, tag)).join('')}</tr>`;
  const classes = `${tableClass} lines${hasLead ? ' with-lead' : ''}`.trim();
  return (
    `<table class="${classes}" style="${tableStyle}">` +
    (head ? `<thead>${rowHtml(head, headTag)}</thead>` : '') +
    `<tbody>${rows.map((row) => rowHtml(row, 'td')).join('')}</tbody></table>`
  );
}
