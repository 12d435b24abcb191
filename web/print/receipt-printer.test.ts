import { afterEach, describe, expect, it, vi } from 'vitest';

import type { CompanyLogo, DeviceMeta } from '../store';
import { renderExitSlipHtml, renderHazineReceiptHtml, renderPishFaktorHtml } from './document-templates';
import { renderKitchenTicketHtml } from './kitchen-ticket-template';
import type { PrinterDeps } from './print-platform';
import { DIALOG_WAIT_MS, FRAME_LINGER_MS } from './print-dialog';
import { ReceiptPrinter } from './receipt-printer';
import { renderReceiptHtml } from './receipt-template';
import { renderShiftReportHtml } from './shift-report-template';
import {
  makeExitSlipView,
  makeHazineReceiptView,
  makeKitchenTicketView,
  makePishFaktorView,
  makeReceiptView,
  makeShiftReportView,
} from './testing/print-fixtures';
import { catchDialogFrames } from './testing/printer-bed';

function browserPrinter(
  record: Partial<DeviceMeta> = {},
  logo: CompanyLogo | null = null,
  greyLogo = vi.fn(async (url: string) => `data:image/png;base64,GREY-${url.slice(-4)}`),
) {
  const getMeta = vi.fn(async () => record);
  const deps = { store: { getMeta, getCompanyLogo: async () => logo }, document, greyLogo } as unknown as PrinterDeps;
  return { printer: new ReceiptPrinter(deps), getMeta, greyLogo };
}

const framesInPage = () => document.querySelectorAll('iframe').length;

