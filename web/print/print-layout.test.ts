/**
 * The printed pages as a real browser lays them out: each in a frame of its own with the shared
 * style sheet, at the two content widths of 58 mm and 80 mm paper. Layout needs a real engine,
 * so these run only in the headless-browser configuration.
 */
import { calibrationSheetHtml } from './calibration-sheet';
import {
  renderExitSlipHtml,
  renderHazineReceiptHtml,
  renderPishFaktorHtml,
} from './document-templates';
import { documentHtml } from './document-page';
import { renderKitchenTicketHtml } from './kitchen-ticket-template';
import { receiptBodyClass, renderReceiptHtml } from './receipt-template';
import { renderShiftReportHtml } from './shift-report-template';
import {
  makeExitSlipView,
  makeHazineReceiptView,
  makeKitchenTicketView,
  makePishFaktorView,
  makeReceiptView,
  makeShiftReportView,
} from './testing/print-fixtures';

const PARTY = '<b>&"';
const T = '2025-03-21T09:05:00.000Z';
// A 1×1 red pixel as the logo: the printer makes logos grey before a template sees them, so the
// page's own colours are what is checked here.
const LOGO =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

const receipt = (template: string) => ({
  body: renderReceiptHtml(
    makeReceiptView({
      customerLabel: PARTY,
      mizName: 'میز ۴',
      takhfif: '100',
      maliat: '90',
      voided: true,
      voidReason: 'اشتباه',
      payments: [
        { label: 'نقد', mablagh: '1000' },
        { label: 'کارتخوان (مرجع ۱۲۳۴۵۶، پیگیری ۹۹۸۸۷۷)', mablagh: '498' },
      ],
    }),
    { template, header: 'خیابان آزادی\nتلفن ۱۲۳', footer: '', companyLogo: LOGO },
  ),
  bodyClass: receiptBodyClass(template),
});

type Page = { body: string; bodyClass: string };
const plain = (body: string): Page => ({ body, bodyClass: '' });

const DOCUMENTS: [string, () => Page][] = [
  ...['jadvali', 'sade', 'feshorde', 'bozorg'].map((t): [string, () => Page] => [
    `receipt-${t}`,
    () => receipt(t),
  ]),
  [
    'kitchen-ticket',
    () =>
      plain(
        renderKitchenTicketHtml(
          makeKitchenTicketView({
            karbarName: PARTY,
            lines: [{ kalaName: 'کباب کوبیده با نان', teadad: '2', vahedName: 'پرس' }],
          }),
        ),
      ),
  ],
  [
    'shift-report',
    () =>
      plain(
        renderShiftReportHtml(
          makeShiftReportView({
            noe: 'z',
            source: 'local',
            karbarName: PARTY,
            closedAt: T,
            hazineNoe: [
              { noe: 'pos', tedadDaryaft: 1, daryaft: '30000', tedadPardakht: 1, pardakht: '5000' },
            ],
            mablaghShomaresh: '1465000',
            kasriEzafe: '-5000',
          }),
        ),
      ),
  ],
  [
    'exit-slip',
    () =>
      plain(
        renderExitSlipHtml(
          makeExitSlipView({
            shomareFaktor: 'D1-000012',
            tahvilGirandeName: PARTY,
            karbarName: 'علی',
          }),
        ),
      ),
  ],
  [
    'money-receipt',
    () =>
      plain(
        renderHazineReceiptHtml(
          makeHazineReceiptView({
            karbarName: 'علی',
            customerLabel: PARTY,
            noe: 'chek',
            tozihat: 'قسط دوم',
            shomareCheck: '123456',
            shomareSayadi: '1234567890123456',
            sarresidDate: '2025-06-01T12:00:00.000Z',
            pardakhtKonandeName: 'حسن',
          }),
        ),
      ),
  ],
  [
    'order',
    () =>
      plain(
        renderPishFaktorHtml(
          makePishFaktorView({ karbarName: 'مریم', customerLabel: PARTY, shomare: '88' }),
        ),
      ),
  ],
];

const PURE = new Set(['rgb(0, 0, 0)', 'rgb(255, 255, 255)', 'rgba(0, 0, 0, 0)']);
const PX_PER_MM = 96 / 25.4;

/** A frame just wider than the column, so that the test page's narrow viewport holds all of it. */
async function showInFrame(html: string, contentMm: number): Promise<HTMLIFrameElement> {
  const frame = document.createElement('iframe');
  frame.style.cssText = `width: ${Math.ceil(contentMm * PX_PER_MM) + 8}px; height: 200px; border: 0; background: #fff`;
  const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
  frame.srcdoc = html;
  document.body.append(frame);
  await loaded;
  await frame.contentDocument!.fonts.ready;
  frame.style.height = `${frame.contentDocument!.documentElement.scrollHeight}px`;
  return frame;
}

const inRealBrowser = !navigator.userAgent.includes('jsdom');

describe.runIf(inRealBrowser)('printed pages in a real browser', () => {
  afterEach(() => document.querySelectorAll('iframe').forEach((frame) => frame.remove()));

  const cases = [48, 72].flatMap((contentMm) =>
    [
      ...DOCUMENTS,
      [
        'calibration',
        () => ({ body: calibrationSheetHtml(contentMm), bodyClass: 'calib' }),
      ] as const,
    ].map(([name, make]) => [name, contentMm, make] as const),
  );

  it.each(cases)(
    '%s at %s mm is one column that wide, in black and white only',
    async (name, contentMm, make) => {
      const { body, bodyClass } = make();
      const html = documentHtml(body, bodyClass, false, {
        widthMm: contentMm === 48 ? 58 : 80,
        contentMm,
      });
      const frame = await showInFrame(html, contentMm);
      const doc = frame.contentDocument!;
      const view = frame.contentWindow!;

      expect(doc.body.getBoundingClientRect().width).toBeCloseTo(contentMm * PX_PER_MM, 0);
      // Nothing may spill past the column, where the head cannot print it: the calibration ruler
      // ends at the column's edge too, so the last tick that prints shows how far the head reaches.
      expect(doc.body.scrollWidth).toBeLessThanOrEqual(Math.ceil(contentMm * PX_PER_MM));

      const colours = [...doc.body.querySelectorAll('*'), doc.body].flatMap((element) => {
        const style = view.getComputedStyle(element);
        return [style.color, style.backgroundColor]
          .filter((c) => !PURE.has(c))
          .map((c) => `${element.tagName}.${element.className}: ${c}`);
      });
      expect(colours).toEqual([]);

      if (name !== 'calibration') {
        expect(doc.body.innerText).toContain(PARTY);
        expect([...doc.querySelectorAll('b')].map((b) => b.textContent)).not.toContain('&"');
      }

      const { page } = await import('vitest/browser');
      await page.screenshot({
        element: frame,
        path: `../../test-results/screenshots/print-${name}-${contentMm}mm.png`,
      });
    },
  );
});
