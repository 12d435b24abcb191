import type { PrintWidths } from './print-views';

/**
 * Names come from the shop's data and may be a product code or a Persian name joined with
 * zero-width non-joiners, one word of 60 characters: such a word breaks anywhere rather than
 * push the columns beside it off the paper; so does a payment's label with a long reference, and
 * so do the shop's, the register's and the kitchen station's names at a document's head. Where
 * such a word breaks between two joined letters, WebKitGTK draws the joining stroke of the letter
 * that starts the next line out past the line's start, up to the paper's last dots: what those
 * texts draw beyond their own box is cut off at it. Amounts (`num`) and counts with their unit
 * (`count`) never break and keep their width (a count's unit may go under its figure, below);
 * table heads and row labels keep their words.
 */
const fittingRules: [string, string][] = [
  [
    '.receipt-top, .doc-head, .header-text, .footer-text, .item .name, td.name, .grid.sum td, .row > span + span',
    'overflow-wrap: anywhere; overflow-x: clip;',
  ],
  ['.num, td.count', 'white-space: nowrap; overflow-wrap: normal; overflow-x: visible;'],
  // A code takes a line of its own before it breaks: a flex item's line is chosen by its whole width.
  ['.num.code', 'white-space: normal; overflow-wrap: anywhere;'],
];

/**
 * The width the label beside an amount keeps at least: six Persian letters, as the labels are.
 * Item names in tables of lines keep the width of six of their own widest letters (`--name-min`,
 * set by the template): a Latin code's capitals need more room.
 */
const LABEL_MIN = '3em';

/**
 * A row of a label and an amount: the amount stays whole at the left; where the label would keep
 * less than its least width beside it, the amount goes to a line of its own under the label. A
 * value of several amounts may break between them.
 */
const amountRowRules: [string, string][] = [
  ['.row:has(> :is(.num, .nums))', 'flex-wrap: wrap; row-gap: 0;'],
  ['.row > span:has(+ :is(.num, .nums))', `flex: 1 1 ${LABEL_MIN};`],
  ['.row > :is(.num, .nums)', 'margin-inline-start: auto; text-align: end;'],
];

/**
 * Tables of lines (`lines`: the items of a receipt or an order, a sum's labels and amounts): each
 * line is a name and its figures, laid out as a row that may wrap. Every figure column is as wide
 * as its widest text (`--w`, set by the template, in em of the cell's type) and never narrower than
 * its figure, so the columns stay in line and no figure is cut. The name takes what the figures
 * leave; where that is less than its least width, the name takes the whole line and the figures
 * go to a line of their own under it, at the left, on every line of the table alike (the name's
 * basis grows past the line once `--figs`, the figures' widths, leaves it too little), and break
 * between them where even a line of their own cannot hold them all. `--cell-x` is what a cell adds
 * to its text across: its padding and its rule.
 */
const lineRules: [string, string][] = [
  [
    'table.lines',
    'display: block; --name-x: calc(var(--name-min) + var(--cell-x)); --lead-x: 0px; --cell-x: var(--gap); --gap: 0.6em;',
  ],
  ['table.lines.with-lead', '--lead-x: calc(var(--lead) + var(--cell-x));'],
  ['table.lines > thead, table.lines > tbody', 'display: block;'],
  ['table.lines tr', 'display: flex; flex-wrap: wrap; justify-content: flex-end;'],
  ['table.lines :is(td, th)', 'display: block; flex: none;'],
  ['table.lines .lead', 'width: calc(var(--w) + var(--cell-x));'],
  ['table.lines .fig', 'min-width: calc(var(--w) + var(--cell-x)); white-space: nowrap; overflow-wrap: normal;'],
  [
    'table.lines .name',
    'flex: 1 1 max(var(--name-x), (var(--name-x) + var(--lead-x) + var(--figs) + var(--nfig) * var(--cell-x) - 100%) * 100000); ' +
      'min-width: 0; max-width: calc(100% - var(--lead-x));',
  ],
  ['table.lines:not(.grid) .fig', 'padding-inline-start: var(--gap);'],
  // A head row in the table's own type, so its columns are as wide as the lines'.
  ['table.lines > thead > tr', 'font-size: inherit;'],
  // The ruled tables draw each rule once, as a table's collapsed borders do: every cell its rule at
  // the right, every line its rule below, the table the outer rules above and at the left.
  ['table.grid.lines', '--cell-x: 7px; border-block-start: 1px solid #000; border-inline-end: 1px solid #000;'],
  ['table.grid.lines :is(td, th)', 'border: 0; border-inline-start: 1px solid #000;'],
  ['table.grid.lines tr', 'border-block-end: 1px solid #000;'],
  ['table.grid.lines > thead > tr, table.grid.lines tr.total-row', 'background: #000;'],
];

/**
 * Lines of an item and its count with the unit (the kitchen ticket, the exit slip): the name takes
 * what the counts leave, and the counts take as much as their widest needs, up to a little under
 * half the lines' width (48 % of the page's column), so the names beside them keep their room. A
 * unit that does not fit beside its count within that goes under it as a block of its own, broken
 * where it must; the count itself never breaks. The rows are laid out as one grid, so the counts
 * stay in one column.
 */
