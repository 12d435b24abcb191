import { documentHtml } from './document-page';

const WIDTHS = { widthMm: 80, contentMm: 72.5 };

function parsePage(forDialog: boolean, bodyClass = 'tpl-bozorg', widths = WIDTHS) {
  const html = documentHtml('<p>متن</p>', bodyClass, forDialog, widths);
  return { html, doc: new DOMParser().parseFromString(html, 'text/html') };
}

/** The selectors of the style sheet in order, with each rule's declarations. */
function rules(doc: Document): [string, string][] {
  const css = doc.querySelector('style')!.textContent!;
  return [...css.matchAll(/([^{}]+)\{([^}]*)\}/g)].map((m) => [m[1].trim(), m[2].trim()]);
}

describe('documentHtml', () => {
  it.each([false, true])(
    'makes one right-to-left Persian page with one style sheet (dialog %s)',
    (forDialog) => {
      const { html, doc } = parsePage(forDialog);
      expect(html.startsWith('<!doctype html>')).toBe(true);
      expect([doc.documentElement.lang, doc.documentElement.dir]).toEqual(['fa', 'rtl']);
      expect(doc.querySelector('meta[charset]')!.getAttribute('charset')).toBe('utf-8');
      expect(doc.querySelectorAll('style')).toHaveLength(1);
      expect(doc.body.className).toBe('tpl-bozorg');
      expect(doc.body.innerHTML).toBe('<p>متن</p>');
    },
  );

  it('holds the shared rules in order', () => {
    expect(rules(parsePage(false).doc).map(([selector]) => selector)).toEqual([
      '@page',
      '*',
      'html, body',
      'body',
      '.center',
      '.row',
      '.hr',
      'table',
      'td',
      '.total-row',
      '.muted',
      '.grid',
      '.grid th, .grid td',
      '.grid th',
      '.grid td.name',
      '.grid td.num',
      '.grid.sum td',
      '.grid.sum td.num',
      '.grid.sum tr.total-row td',
      '.item',
      '.item .name',
      '.header-text',
      '.footer-text',
      '.brand-line',
      '.receipt-top',
      '.company-logo',
      'body.tpl-bozorg',
      'body.tpl-bozorg .grid',
      'body.tpl-bozorg .grid.sum tr.total-row td',
      'body.tpl-bozorg .muted',
      '.receipt-top, .doc-head, .header-text, .footer-text, .item .name, td.name, .grid.sum td, .row > span + span',
      '.num, td.count',
      '.num.code',
      '.row:has(> :is(.num, .nums))',
      '.row > span:has(+ :is(.num, .nums))',
      '.row > :is(.num, .nums)',
      'table.lines',
      'table.lines.with-lead',
      'table.lines > thead, table.lines > tbody',
      'table.lines tr',
      'table.lines :is(td, th)',
      'table.lines .lead',
      'table.lines .fig',
      'table.lines .name',
      'table.lines:not(.grid) .fig',
      'table.lines > thead > tr',
      'table.grid.lines',
      'table.grid.lines :is(td, th)',
      'table.grid.lines tr',
      'table.grid.lines > thead > tr, table.grid.lines tr.total-row',
      'table.count-lines',
      'table.ticket-lines',
      'table.count-lines > thead, table.count-lines > tbody, table.count-lines tr',
      'table.count-lines :is(td, th)',
      'table.count-lines td.count',
      'td.count > .count-n',
      'td.count > .count-unit',
      'table.grid.count-lines',
      'table.grid.count-lines :is(td, th)',
    ]);
  });

  // 58 mm paper prints a 48 mm column; a driver may report a little more or less.
  it.each([
    [48, true],
    [59.9, true],
    [60, false],
    [72, false],
  ])('at a content width of %s mm the tables shrink for a narrow column: %s', (contentMm, narrow) => {
    const sheet = rules(parsePage(false, '', { widthMm: 80, contentMm }).doc);
    const shared = rules(parsePage(false).doc);
    expect(sheet.slice(0, shared.length)).toEqual(shared.map(([sel, d]) => [sel, sel === 'body' ? d.replace('72.5mm', `${contentMm}mm`) : d]));
    expect(sheet.slice(shared.length)).toEqual(
      narrow
        ? [
            ['.grid:not(.sum)', 'font-size: 9px;'],
            ['.grid th, .grid td', 'padding: 2px 1px;'],
            ['table:not(.grid) td + td', 'padding-right: 3px;'],
            ['table.lines:not(.grid)', '--gap: 3px;'],
            ['table.grid.lines', '--cell-x: 3px;'],
            ['body.tpl-bozorg .grid:not(.sum)', 'font-size: 10px;'],
            ['body.tpl-bozorg .grid.sum tr.total-row td', 'font-size: 14px;'],
            ['body.tpl-bozorg .grid.sum tr:not(.total-row) td.name', 'font-size: 11px;'],
          ]
        : [],
    );
  });

  it.each([
    [false, 'margin: 0;', 'width: 72.5mm; padding'],
    [true, 'size: 80mm auto; margin: 0;', 'width: 72.5mm; margin: 0 auto; padding'],
  ])(
    'sizes the paper and centres the column only for the dialog, and never carries an inline handler (dialog %s)',
    (forDialog, page, body) => {
      const { doc } = parsePage(forDialog);
      const sheet = new Map(rules(doc));
      expect(sheet.get('@page')).toBe(page);
      expect(sheet.get('body')).toBe(
        `font-family: Tahoma, Vazirmatn, sans-serif; ${body}: 3mm 1.5mm; font-size: 11px; color: #000;`,
      );
      expect(doc.body.getAttribute('onload')).toBeNull();
    },
  );

  it('gives a body without a class an empty class', () => {
    expect(parsePage(false, '').doc.body.className).toBe('');
  });
});
