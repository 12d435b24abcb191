import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { untilShown } from '../ui/testing/until-shown';
import { POS_STORE } from '../store';
import { makeOutboxRow, makeSale, useTestStore } from '../store/testing/fixtures';
import { DeviceApiService, SyncService } from '../sync';
import { RuzPage } from './ruz-page';

describe('RuzPage', () => {
  const testStore = useTestStore();
  const online = signal(true);
  const api = { getRuz: vi.fn(), bastanRuz: vi.fn() };

  beforeEach(() => {
    online.set(true);
    api.getRuz.mockReset();
    api.bastanRuz.mockReset();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useFactory: testStore },
        { provide: DeviceApiService, useValue: api },
        { provide: SyncService, useValue: { online, pendingCount: signal(0), errorCount: signal(0) } },
      ],
    });
  });
  afterEach(() => {
    TestBed.resetTestingModule();
    vi.restoreAllMocks();
  });

  async function render() {
    const fixture = TestBed.createComponent(RuzPage);
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
      await fixture.whenStable();
    };
    await settle();
    /** Waits for what the page shows once its reads have ended, however busy the machine is. */
    const until = (check: () => void) => untilShown(fixture, check);
    const tiles = (section: string) =>
      [...root.querySelectorAll(`section.${section} .grid > div`)].map((tile) => [
        tile.querySelector('span')?.textContent,
        tile.querySelector('strong')?.textContent,
      ]);
    const button = (name: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === name)!;
    return { root, settle, until, tiles, button };
  }

  it('offline: the server card asks to go online, refresh and close are disabled with the reason', async () => {
    online.set(false);
    const sale = makeSale({ tarikh: new Date().toISOString(), mablaghKol: '120000' });
    await testStore().saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
    const { root, until, tiles, button } = await render();
    expect(api.getRuz).not.toHaveBeenCalled();
    await until(() => expect(root.querySelector('.heading-metric')?.textContent).toBe('۱فاکتور محلی ارسالنشده'));
    expect(root.querySelector('.server-message')?.textContent).toBe('برای دیدن وضعیت روز سرور، باید آنلاین باشید.');
    expect(tiles('local-day').slice(0, 2)).toEqual([['تعداد فروش', '۱'], ['جمع فروش', '۱۲۰,۰۰۰']]);
    expect([button('بهروزرسانی').disabled, button('بستن روز').disabled]).toEqual([true, true]);
    expect(root.querySelector('.reason')?.textContent).toBe('برای بستن روز باید آنلاین باشید.');
  });

  it('shows the server day with its warnings, then a close refused with the server message as text', async () => {
    api.getRuz.mockResolvedValue({
      ruz: { id: 'd1' }, tedadForosh: 2, jameForosh: '1500000', jameBargasht: '0', jameNaghd: '1500000', jamePos: '0',
      jameNasie: '0', tedadMovaghat: 1, tedadShiftBaz: 2,
    });
    api.bastanRuz.mockRejectedValue({ status: 409, error: { message: '<b>شیفت باز</b> هست' } });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { root, settle, tiles, button } = await render();
    expect(tiles('server-day')).toContainEqual(['وضعیت', 'باز']);
    expect(tiles('server-day')).toContainEqual(['جمع فروش', '۱,۵۰۰,۰۰۰']);
    expect(tiles('server-day')).toContainEqual(['کارتبهکارت/انتقال', '۰']);
    const warnings = [...root.querySelectorAll('section.server-day .alert')].map((a) => a.textContent);
    expect(warnings).toEqual([
      '۱ فاکتور موقتِ تسویهنشده هست؛ تا تسویه یا حذف نشوند روز بسته نمیشود («فروشها» ← فقط موقت).',
      '۲ شیفت باز هست؛ تا بستن همهٔ شیفتها روز بسته نمیشود (منوی «شیفت»).',
    ]);
    expect(root.querySelector('.reason')).toBeNull();

    button('بستن روز').click();
    await settle();
    const dialog = root.querySelector('app-confirm-dialog')!;
    expect(dialog.querySelector('h2')?.textContent).toBe('بستن روز');
    [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'بله، روز را ببند')!.click();
    await settle();
    expect(root.querySelector('app-confirm-dialog')).toBeNull();
    const alert = root.querySelector('section.day-close .alert')!;
    expect([alert.textContent, alert.querySelector('b')]).toEqual(['<b>شیفت باز</b> هست', null]);
  });

  it('a close the server takes says that the day was closed, as a success and not as a reason to wait', async () => {
    api.getRuz.mockResolvedValue({ ruz: { id: 'd1' }, tedadForosh: 0, jameForosh: '0', jameBargasht: '0', jameNaghd: '0', jamePos: '0', jameNasie: '0' });
    api.bastanRuz.mockResolvedValue({ vaziat: 'baste', tedadForosh: 0, jameForosh: '0', jameBargasht: '0', jameNaghd: '0', jamePos: '0', jameNasie: '0' });
    const { root, until, button } = await render();
    await until(() => expect(button('بستن روز').disabled).toBe(false));
    button('بستن روز').click();
    await until(() => expect(root.querySelector('app-confirm-dialog')).not.toBeNull());
    [...root.querySelectorAll<HTMLButtonElement>('app-confirm-dialog button')].find((b) => b.textContent === 'بله، روز را ببند')!.click();
    await until(() => expect(root.querySelector('.close-done')?.textContent).toBe('روز بسته شد؛ فاکتورها و اسناد نهایی این روز روی سرور ساخته شد.'));
    expect(root.querySelector('.close-done')?.getAttribute('role')).toBe('status');
    expect([root.querySelector('.reason'), button('بستن روز').disabled]).toEqual([null, true]);
  });
});
