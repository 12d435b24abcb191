import { calibrationSheetHtml } from './calibration-sheet';
import {
  renderExitSlipHtml,
  renderHazineReceiptHtml,
  renderPishFaktorHtml,
} from './document-templates';
import { renderKitchenTicketHtml } from './kitchen-ticket-template';
import type { ExitSlipView, HazineReceiptView, PishFaktorView } from './print-views';
import { renderShiftReportHtml } from './shift-report-template';
import {
  makeExitSlipView,
  makeHazineReceiptView,
  makeKitchenTicketView,
  makePishFaktorView,
  makeShiftReportView,
  parseBody,
  rowValue,
  rowsOf,
  tableRows,
} from './testing/print-fixtures';

const HOSTILE = '<img src=x onerror=alert(1)>';
const HOSTILE_SHOWN = '<img src=x onerror=alert(۱)>';

const heading = (body: HTMLElement) =>
  [...body.querySelector('.center')!.children].map((c) => c.textContent);
const labels = (body: HTMLElement) => rowsOf(body).map(([label]) => label);

describe('exit slip', () => {
  const slip = (fields: Partial<ExitSlipView>) =>
    parseBody(renderExitSlipHtml(makeExitSlipView(fields)));

  it('made from a sale prints its invoice number and an empty receiver', () => {
    const body = slip({ shomareFaktor: 'D1-000007', karbarName: 'علی' });
    expect(heading(body)).toEqual(['فروشگاه نمونه', 'صندوق ۱', 'قبض خروج']);
    expect(rowsOf(body)).toEqual([
      ['شمارهٔ دستگاه', 'D۱-۳'],
      ['شمارهٔ فاکتور', 'D۱-۰۰۰۰۰۷'],
      ['انبار', 'انبار مرکزی'],
      ['تاریخ', '۱۴۰۴/۰۱/۰۱ ۱۲:۳۵'],
      ['اپراتور', 'علی'],
      ['تحویلگیرنده', ''],
    ]);
    expect(body.querySelector('.row b')!.textContent).toBe('D۱-۳');
    expect(tableRows(body.querySelector('table.grid')!)).toEqual([
      ['#', 'کالا', 'مقدار'],
      ['۱', 'پنیر', '۰.۷۵ کیلو'],
    ]);
  });

  it('made from a slip prints no invoice number, no operator when none, and its note', () => {
    const body = slip({ tahvilGirandeName: 'رضا', tozihat: 'فوری' });
    expect(labels(body)).toEqual(['شمارهٔ دستگاه', 'انبار', 'تاریخ', 'تحویلگیرنده', 'توضیح']);
    expect(rowValue(body, 'تحویلگیرنده')).toBe('رضا');
    const signature = [...body.querySelectorAll<HTMLElement>('.center')].at(-1)!;
    const { marginTop, borderTopWidth, borderTopStyle } = signature.style;
    expect([signature.textContent, marginTop, borderTopWidth, borderTopStyle]).toEqual([
      'امضای تحویلگیرنده',
      '12mm',
      '1px',
      'solid',
    ]);
    expect(body.lastElementChild!.className).toBe('brand-line');
  });
});

describe('money receipt', () => {
  const receipt = (fields: Partial<HazineReceiptView>) =>
    parseBody(renderHazineReceiptHtml(makeHazineReceiptView(fields)));

  it.each<[string, Partial<HazineReceiptView>, [string, string][]]>([
    ['cash', { noe: 'naghd' }, []],
    [
      'a transfer',
      { noe: 'havale', kodPeygiri: '778' },
      [
        ['حساب بانکی', 'ملی ۱۲'],
        ['کد پیگیری', '۷۷۸'],
      ],
    ],
    [
      'a cheque with some fields',
      {
        noe: 'chek',
        shomareCheck: '123',
        sarresidDate: '2025-06-01T12:00:00.000Z',
        pardakhtKonandeName: '',
      },
      [
        ['بانک', 'ملت'],
        ['شمارهٔ چک', '۱۲۳'],
        ['سررسید', '۱۴۰۴/۰۳/۱۱'],
      ],
    ],
    [
      'a cheque with an unreadable due date',
      { noe: 'chek', bankName: '', sarresidDate: 'not a date' },
      [['سررسید', 'not']],
    ],
  ])('%s prints only the method rows that have a value', (_, fields, methodRows) => {
    const rows = rowsOf(receipt(fields));
    const after = rows.findIndex(([label]) => label === 'روش') + 1;
    expect(rows.slice(after, -1)).toEqual(methodRows);
  });

  it('heads, labels and totals a payment', () => {
    const body = receipt({ type: 'pardakht', karbarName: 'علی', tozihat: 'اجاره' });
    expect(heading(body)).toEqual(['فروشگاه نمونه', 'صندوق ۱', 'رسید پرداخت']);
    expect(rowsOf(body)).toEqual([
      ['نوع', 'پرداخت'],
      ['تاریخ', '۱۴۰۴/۰۱/۰۱ ۱۲:۳۵'],
      ['اپراتور', 'علی'],
      ['طرف حساب', 'حسن'],
      ['روش', 'نقد'],
      ['توضیح', 'اجاره'],
      ['مبلغ', '۲,۵۰۰,۰۰۰'],
    ]);
    expect(body.querySelector('.row.total-row')!.textContent).toBe('مبلغ۲,۵۰۰,۰۰۰');
  });

  it('labels a method the register does not know with its code', () => {
    expect(rowValue(receipt({ noe: 'kifPool' }), 'روش')).toBe('kifPool');
  });

  it('prints tracking and cheque numbers from outside as text', () => {
    const body = receipt({
      noe: 'chek',
      shomareCheck: HOSTILE,
      shomareSayadi: HOSTILE,
      sarresidDate: HOSTILE,
    });
    expect(body.querySelector('img')).toBeNull();
    expect(rowValue(body, 'صیادی')).toBe(HOSTILE_SHOWN);
    expect(rowValue(receipt({ noe: 'havale', kodPeygiri: HOSTILE }), 'کد پیگیری')).toBe(
      HOSTILE_SHOWN,
    );
  });
});