describe('ReceiptPrinter', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.body.replaceChildren();
  });

  it('does no work when created', () => {
    const { printer, getMeta } = browserPrinter();
    expect([printer.widthMm, printer.contentMm]).toEqual([80, 72]);
    expect(getMeta).not.toHaveBeenCalled();
    expect(framesInPage()).toBe(0);
  });

  describe('each document', () => {
    const receipt = makeReceiptView();
    it.each<[string, (p: ReceiptPrinter) => Promise<void>, string]>([
      ['printReceipt', (p) => p.printReceipt(receipt), renderReceiptHtml(receipt, { template: 'jadvali', header: '', footer: '', companyLogo: null })],
      ['printKitchenTicket', (p) => p.printKitchenTicket(makeKitchenTicketView()), renderKitchenTicketHtml(makeKitchenTicketView())],
      ['printShiftReport', (p) => p.printShiftReport(makeShiftReportView()), renderShiftReportHtml(makeShiftReportView())],
      ['printExitSlip', (p) => p.printExitSlip(makeExitSlipView()), renderExitSlipHtml(makeExitSlipView())],
      ['printHazineReceipt', (p) => p.printHazineReceipt(makeHazineReceiptView()), renderHazineReceiptHtml(makeHazineReceiptView())],
      ['printPishFaktor', (p) => p.printPishFaktor(makePishFaktorView()), renderPishFaktorHtml(makePishFaktorView())],
    ])('%s prints its template as a dialog page of the paper width', async (_name, print, body) => {
      const { printer } = browserPrinter({ printerWidthMm: 58 });
      const dialog = catchDialogFrames({ afterprint: true });
      await print(printer);
      const page = dialog.frames[0]!.frame.contentDocument!;
      expect(page.body.innerHTML).toBe(new DOMParser().parseFromString(body, 'text/html').body.innerHTML);
      expect(page.body.className).toBe('');
      expect(page.querySelector('style')!.textContent).toContain('@page { size: 58mm auto; margin: 0; }');
      expect(page.querySelector('style')!.textContent).toContain('width: 48mm; margin: 0 auto;');
      expect(dialog.frames.map((f) => f.print.mock.calls.length)).toEqual([1]);
    });
  });

  // The last column is the first head cell of the item table; a plain layout has no such table.
  it.each<[string, Partial<DeviceMeta>, string, string | null]>([
    ['no template stored', {}, '', '#'],
    ['the large layout', { receiptTemplate: 'bozorg' }, 'tpl-bozorg', 'کالا'],
    ['an unknown layout prints plain', { receiptTemplate: 'odd' as DeviceMeta['receiptTemplate'] }, '', null],
  ])('a receipt takes its options from the device record: %s', async (_case, record, bodyClass, firstHead) => {
    const { printer } = browserPrinter(
      { receiptHeader: 'شعبهٔ مرکزی', receiptFooter: 'به امید دیدار', ...record },
      { id: '7', dataUrl: 'data:image/png;base64,AAAA' },
    );
    const dialog = catchDialogFrames({ afterprint: true });
    await printer.printReceipt(makeReceiptView());
    const page = dialog.frames[0]!.frame.contentDocument!;
    expect(page.body.className).toBe(bodyClass);
    expect(page.querySelector('.header-text')?.textContent).toBe('شعبهٔ مرکزی');
    expect(page.querySelector('.footer-text')?.textContent).toBe('به امید دیدار');
    expect(page.querySelector('img.company-logo')?.getAttribute('src')).toBe('data:image/png;base64,GREY-AAAA');
    const grid = page.querySelector('table.grid:not(.sum)');
    expect(grid ? grid.querySelector('th')!.textContent : null).toBe(firstHead);
  });

  it('turns a logo grey once for every receipt, and prints without a logo that cannot be made grey', async () => {
    const logo = { id: '7', dataUrl: 'data:image/png;base64,AAAA' };
    const { printer, greyLogo } = browserPrinter({}, logo);
    const dialog = catchDialogFrames({ afterprint: true });
    await printer.printReceipt(makeReceiptView());
    await printer.printReceipt(makeReceiptView());
    expect(greyLogo.mock.calls).toEqual([['data:image/png;base64,AAAA']]);
    expect(dialog.frames.map((f) => f.frame.contentDocument!.querySelector('img')?.getAttribute('src'))).toEqual([
      'data:image/png;base64,GREY-AAAA',
      'data:image/png;base64,GREY-AAAA',
    ]);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const broken = browserPrinter({}, logo, vi.fn(async () => Promise.reject(new Error('the company logo does not decode'))));
    await broken.printer.printReceipt(makeReceiptView());
    const page = dialog.frames[2]!.frame.contentDocument!;
    expect([page.querySelector('img'), page.querySelector('.footer-text')?.textContent]).toEqual([null, 'با تشکر از خرید شما']);
    expect(warn).toHaveBeenCalledWith('[print] the company logo cannot be printed', expect.any(Error));
  });

  it('prints the calibration sheet for the width this very print works out', async () => {
    const { printer } = browserPrinter({ printerWidthMm: 80, printContentWidthMm: 64.5 });
    const dialog = catchDialogFrames({ afterprint: true });
    await printer.printCalibration();
    const page = dialog.frames[0]!.frame.contentDocument!;
    expect(page.body.className).toBe('calib');
    expect(page.querySelector('style')!.textContent).toContain('width: 64.5mm;');
    // A ruler of 65 ticks, 0 to 64 mm from the right edge, labelled every 10 mm up to 60.
    const ticks = [...page.querySelectorAll<HTMLElement>('.ruler i')].map((i) => i.style.right);
    expect([ticks.length, ticks[0], ticks.at(-1)]).toEqual([65, '0mm', '63.85mm']);
    expect([...page.querySelectorAll('.ruler b')].map((b) => b.textContent)).toEqual(['۰', '۱۰', '۲۰', '۳۰', '۴۰', '۵۰', '۶۰']);
    expect([...page.querySelectorAll('.frame > div:not(.ruler)')].map((d) => d.textContent)).toEqual([
      'چاپ آزمایشی لبهها',
      'عرض چاپ: ۶۴.۵ میلیمتر',
      'راست ◀▶ چپ',
      'اگر کادر دور برگه از هر دو طرف کامل چاپ شده و نوار سیاه تا لبهها رسیده، تنظیم درست است.' +
        'اگر لبهای بریده شده، عرض چاپ را در «تنظیمات» کمتر کنید؛ اگر حاشیهٔ سفید زیاد است، بیشترش کنید.',
    ]);
  });

  describe('print dialog', () => {
    it('completes on the first "afterprint", once, and removes the frame 300 ms later', async () => {
      vi.useFakeTimers();
      const { printer } = browserPrinter();
      const dialog = catchDialogFrames();
      let completed = 0;
      void printer.printHtml('<p>x</p>', '').then(() => completed++);
      await vi.advanceTimersByTimeAsync(0);
      const { frame, print } = dialog.frames[0]!;
      expect(frame.style.cssText).toBe('position: fixed; right: 0px; bottom: 0px; width: 0px; height: 0px; border: 0px;');
      expect(print).toHaveBeenCalledTimes(1);
      expect(completed).toBe(0);

      frame.contentWindow!.dispatchEvent(new Event('afterprint'));
      await vi.advanceTimersByTimeAsync(0);
      expect(completed).toBe(1);
      await vi.advanceTimersByTimeAsync(FRAME_LINGER_MS - 1);
      expect(framesInPage()).toBe(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(framesInPage()).toBe(0);

      frame.contentWindow?.dispatchEvent(new Event('afterprint'));
      await vi.advanceTimersByTimeAsync(DIALOG_WAIT_MS);
      expect([completed, print.mock.calls.length]).toEqual([1, 1]);
    });

    it('completes 4 s after writing when "afterprint" never comes, and removes the frame 300 ms after that', async () => {
      vi.useFakeTimers();
      const { printer } = browserPrinter();
      const dialog = catchDialogFrames();
      let completed = false;
      void printer.printHtml('<p>x</p>', '').then(() => (completed = true));
      await vi.advanceTimersByTimeAsync(DIALOG_WAIT_MS - 1);
      expect(completed).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect([completed, framesInPage()]).toEqual([true, 1]);
      await vi.advanceTimersByTimeAsync(FRAME_LINGER_MS);
      expect(framesInPage()).toBe(0);
      expect(dialog.frames[0]!.print).toHaveBeenCalledTimes(1);
    });
  });
});
