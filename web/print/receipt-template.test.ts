import type { ReceiptOptions } from './print-views';
import { receiptBodyClass, receiptTemplates, renderReceiptHtml } from './receipt-template';
import { makeReceiptView, parseBody, rowValue, rowsOf, tableRows } from './testing/print-fixtures';

const options = (fields: Partial<ReceiptOptions> = {}): ReceiptOptions => ({
  template: 'jadvali',
  header: '',
  footer: '',
  companyLogo: null,
  ...fields,
});

const render = (view = makeReceiptView(), fields: Partial<ReceiptOptions> = {}) =>
  parseBody(renderReceiptHtml(view, options(fields)));

/** The labels of the sum lines, from the sum table or the plain rows. */
function sumLabels(body: HTMLElement): string[] {
  const sum = body.querySelector('table.grid.sum');
  const labels = sum
    ? tableRows(sum).map(([label]) => label)
    : rowsOf(body).map(([label]) => label);
  return labels.filter((label) => ['جمع', 'تخفیف', 'مالیات/عوارض', 'قابل پرداخت'].includes(label));
}

describe('receipt layouts', () => {
  it('offers the four layouts in order', () => {
    expect(receiptTemplates.map((t) => t.id)).toEqual(['jadvali', 'sade', 'feshorde', 'bozorg']);
    expect(receiptTemplates[2].label).toBe('فشرده (کمکاغذ)');
  });

  it.each([
    [
      'jadvali',
      ['#', 'کالا', 'تعداد', 'فی', 'جمع'],
      ['۱', 'نان', '۱.۵', '۹۹۹', '۱,۴۹۸'],
      '14px',
      '',
    ],
    [
      'bozorg',
      ['کالا', 'تعداد', 'فی', 'جمع'],
      ['نان', '۱.۵', '۹۹۹', '۱,۴۹۸'],
      '17px',
      'tpl-bozorg',
    ],
  ])(
    '%s: a ruled item table, company name size and body class',
    (template, head, cells, size, bodyClass) => {
      const body = render(undefined, { template });
      const [headRow, firstRow] = tableRows(body.querySelector('table.grid:not(.sum)')!);
      expect([headRow, firstRow]).toEqual([head, cells]);
      expect(body.querySelector('th')!.parentElement!.closest('thead')).not.toBeNull();
      const name = [...body.querySelectorAll<HTMLElement>('.receipt-top div')].find(
        (d) => d.textContent === 'فروشگاه نمونه',
      )!;
      expect(name.style.fontSize).toBe(size);
      expect(receiptBodyClass(template)).toBe(bodyClass);
      expect(body.querySelector('.grid.sum .total-row')!.textContent).toBe('قابل پرداخت۱,۴۹۸');
    },
  );

  it.each([
    ['feshorde', '.item'],
    ['sade', 'table:not(.grid)'],
    ['something-new', 'table:not(.grid)'],
  ])('%s prints without rules and its line total as whole rials', (template, itemSelector) => {
    const body = render(undefined, { template });
    expect(body.querySelector('.grid')).toBeNull();
    expect(body.querySelector(itemSelector)!.textContent).toContain('۱,۴۹۸');
    expect(receiptBodyClass(template)).toBe('');
  });

  it('"feshorde" gives each line its name and a row of quantity × price and total', () => {
    const item = render(undefined, { template: 'feshorde' }).querySelector('.item')!;
    expect(item.querySelector('.name')!.textContent).toBe('نان');
    expect(rowsOf(item)).toEqual([['۱.۵ × ۹۹۹', '۱,۴۹۸']]);
  });

  it.each([
    ['jadvali', '0', '0', ['جمع', 'قابل پرداخت']],
    ['bozorg', '0', '', ['جمع', 'قابل پرداخت']],
    ['jadvali', '100', '0', ['جمع', 'تخفیف', 'قابل پرداخت']],
    ['jadvali', '0', '90', ['جمع', 'مالیات/عوارض', 'قابل پرداخت']],
    ['jadvali', 'x', '-5', ['جمع', 'مالیات/عوارض', 'قابل پرداخت']],
    ['sade', '0', '0', ['جمع', 'تخفیف', 'مالیات/عوارض', 'قابل پرداخت']],
    ['feshorde', '0', '', ['جمع', 'تخفیف', 'مالیات/عوارض', 'قابل پرداخت']],
  ])('%s with discount %j and tax %j prints the sums %j', (template, takhfif, maliat, labels) => {
    expect(sumLabels(render(makeReceiptView({ takhfif, maliat }), { template }))).toEqual(labels);
  });

  it('plain layouts print a zero discount and tax as ۰', () => {
    const body = render(undefined, { template: 'sade' });
    expect([rowValue(body, 'تخفیف'), rowValue(body, 'مالیات/عوارض')]).toEqual(['۰', '۰']);
  });

  it.each(['jadvali', 'sade'])('%s lists every payment with its label and amount', (template) => {
    const payments = [
      { label: 'نقد', mablagh: '1000' },
      { label: 'کارتخوان (مرجع R1)', mablagh: '498' },
    ];
    const body = render(makeReceiptView({ payments }), { template });
    const tables = body.querySelectorAll('table.grid.sum');
    const listed = template === 'jadvali' ? tableRows(tables[1]) : rowsOf(body).slice(-2);
    expect(listed).toEqual([
      ['نقد', '۱,۰۰۰'],
      ['کارتخوان (مرجع R1)', '۴۹۸'],
    ]);
  });

  it('leaves out the payments table when there are none', () => {
    expect(
      render(makeReceiptView({ payments: [] })).querySelectorAll('table.grid.sum'),
    ).toHaveLength(1);
  });
});

