import type { PrintWidths } from './print-views';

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
      'display: block; margin: 0 auto 2px; max-width: 45mm; max-height: 18mm; filter: grayscale(1);',
    ],
    ['body.tpl-bozorg', 'font-size: 13px;'],
    ['body.tpl-bozorg .grid', 'font-size: 13px;'],
    ['body.tpl-bozorg .grid.sum tr.total-row td', 'font-size: 18px;'],
    ['body.tpl-bozorg .muted', 'font-size: 12px;'],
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
