// The shift page as the cashier sees it: the opening form or the four cards, the X card's server
// line, and the counting panel with a blind count.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { OperatorSessionService } from '../access';
import { POS_PRINTER } from '../print';
import type { Shift } from '../store';
import { makeShift } from '../store/testing/fixtures';
import { AuditService, DeviceSessionService } from '../sync';
import { ShiftPage } from './shift-page';
import type { ShiftReport } from './shift-report';
import { ShiftService } from './shift.service';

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
    computeLocalReport: vi.fn(async () => local),
    fetchServerReport: vi.fn(async (): Promise<ShiftReport | null> => null),
  };
  const audit = { log: vi.fn(async () => ({})) };

  beforeEach(() => {
    current.set(null);
    TestBed.configureTestingModule({
      providers: [
        { provide: ShiftService, useValue: shifts },
        { provide: AuditService, useValue: audit },
        { provide: POS_PRINTER, useValue: { printShiftReport: vi.fn(async () => undefined) } },
        { provide: DeviceSessionService, useValue: { company: signal({ name: 'فروشگاه' }), dastgah: signal({ name: 'صندوق ۱' }) } },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: 'k1', name: 'سارا صندوقدار' }) } },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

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
    return { root, settle, button, headings, tiles, commit };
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
    commit(field, '2.7');
    commit(root.querySelector<HTMLInputElement>('input[name=sayer]')!, '۰۲۵۰۰۰');
    await settle();
    expect(field.value).toBe('۲۷');
    expect(root.querySelector<HTMLInputElement>('input[name=sayer]')!.value).toBe('۲۵,۰۰۰');
    expect(tiles('shift-close')).toEqual([
      ['مبلغ شمارششده', '۱۳,۵۲۵,۰۰۰'],
      ['مبلغ سیستمی', '۱,۳۰۰,۰۰۰'],
      ['اضافه', '۱۲,۲۲۵,۰۰۰'],
    ]);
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
});
