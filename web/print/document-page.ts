import type { PrintWidths } from './print-views';

/**
 * Names come from the shop's data and may be a product code or a Persian name joined with
 * zero-width non-joiners, one word of 60 characters: such a word breaks anywhere rather than
 * push the columns beside it off the paper; so does a payment's label with a long reference, and
 * so do the shop's, the register's and the kitchen station's names at a document's head.
 * Amounts (`num`) and counts with their unit (`count`) never break and keep their width (the
 * kitchen ticket's counts keep only their figure whole, below); table heads and row labels keep
 * their words.
 */
const fittingRules: [string, string][] = [
  [
    '.receipt-top, .doc-head, .header-text, .footer-text, .item .name, td.name, .grid.sum td, .row > span + span',
    'overflow-wrap: anywhere;',
  ],
  ['.row > span.num, td.count', 'white-space: nowrap; overflow-wrap: normal;'],
];

/**
 * The kitchen ticket's lines: the name takes what the counts leave, and the counts take as much
 * as their widest needs, up to a little under half the lines' width (45 % of the page's column on
 * 58 mm and 80 mm paper), so the names beside them keep their room. A unit that does not fit
 * beside its count within that goes under it as a block of its own, broken where it must; the
 * count itself never breaks. The rows are laid out as one grid, so the counts stay in one column.
 */
const ticketLineRules: [string, string][] = [
  ['table.ticket-lines', 'display: block;'],
  [
    'table.ticket-lines > tbody',
    'display: grid; grid-template-columns: minmax(0, 1fr) fit-content(48%); column-gap: 6px;',
  ],
  ['table.ticket-lines tr', 'display: contents;'],
  ['table.ticket-lines td', 'display: block;'],
  ['table.ticket-lines td.count', 'white-space: normal;'],
  ['td.count > .count-n', 'white-space: nowrap;'],
  ['td.count > .count-unit', 'display: inline-block; overflow-wrap: anywhere;'],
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
  ['body.tpl-bozorg .grid:not(.sum)', 'font-size: 10px;'],
  ['body.tpl-bozorg .grid.sum tr.total-row td', 'font-size: 14px;'],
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
    ...ticketLineRules,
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
