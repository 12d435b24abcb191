// The shift page as the cashier sees it: the opening form or the four cards, the X card's server
// line, the counting panel with a blind count, and a Z report whose print failed.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { OperatorSessionService } from '../access';
import { NoPrinterError, POS_PRINTER, type PrintOptions, type ShiftReportView } from '../print';
import { POS_STORE, type Shift } from '../store';
import { makeShift, useTestStore } from '../store/testing/fixtures';
import { AuditService, DeviceSessionService } from '../sync';
import { ShiftPage } from './shift-page';
import type { ShiftReport } from './shift-report';
import { SHIFT_OPERATOR_ID, ShiftService } from './shift.service';
import { UnprintedZReportService } from './unprinted-z-report.service';

describe('ShiftPage', () => {
  const current = signal<Shift | null>(null);
  const local = { mablaghSystem: '1300000', tedadForosh: 2, jameForosh: '400000', hazineNoe: [] } as unknown as ShiftReport;
  const shifts = {
    currentShift: current,
    openShift: vi.fn(async (float: string) => {
      const shift = makeShift({ id: 1, clientUuid: 'sh1', mojodiAvalie: float, openedAt: '2025-03-21T05:30:00.000Z' });
      current.set(shift);
      return shift;
    }),
    closeShift: vi.fn(async (shift: Shift, shomaresh: Record<string, number>, mablaghShomaresh: string, shomareshKor: boolean) => {
      current.set(null);
      return { ...shift, closedAt: '2025-03-21T13:30:00.000Z', shomaresh, mablaghShomaresh, shomareshKor };
    }),
    computeLocalReport: vi.fn(async () => local),
    fetchServerReport: vi.fn(async (): Promise<ShiftReport | null> => null),
  };
  const audit = { log: vi.fn(async () => ({})) };
  const printShiftReport = vi.fn(async (_view: ShiftReportView, _options?: PrintOptions) => undefined);

  const store = useTestStore();

  /** The page's services; called again, the web UI as it starts afresh over the same store. */
  function configure() {
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store() },
        { provide: ShiftService, useValue: shifts },
        { provide: AuditService, useValue: audit },
        { provide: POS_PRINTER, useValue: { printShiftReport } },
        { provide: DeviceSessionService, useValue: { company: signal({ id: 'c1', name: 'فروشگاه' }), dastgah: signal({ id: 'd1', name: 'صندوق ۱' }) } },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: 'k1', name: 'سارا صندوقدار' }) } },
        { provide: SHIFT_OPERATOR_ID, useValue: signal('k1') },
      ],
    });
  }

  beforeEach(() => {
    current.set(null);
    configure();
  });
  afterEach(async () => {
    // The kept Z reports' writes end before the test's database is closed.
    await TestBed.inject(UnprintedZReportService).stored();
    TestBed.resetTestingModule();
  });

  async function render() {
    const fixture = TestBed.createComponent(ShiftPage);
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve, 10));
      await fixture.whenStable();
    };
    await settle();
    const button = (name: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === name)!;
    const headings = () => [...root.querySelectorAll('section h2')].map((h) => h.textContent);
    const tiles = (section: string) =>
      [...root.querySelectorAll(`section.${section} .grid > div`)].map((tile) => [tile.querySelector('span')?.textContent, tile.querySelector('strong')?.textContent]);
    const commit = (field: HTMLInputElement, text: string) => {
      field.value = text;
      field.dispatchEvent(new Event('change'));
    };
    return { fixture, root, settle, button, headings, tiles, commit };
  }

  it('opens a shift from the opening form and then shows the four cards', async () => {
    const { root, settle, button, headings, tiles } = await render();
    expect(headings()).toEqual(['باز کردن شیفت']);
    // Typed and then the button clicked with no change event between, as WebKit does.
    const float = root.querySelector<HTMLInputElement>('input[name=mojodiAvalie]')!;
    float.value = '۵۰۰٬۰۰۰';
    float.dispatchEvent(new Event('input'));
    button('باز کردن شیفت').click();
    await settle();
    expect(shifts.openShift).toHaveBeenCalledWith('500000');
    expect(headings()).toEqual(['شیفت باز', 'ورود/خروج وجه', 'گزارش X (میانی)', 'بستن شیفت']);
    expect(tiles('shift-open')).toEqual([
      ['اپراتور', 'سارا صندوقدار'],
      ['شروع', '۱۴۰۴/۰۱/۰۱ ۰۹:۰۰'],
      ['موجودی اولیه', '۵۰۰,۰۰۰'],
    ]);

    button('نمایش گزارش X').click();
    await settle();
    expect(root.querySelector('.server-line')?.textContent?.trim()).toBe('گزارش سرور در دسترس نیست (آفلاین) — فقط محاسبهٔ محلی نشان داده شده.');
    shifts.fetchServerReport.mockResolvedValueOnce({ ...local, mablaghSystem: 1310000 } as unknown as ShiftReport);
    button('نمایش گزارش X').click();
    await settle();
    expect(root.querySelector('.server-line')?.textContent?.replace(/\s+/g, ' ').trim()).toBe('سرور: مبلغ سیستمی ۱,۳۱۰,۰۰۰ — با محاسبهٔ محلی تفاوت دارد');
  });

  it('the counting panel shows the counted total, and with a blind count neither the expected amount nor the difference', async () => {
    current.set(makeShift({ id: 1, clientUuid: 'sh1' }));
    const { root, settle, button, tiles, commit } = await render();
    button('شروع شمارش و بستن شیفت').click();
    await settle();
    const field = root.querySelector<HTMLInputElement>('input[data-denomination="500000"]')!;
    commit(field, '027');
    commit(root.querySelector<HTMLInputElement>('input[name=sayer]')!, '۰۲۵۰۰۰');
    await settle();
    expect(field.value).toBe('۲۷');
    expect(root.querySelector<HTMLInputElement>('input[name=sayer]')!.value).toBe('۲۵,۰۰۰');
    expect(tiles('shift-close')).toEqual([
      ['مبلغ شمارششده', '۱۳,۵۲۵,۰۰۰'],
      ['مبلغ سیستمی', '۱,۳۰۰,۰۰۰'],
      ['اضافه', '۱۲,۲۲۵,۰۰۰'],
    ]);
    // A count that is no whole number stays as typed beside its refusal, and the total keeps the count read before.
    commit(field, '2.7');
    await settle();
    expect(field.value).toBe('2.7');
    expect(root.querySelector('.field-error[data-denomination="500000"]')?.textContent).toBe('«تعداد اسکناس ۵۰۰,۰۰۰» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.');
    expect(tiles('shift-close')[0]).toEqual(['مبلغ شمارششده', '۱۳,۵۲۵,۰۰۰']);
    // A shortfall reads as the Z report prints it, by its word and without a trailing minus.
    commit(field, '0');
    await settle();
    expect(tiles('shift-close')[2]).toEqual(['کسری', '۱,۲۷۵,۰۰۰']);

    const blind = root.querySelector<HTMLInputElement>('.blind input')!;
    blind.checked = true;
    blind.dispatchEvent(new Event('change'));
    await settle();
    expect(tiles('shift-close')).toEqual([['مبلغ شمارششده', '۲۵,۰۰۰']]);
  });

  it('a Z report that found no printer stays on the page as it prints, is printed on request and closed', async () => {
    current.set(makeShift({ id: 1, clientUuid: 'sh1', mojodiAvalie: '1000000', openedAt: '2025-03-21T05:30:00.000Z' }));
    const closed = { ...local, mablaghShomaresh: '1250000', kasriEzafe: '-50000', mojodiAvalie: '1000000' } as ShiftReport;
    shifts.computeLocalReport.mockResolvedValue(closed);
    printShiftReport.mockRejectedValueOnce(new NoPrinterError());
    const { root, settle, button, headings } = await render();
    button('شروع شمارش و بستن شیفت').click();
    await settle();
    button('تأیید و بستن شیفت (برگشتناپذیر)').click();
    await settle();
    button('بله، شیفت را ببند').click();
    await settle();

    expect(headings()).toEqual(['گزارش Z (پایان شیفت)', 'باز کردن شیفت']);
    const card = root.querySelector('section.z-report')!;
    expect(card.querySelector('.z-report-notice')?.textContent).toBe('چاپگری پیدا نشد؛ گزارش Z چاپ نشد.');
    const lines = [...card.querySelectorAll('dl div')].map((l) => [l.querySelector('dt')?.textContent, l.querySelector('dd')?.textContent]);
    expect(lines).toEqual(expect.arrayContaining([
      ['اپراتور', 'سارا صندوقدار'],
      ['جمع فروش', '۴۰۰,۰۰۰'],
      ['مبلغ سیستمی', '۱,۳۰۰,۰۰۰'],
      ['مبلغ شمارششده', '۱,۲۵۰,۰۰۰'],
      ['کسری', '۵۰,۰۰۰'],
    ]));
    expect(card.querySelector('.muted')?.textContent).toBe('موقت تا همگامسازی (محلی)');

    button('چاپ گزارش Z').click();
    await settle();
    expect(printShiftReport).toHaveBeenCalledTimes(2);
    // The same report, asked for by the cashier: no automatic print, so the dialog may open.
    const [view, options] = printShiftReport.mock.lastCall!;
    expect([view, options?.automatic]).toEqual([printShiftReport.mock.calls[0]![0], undefined]);
    expect(card.querySelector('.z-report-notice')).toBeNull();

    button('بستن').click();
    await settle();
    expect(headings()).toEqual(['باز کردن شیفت']);
  });

  it.each([
    ['after leaving the page', false],
    ['after a restart of the web UI', true],
  ])('a Z report that found no printer is on the page again %s, with the same lines, until closed', async (_, restart) => {
    current.set(makeShift({ id: 1, clientUuid: 'sh1', mojodiAvalie: '1000000', openedAt: '2025-03-21T05:30:00.000Z' }));
    printShiftReport.mockClear();
    printShiftReport.mockRejectedValueOnce(new NoPrinterError());
    const first = await render();
    first.button('شروع شمارش و بستن شیفت').click();
    await first.settle();
    first.button('تأیید و بستن شیفت (برگشتناپذیر)').click();
    await first.settle();
    first.button('بله، شیفت را ببند').click();
    await first.settle();
    const lines = (root: HTMLElement) => [...root.querySelectorAll('section.z-report dl div')].map((l) => l.textContent);
    const shown = lines(first.root);
    expect(shown.length).toBeGreaterThan(0);
    first.fixture.destroy();
    if (restart) {
      // The closed shift as the shift service stored it; only the store outlives the restart.
      await store().saveShift(await shifts.closeShift.mock.results.at(-1)!.value);
      await TestBed.inject(UnprintedZReportService).stored();
      configure();
    }

    const { root, settle, button, headings, fixture } = await render();
    expect(headings()).toEqual(['گزارش Z (پایان شیفت)', 'باز کردن شیفت']);
    expect([root.querySelector('.z-report-notice')?.textContent, lines(root)]).toEqual(['چاپگری پیدا نشد؛ گزارش Z چاپ نشد.', shown]);
    button('چاپ گزارش Z').click();
    await settle();
    expect(printShiftReport.mock.calls.map(([view, options]) => [view, options?.automatic])).toEqual([
      [printShiftReport.mock.calls[0]![0], true],
      [printShiftReport.mock.calls[0]![0], undefined],
    ]);
    button('بستن').click();
    await settle();
    fixture.destroy();
    expect((await render()).headings()).toEqual(['باز کردن شیفت']);
  });
});