describe('order', () => {
  const order = (fields: Partial<PishFaktorView>) =>
    parseBody(renderPishFaktorHtml(makePishFaktorView(fields)));

  it('prints its lines, total and status, leaving out what is not set', () => {
    const body = order({});
    expect(heading(body)).toEqual(['فروشگاه نمونه', 'صندوق ۱', 'سفارش (پیشفاکتور)']);
    expect(labels(body)).toEqual(['تاریخ', 'طرف حساب']);
    expect(tableRows(body.querySelector('table.grid:not(.sum)')!)).toEqual([
      ['#', 'کالا', 'تعداد', 'فی', 'جمع'],
      ['۱', 'نان', '۱.۵', '۹۹۹', '۱,۴۹۸'],
    ]);
    expect(body.querySelector('.grid.sum tr.total-row')!.textContent).toBe('جمع کل۱,۴۹۸');
    const status = body.lastElementChild!.previousElementSibling as HTMLElement;
    expect([status.textContent, status.style.marginTop]).toEqual(['پیشفاکتور — قطعی نیست', '3mm']);
  });

  it('prints the number, marketer and note when set, and an outside number as text', () => {
    const body = order({ shomare: HOSTILE, karbarName: 'مریم', tozihat: 'عصر' });
    expect(labels(body)).toEqual(['شماره', 'تاریخ', 'بازاریاب', 'طرف حساب', 'توضیح']);
    expect(body.querySelector('img')).toBeNull();
    expect(rowValue(body, 'شماره')).toBe(HOSTILE_SHOWN);
  });
});

describe('kitchen ticket', () => {
  it('prints the station, table, operator, time and each line in large type, with no brand line', () => {
    const body = parseBody(renderKitchenTicketHtml(makeKitchenTicketView()));
    expect(body.firstElementChild!.textContent).toBe('آشپزخانه');
    expect(rowsOf(body)).toEqual([
      ['میز', 'میز ۴'],
      ['اپراتور', 'علی'],
      ['ساعت', '۱۴۰۴/۰۱/۰۱ ۱۲:۳۵'],
    ]);
    expect(tableRows(body.querySelector('table')!)).toEqual([['کباب', '۲ پرس']]);
    expect(body.querySelector('.brand-line')).toBeNull();
    expect(body.textContent).not.toContain('D1');
  });
});