describe('receipt head and foot', () => {
  it('prints the head rows, with the table only when there is one', () => {
    expect(rowsOf(render()).slice(0, 4)).toEqual([
      ['شماره', 'D۱-۰۰۰۰۱۲'],
      ['تاریخ', '۱۴۰۴/۰۱/۰۱ ۱۲:۳۵'],
      ['اپراتور', 'علی'],
      ['مشتری', 'مشتری عمومی'],
    ]);
    expect(rowValue(render(), 'میز')).toBeUndefined();
    expect(rowValue(render(makeReceiptView({ mizName: 'میز ۴' })), 'میز')).toBe('میز ۴');
  });

  it.each([
    ['forosh', false, null, 'رسید فروش', undefined],
    ['bargasht', false, null, 'رسید برگشت', undefined],
    ['forosh', true, null, 'رسید فروش', '⛔ باطل شده'],
    ['forosh', true, 'اشتباه', 'رسید فروش', '⛔ باطل شده — اشتباه'],
  ] as const)('%s, voided %s, reason %j', (noe, voided, voidReason, title, voidLine) => {
    const top = render(makeReceiptView({ noe, voided, voidReason })).querySelector('.receipt-top')!;
    const texts = [...top.children].map((c) => c.textContent);
    expect(texts).toContain(title);
    expect(texts.find((t) => t?.startsWith('⛔'))).toBe(voidLine);
  });

  it.each([
    ['  ', '\n ', null, 'با تشکر از خرید شما'],
    ['  خط ۱\nخط ۲  ', '  تا بعد  ', 'خط ۱\nخط ۲', 'تا بعد'],
  ])(
    'header %j and footer %j are trimmed, with the default thanks for an empty footer',
    (header, footer, shown, thanks) => {
      const body = render(undefined, { header, footer });
      expect(body.querySelector('.header-text')?.textContent ?? null).toBe(shown);
      expect(body.querySelector('.center.muted.footer-text')!.textContent).toBe(thanks);
      expect(body.lastElementChild!.className).toBe('brand-line');
    },
  );

  it('shows the logo first, with the data URL escaped and an empty alt', () => {
    const logo = 'data:image/png;base64,AAA"onerror="x';
    const first = render(undefined, { companyLogo: logo }).querySelector(
      '.receipt-top',
    )!.firstElementChild!;
    expect([
      first.tagName,
      first.className,
      first.getAttribute('src'),
      first.getAttribute('alt'),
    ]).toEqual(['IMG', 'company-logo', logo, '']);
    expect(first.hasAttribute('onerror')).toBe(false);
    expect(render().querySelector('img')).toBeNull();
  });

  it('prints every outside text as text, never as markup', () => {
    const hostile = '<img src=x onerror=alert(1)>&"';
    const view = makeReceiptView({
      shomareDastgah: hostile,
      tarikh: hostile,
      customerLabel: hostile,
      companyName: hostile,
      lines: [
        {
          kalaName: hostile,
          vahedName: '',
          teadad: hostile,
          mablaghVahed: hostile,
          takhfif: '0',
          total: hostile,
        },
      ],
      payments: [{ label: hostile, mablagh: hostile }],
      voided: true,
      voidReason: hostile,
    });
    for (const template of ['jadvali', 'sade', 'feshorde']) {
      const body = render(view, { template, header: hostile, footer: hostile });
      expect(body.querySelector('img')).toBeNull();
      expect(rowValue(body, 'مشتری')).toBe(hostile);
      expect(body.textContent).toContain('<img src=x onerror=alert(۱)>&"');
    }
  });
});