const countLineRules: [string, string][] = [
  ['table.count-lines', 'display: grid; grid-template-columns: auto minmax(0, 1fr) fit-content(48%);'],
  ['table.ticket-lines', 'grid-template-columns: minmax(0, 1fr) fit-content(48%); column-gap: 6px;'],
  ['table.count-lines > thead, table.count-lines > tbody, table.count-lines tr', 'display: contents;'],
  ['table.count-lines :is(td, th)', 'display: block;'],
  ['table.count-lines td.count', 'white-space: normal;'],
  ['td.count > .count-n', 'white-space: nowrap;'],
  ['td.count > .count-unit', 'display: inline-block; overflow-wrap: anywhere; overflow-x: clip;'],
  ['table.grid.count-lines', 'border-block-start: 1px solid #000; border-inline-end: 1px solid #000;'],
  ['table.grid.count-lines :is(td, th)', 'border: 0; border-inline-start: 1px solid #000; border-block-end: 1px solid #000;'],
];

/** Below this content width (58 mm paper prints 48 mm) the tables' type and padding shrink. */
const NARROW_COLUMN_MM = 60;

/**
 * On a narrow column two amount columns of nine digits, the quantity and the row number leave the
 * item name no room at the usual sizes: the ruled tables take smaller type and padding there, so
 * every amount stays whole on its line inside the paper. The plain table gets a gap between its
 * columns, where amounts would otherwise run into each other.
 */
const narrowColumnRules: [string, string][] = [
  ['.grid:not(.sum)', 'font-size: 9px;'],
  ['.grid th, .grid td', 'padding: 2px 1px;'],
  ['table:not(.grid) td + td', 'padding-right: 3px;'],
  ['table.lines:not(.grid)', '--gap: 3px;'],
  ['table.grid.lines', '--cell-x: 3px;'],
  ['body.tpl-bozorg .grid:not(.sum)', 'font-size: 10px;'],
  ['body.tpl-bozorg .grid.sum tr.total-row td', 'font-size: 14px;'],
  // A payment's label holds the numbers a customer quotes to the bank, a 24-digit tracking code
  // among them: at the large layout's type it would not fit a line of this column.
  ['body.tpl-bozorg .grid.sum tr:not(.total-row) td.name', 'font-size: 11px;'],
];

/**
 * The one style sheet of every printed page: a single column exactly C millimetres wide, in pure
 * black, since a thermal head can only dither grey and grey prints faint.
 */
function styleSheet(forDialog: boolean, { widthMm, contentMm }: PrintWidths): string {
  const rules: [string, string][] = [
    ['@page', (forDialog ? `size: ${widthMm}mm auto; ` : '') + 'margin: 0;'],
    ['*', 'box-sizing: border-box;'],
    ['html, body', 'margin: 0;'],
    [
      'body',
      `font-family: Tahoma, Vazirmatn, sans-serif; width: ${contentMm}mm; ` +
        (forDialog ? 'margin: 0 auto; ' : '') +
        'padding: 3mm 1.5mm; font-size: 11px; color: #000;',
    ],
    ['.center', 'text-align: center;'],
    ['.row', 'display: flex; justify-content: space-between; gap: 6px;'],
    ['.hr', 'border-top: 1px dashed #000; margin: 4px 0;'],
    ['table', 'width: 100%; border-collapse: collapse; font-size: 10.5px;'],
    ['td', 'padding: 2px 0; vertical-align: top;'],
    ['.total-row', 'font-weight: bold; font-size: 13px;'],
    ['.muted', 'color: #000; font-size: 11px;'],
    ['.grid', 'width: 100%; border-collapse: collapse; margin: 2px 0;'],
    ['.grid th, .grid td', 'border: 1px solid #000; padding: 2px 3px; text-align: center;'],
    ['.grid th', 'background: #000; color: #fff; font-weight: bold;'],
    ['.grid td.name', 'text-align: right;'],
    ['.grid td.num', 'text-align: left; white-space: nowrap;'],
    ['.grid.sum td', 'text-align: right;'],
    ['.grid.sum td.num', 'text-align: left;'],
    ['.grid.sum tr.total-row td', 'font-size: 13px; background: #000; color: #fff;'],
    ['.item', 'padding: 2px 0; border-bottom: 1px dotted #000;'],
    ['.item .name', 'font-weight: bold;'],
    ['.header-text', 'white-space: pre-line; font-size: 11px;'],
    ['.footer-text', 'white-space: pre-line; font-weight: bold;'],
    [
      '.brand-line',
      'margin-top: 2mm; padding-top: 1.5mm; border-top: 1px dashed #000; font-size: 10px; text-align: center;',
    ],
    ['.receipt-top', 'position: relative;'],
    [
      '.company-logo',
      'display: block; margin: 0 auto 2px; max-width: 45mm; max-height: 18mm;',
    ],
    ['body.tpl-bozorg', 'font-size: 13px;'],
    ['body.tpl-bozorg .grid', 'font-size: 13px;'],
    ['body.tpl-bozorg .grid.sum tr.total-row td', 'font-size: 18px;'],
    ['body.tpl-bozorg .muted', 'font-size: 12px;'],
    ...fittingRules,
    ...amountRowRules,
    ...lineRules,
    ...countLineRules,
    ...(contentMm < NARROW_COLUMN_MM ? narrowColumnRules : []),
  ];
  return rules.map(([selector, declarations]) => `${selector} { ${declarations} }`).join('\n');
}

/**
 * A complete printed page around a template's body. Only the print dialog's page sets the paper
 * size and centres the column. It carries no handler that opens the dialog: the host's content
 * policy refuses inline handlers, so the dialog path opens it from script.
 */
export function documentHtml(
  body: string,
  bodyClass: string,
  forDialog: boolean,
  widths: PrintWidths,
): string {
  return (
    '<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8">' +
    `<style>\n${styleSheet(forDialog, widths)}\n</style></head>` +
    `<body class="${bodyClass}">${body}</body></html>`
  );
}
