import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';

import { OperatorSessionService } from '../../access';
import type { PrinterInfo } from '../../host-bridge/host-bridge';
import { CardReaderSettingsComponent } from '../../payment/card';
import { POS_PRINTER, defaultContentWidthMm, type ReceiptView } from '../../print';
import { POS_STORE } from '../../store';
import { useTestStore } from '../../store/testing/fixtures';
import { AuditService, DeviceSessionService } from '../../sync';
import { SettingsPage } from './settings-page';
import { NO_PRINTER_INSTALLED } from './printer-settings';
import { SETTINGS_HOST, type SettingsHost } from './settings-host';
import { SETTING_NOT_SAVED } from './stored-setting';

@Component({ selector: 'app-card-reader-settings', template: '' })
class CardReaderStandIn {}

type Where = 'browser' | 'desktop' | 'android';

describe('SettingsPage', () => {
  const store = useTestStore();

  async function render(where: Where, hostChanges: Partial<SettingsHost> = {}) {
    const calls: string[] = [];
    const printed: ReceiptView[] = [];
    const host: SettingsHost = {
      isDesktop: where !== 'browser',
      isAndroid: where === 'android',
      isWindows: false,
      appVersion: async () => (calls.push('version'), '1.2.3'),
      listPrinters: async () => (calls.push('list'), ['receipt', 'POS-58 Series']),
      printerInfo: async (name): Promise<PrinterInfo> => (
        calls.push(`info ${name}`), { name: 'receipt', paperWidthMm: 80, printableWidthMm: 71.9, offsetLeftMm: 0, dpi: 203 }
      ),
      storagePersisted: null,
      ...hostChanges,
    };
    const printer = {
      setWidthMm: (mm: number) => calls.push(`width ${mm}`),
      defaultContentWidthMm,
      forgetDriverWidths: () => calls.push('forget'),
      printReceipt: async (view: ReceiptView) => void printed.push(view),
      printCalibration: async () => undefined,
    };
    const operator = { operator: signal({ id: '6' }), logout: vi.fn(async () => undefined), setIdleMinutes: vi.fn(async () => undefined) };
    const audit = { log: vi.fn(async () => ({})) };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: POS_STORE, useFactory: store },
        { provide: SETTINGS_HOST, useValue: host },
        { provide: POS_PRINTER, useValue: printer },
        { provide: OperatorSessionService, useValue: operator },
        { provide: AuditService, useValue: audit },
        {
          provide: DeviceSessionService,
          useValue: {
            dastgah: signal({ name: 'صندوق ۲', code: 'P2' }),
            company: signal(null),
            serverUrl: signal('https://shop.example'),
            deactivated: signal(false),
          },
        },
      ],
    });
    TestBed.overrideComponent(SettingsPage, {
      remove: { imports: [CardReaderSettingsComponent] },
      add: { imports: [CardReaderStandIn] },
    });
    const fixture = TestBed.createComponent(SettingsPage);
    await vi.waitFor(() => expect(calls).toContain('width 80'));
    await fixture.whenStable();
    await new Promise((resolve) => setTimeout(resolve, 0));
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    return { fixture, el, calls, printed, operator, audit };
  }

  const shown = (el: HTMLElement) => ({
    version: !!el.querySelector('.app-version'),
    downloads: !!el.querySelector('section.downloads'),
    androidNote: !!el.querySelector('.android-note'),
    printerSelect: !!el.querySelector('select.printer-name'),
    driverLine: !!el.querySelector('.driver-line'),
    printMode: !!el.querySelector('select.print-mode'),
    cut: !!el.querySelector('input.print-cut'),
    cardReaders: !!el.querySelector('app-card-reader-settings'),
  });

  it.each<[Where, ReturnType<typeof shown>]>([
    ['browser', { version: false, downloads: true, androidNote: false, printerSelect: false, driverLine: false, printMode: false, cut: false, cardReaders: false }],
    ['desktop', { version: true, downloads: false, androidNote: false, printerSelect: true, driverLine: true, printMode: true, cut: true, cardReaders: true }],
    ['android', { version: true, downloads: false, androidNote: true, printerSelect: false, driverLine: false, printMode: false, cut: false, cardReaders: false }],
  ])('in the %s shows its own sections', async (where, expected) => {
    const { el } = await render(where);
    expect(shown(el)).toEqual(expected);
  });

  it('on the desktop reads the driver, then the version, then the printers', async () => {
    const { el, calls } = await render('desktop');
    expect(calls).toEqual(['width 80', 'info null', 'version', 'list']);
    expect(el.querySelector('.driver-line')?.textContent?.trim()).toBe('درایور «receipt»: عرض کاغذ ۸۰ میلیمتر، ناحیهٔ چاپ ۷۱.۹ میلیمتر');
    expect(el.querySelector('.width-in-force')?.textContent).toBe('۷۱.۹ میلیمتر');
    expect([...el.querySelectorAll('select.printer-name option')].map((o) => o.textContent)).toEqual([
      'چاپگر پیشفرض سیستم',
      'receipt',
      'POS-58 Series',
    ]);
    expect(el.querySelector('select.print-mode option[value="driver"]')?.textContent).toBe('سازگار — از طریق درایور سیستم');
    expect(el.querySelector('.no-printer')).toBeNull();
  });

  it('on Windows names the default printer and the driver after Windows', async () => {
    const { el } = await render('desktop', { isWindows: true });
    expect(el.querySelector('select.printer-name option')?.textContent).toBe('چاپگر پیشفرض ویندوز');
    expect(el.querySelector('select.print-mode option[value="driver"]')?.textContent).toBe('سازگار — از طریق درایور ویندوز');
  });

  it('on a desktop without any printer says none was found and that receipts open the print dialog', async () => {
    const { el } = await render('desktop', { listPrinters: async () => [] });
    expect(el.querySelector('select.printer-name')).toBeNull();
    expect(el.querySelector('.no-printer')?.textContent).toBe(NO_PRINTER_INSTALLED);
  });

  it('a failed version read leaves the printer list empty', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { el, calls } = await render('desktop', { appVersion: async () => Promise.reject(new Error('no version')) });
    expect(calls).not.toContain('list');
    expect(el.querySelector('select.printer-name')).toBeNull();
    expect(el.querySelector('.no-printer')).toBeNull();
    warn.mockRestore();
  });

  it('the test receipt stores the receipt texts, then prints the sample', async () => {
    await store().setMeta({ receiptTemplate: 'sade', receiptHeader: 'شعبهٔ یک' });
    const { el, printed } = await render('browser');
    (el.querySelector('button.test-receipt') as HTMLButtonElement).click();
    await vi.waitFor(() => expect(printed).toHaveLength(1));
    expect(printed[0]).toMatchObject({
      shomareDastgah: '1001',
      companyName: 'نام شرکت',
      dastgahName: 'صندوق ۲',
      karbarName: 'چاپ آزمایشی',
      customerLabel: 'مشتری عمومی',
      takhfif: '100000',
      mablaghKolBedoneTakhfif: '2300000',
      mablaghKol: '2200000',
      payments: [{ label: 'نقد', mablagh: '2200000' }],
    });
    expect(printed[0].lines.map((l) => [l.kalaName, l.teadad, l.mablaghVahed, l.total])).toEqual([
      ['کالای نمونه یک', '2.000', '250000', '500000'],
      ['کالای نمونه با نام بلندتر', '1.000', '1800000', '1800000'],
    ]);
    expect(await store().getMeta()).toMatchObject({ receiptTemplate: 'sade', receiptHeader: 'شعبهٔ یک', receiptFooter: '' });
  });

  it('a sign-out whose audit write fails still signs out and goes to login', async () => {
    const { el, operator, audit } = await render('browser');
    audit.log.mockRejectedValueOnce(new Error('store closed'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
    (el.querySelector('button.logout') as HTMLButtonElement).click();
    await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith(['/login']));
    expect(audit.log).toHaveBeenCalledWith('logout', 'karbar', '6', { karbarId: '6' }, null);
    expect(operator.logout).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0][0]).toBe('[settings] logout audit failed');
    error.mockRestore();
  });

  it('a change the store refuses shows the stored value again, on the control and the printer, and says so', async () => {
    await store().setMeta({ printerWidthMm: 80, printCut: false, receiptFooter: 'ممنون' });
    const { fixture, el, calls } = await render('desktop');
    const setMeta = vi.spyOn(store(), 'setMeta').mockRejectedValue(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const paper = el.querySelector<HTMLSelectElement>('select.paper-width')!;
    const cut = el.querySelector<HTMLInputElement>('input.print-cut')!;
    const footer = el.querySelector<HTMLTextAreaElement>('textarea.receipt-footer')!;
    paper.value = '58';
    paper.dispatchEvent(new Event('change'));
    cut.checked = true;
    cut.dispatchEvent(new Event('change'));
    footer.value = 'ممنون از خرید';
    footer.dispatchEvent(new Event('input'));
    await vi.waitFor(() => expect(setMeta).toHaveBeenCalledTimes(3));
    await fixture.whenStable();
    await vi.waitFor(() => expect(footer.value).toBe('ممنون'));
    expect([paper.value, cut.checked]).toEqual(['80', false]);
    expect(calls.filter((c) => c.startsWith('width')).at(-1)).toBe('width 80');
    expect(el.querySelector('.save-error')?.textContent).toBe(SETTING_NOT_SAVED);

    setMeta.mockRestore();
    cut.checked = true;
    cut.dispatchEvent(new Event('change'));
    await vi.waitFor(async () => expect((await store().getMeta()).printCut).toBe(true));
    await fixture.whenStable();
    expect([cut.checked, el.querySelector('.save-error')]).toEqual([true, null]);
    error.mockRestore();
  });
});