describe('shift report', () => {
  const report = (fields: Parameters<typeof makeShiftReportView>[0]) =>
    parseBody(renderShiftReportHtml(makeShiftReportView(fields)));

  it.each([
    ['-5000', 'کسری', '۵,۰۰۰'],
    [-5000, 'کسری', '۵,۰۰۰'],
    ['0', 'اضافه', '۰'],
    ['1200', 'اضافه', '۱,۲۰۰'],
  ])('a difference of %j prints the bold row %s with %s', (kasriEzafe, label, amount) => {
    const row = report({ kasriEzafe }).querySelector('.row.total-row')!;
    expect(rowsOf(row.parentElement!).find(([l]) => l === label)).toEqual([label, amount]);
  });

  it('prints no difference row without a difference', () => {
    expect(report({ kasriEzafe: null }).querySelector('.row.total-row')).toBeNull();
  });

  it.each([
    [false, '۹۹۰,۰۰۰'],
    [true, '(شمارش کور)'],
  ])('a counted amount (blind %s) prints as %s', (shomareshKor, shown) => {
    expect(rowValue(report({ mablaghShomaresh: '990000', shomareshKor }), 'مبلغ شمارششده')).toBe(
      shown,
    );
    expect(
      rowValue(report({ mablaghShomaresh: null, shomareshKor }), 'مبلغ شمارششده'),
    ).toBeUndefined();
  });

  it('prints the method rows that have documents, in list order, and a new method by its code', () => {
    const body = report({
      hazineNoe: [
        { noe: 'naghd', tedadDaryaft: 0, daryaft: '0', tedadPardakht: 0, pardakht: '0' },
        { noe: 'pos', tedadDaryaft: '1', daryaft: '30000', tedadPardakht: 0, pardakht: '0' },
        { noe: 'kifPool', tedadDaryaft: 0, daryaft: '0', tedadPardakht: 2, pardakht: '7000' },
      ],
    });
    expect(rowsOf(body).filter(([l]) => l.startsWith('دریافت/پرداخت'))).toEqual([
      ['دریافت/پرداخت پوز', '۳۰,۰۰۰ / ۰'],
      ['دریافت/پرداخت kifPool', '۰ / ۷,۰۰۰'],
    ]);
    expect(
      rowsOf(report({ hazineNoe: undefined })).some(([l]) => l.startsWith('دریافت/پرداخت')),
    ).toBe(false);
  });

  it.each([
    ['x', 'server', null, ['گزارش X (میانی)'], ''],
    [
      'z',
      'local',
      '2025-03-21T15:00:00.000Z',
      ['گزارش Z (پایان شیفت)', 'موقت تا همگامسازی (محلی)'],
      'گزارش Z غیرقابل تغییر است',
    ],
  ] as const)('the %s report from %s figures', (noe, source, closedAt, titles, closing) => {
    const body = report({ noe, source, closedAt });
    expect(heading(body).slice(2)).toEqual(titles);
    expect(body.lastElementChild!.textContent).toBe(closing);
    expect(rowValue(body, 'پایان شیفت')).toBe(closedAt ? '۱۴۰۴/۰۱/۰۱ ۱۸:۳۰' : undefined);
  });

  it('prints counts and amounts in Persian digits, and the server figures as text', () => {
    const body = report({
      tedadForosh: 12,
      jameForosh: '1250000',
      tedadBatel: HOSTILE,
      mablaghSystem: HOSTILE,
    });
    expect([rowValue(body, 'تعداد فروش'), rowValue(body, 'جمع فروش')]).toEqual(['۱۲', '۱,۲۵۰,۰۰۰']);
    expect(body.querySelector('img')).toBeNull();
    expect(rowValue(body, 'باطلشده')).toBe(HOSTILE_SHOWN);
  });
});

describe('calibration sheet', () => {
  it.each([
    [72, 73, ['۰', '۱۰', '۲۰', '۳۰', '۴۰', '۵۰', '۶۰', '۷۰'], '۷۲'],
    [72.5, 73, ['۰', '۱۰', '۲۰', '۳۰', '۴۰', '۵۰', '۶۰', '۷۰'], '۷۲.۵'],
    [48, 49, ['۰', '۱۰', '۲۰', '۳۰', '۴۰'], '۴۸'],
  ])(
    'for %s mm: %s ticks, labels every 10 mm and the width in the band',
    (width, ticks, labels, shown) => {
      const body = parseBody(calibrationSheetHtml(width));
      // Above the frame, across the whole column: each 0.3 mm tick centred on its millimetre,
      // the first and the last against their edge.
      expect(body.querySelector('.frame .ruler')).toBeNull();
      const marks = [...body.querySelectorAll<HTMLElement>('.ruler i')];
      expect(marks).toHaveLength(ticks);
      expect(marks.slice(0, 11).map((m) => [m.style.right, m.style.height])).toEqual([
        ['0mm', '4mm'],
        ...[1, 2, 3, 4].map((d) => [`${d - 0.15}mm`, '1.4mm']),
        ['4.85mm', '2.6mm'],
        ...[6, 7, 8, 9].map((d) => [`${d - 0.15}mm`, '1.4mm']),
        ['9.85mm', '4mm'],
      ]);
      expect(marks.at(-1)!.style.right).toBe(`${Math.min(ticks - 1.15, width - 0.3)}mm`);
      expect([...body.querySelectorAll('.ruler b')].map((b) => b.textContent)).toEqual(labels);
      expect(body.querySelector('.fill')!.textContent).toBe(`عرض چاپ: ${shown} میلیمتر`);
      expect(rowsOf(body)).toEqual([['راست ◀', '▶ چپ']]);
      expect(body.querySelector('style')!.textContent).toContain('body.calib { padding: 0; }');
    },
  );
});
