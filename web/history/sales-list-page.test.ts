import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { untilShown } from '../ui/testing/until-shown';
import { POS_STORE, type Sale } from '../store';
import { makeOutboxRow, makeSale, useTestStore } from '../store/testing/fixtures';
import { FIRST_ROWS } from './sales-list-model';
import { SalesListPage } from './sales-list-page';

describe('SalesListPage', () => {
  const store = useTestStore();
  let navigate: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useFactory: store }] });
    navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
  });
  afterEach(() => TestBed.resetTestingModule());

  const save = (sale: Sale) => store().saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));

  async function render() {
    const fixture = TestBed.createComponent(SalesListPage);
    const root = fixture.nativeElement as HTMLElement;
    const until = (check: () => void) => untilShown(fixture, check);
    const rows = () =>
      [...root.querySelectorAll<HTMLButtonElement>('button.row')].map((row) => ({
        main: [...row.querySelectorAll('.row-main > *')].map((e) => e.textContent?.trim()),
        date: row.querySelector('.row-meta')?.textContent,
        amount: row.querySelector('.amount')?.textContent?.replace(/\s+/g, ' ').trim(),
        sync: [row.querySelector('.sync')?.textContent, row.querySelector('.sync')?.className],
      }));
    const field = (name: string) => root.querySelector<HTMLInputElement>(`input[name=${name}]`)!;
    const search = (text: string) => {
      field('q').value = text;
      field('q').dispatchEvent(new Event('input'));
    };
    const tick = (name: string) => {
      field(name).checked = !field(name).checked;
      field(name).dispatchEvent(new Event('change'));
    };
    const metric = () => root.querySelector('.heading-metric strong')?.textContent;
    return { fixture, root, until, rows, search, tick, metric };
  }

  it('lists every invoice newest first with its kind, state, date, amount and send state', async () => {
    await save(makeSale({ shomareDastgah: 'D1-000001', tarikh: '2026-03-01T06:00:00.000Z', mablaghKol: '1500000', syncStatus: 'sent' }));
    await save(makeSale({ shomareDastgah: 'D1-000003', tarikh: '2026-03-01T08:00:00.000Z', noe: 'bargasht', syncStatus: 'dropped' }));
    await save(makeSale({ shomareDastgah: 'D1-000002', tarikh: '2026-03-01T07:00:00.000Z', vaziat: 'movaghat', syncStatus: 'error' }));
    await save(makeSale({ shomareDastgah: 'D1-000004', tarikh: '2026-03-01T09:00:00.000Z', vaziat: 'batel' }));
    const { root, until, rows, metric } = await render();
    await until(() => expect(rows()).toHaveLength(4));
    expect(rows()).toEqual([
      { main: ['D۱-۰۰۰۰۰۴', 'فروش', 'باطل'], date: '۱۴۰۴/۱۲/۱۰ ۱۲:۳۰', amount: '۱,۰۰۰ ریال', sync: ['در صف', 'pos-badge sync pos-badge--pending'] },
      { main: ['D۱-۰۰۰۰۰۳', 'برگشت'], date: '۱۴۰۴/۱۲/۱۰ ۱۱:۳۰', amount: '۱,۰۰۰ ریال', sync: ['حذفشده از صف ارسال', 'pos-badge sync pos-badge--error'] },
      { main: ['D۱-۰۰۰۰۰۲', 'فروش', 'موقت — تسویهنشده'], date: '۱۴۰۴/۱۲/۱۰ ۱۰:۳۰', amount: '۱,۰۰۰ ریال', sync: ['خطا', 'pos-badge sync pos-badge--error'] },
      { main: ['D۱-۰۰۰۰۰۱', 'فروش'], date: '۱۴۰۴/۱۲/۱۰ ۰۹:۳۰', amount: '۱,۵۰۰,۰۰۰ ریال', sync: ['ارسالشده', 'pos-badge sync pos-badge--sent'] },
    ]);
    expect(metric()).toBe('۴');
    expect(root.querySelector('label:has(input[name=movaghatOnly])')?.textContent?.trim()).toBe('فقط موقت (۱)');
  });

  it('narrows by number and state, keeps the provisional count of all sales, and says when nothing is left', async () => {
    await save(makeSale({ shomareDastgah: 'D1-000011', vaziat: 'movaghat' }));
    await save(makeSale({ shomareDastgah: 'D1-000012', vaziat: 'movaghat' }));
    await save(makeSale({ shomareDastgah: 'D1-000021' }));
    const { root, until, rows, search, tick, metric } = await render();
    await until(() => expect(rows()).toHaveLength(3));
    search('۰۰۰۰۱');
    await until(() => expect(rows().map((r) => r.main[0])).toEqual(['D۱-۰۰۰۰۱۲', 'D۱-۰۰۰۰۱۱']));
    tick('movaghatOnly');
    search('21');
    await until(() => expect(root.querySelector('.empty')?.textContent).toBe('فروشی یافت نشد'));
    expect([metric(), root.querySelector('label:has(input[name=movaghatOnly])')?.textContent?.trim()]).toEqual(['۰', 'فقط موقت (۲)']);
  });

  it('shows the newest rows before every sale is read, and its counts and searches once all are', async () => {
    for (let n = 1; n <= FIRST_ROWS + 5; n++) {
      const tarikh = new Date(Date.parse('2026-03-01T06:00:00.000Z') + n * 60_000).toISOString();
      await save(makeSale({ shomareDastgah: `D1-${String(n).padStart(6, '0')}`, tarikh, vaziat: n === 1 ? 'movaghat' : 'ghatei' }));
    }
    let readAll!: () => void;
    const held = new Promise<void>((resolve) => (readAll = resolve));
    const allSales = store().allSales.bind(store());
    vi.spyOn(store(), 'allSales').mockImplementation(() => held.then(allSales));
    const { root, until, rows, search, metric } = await render();
    const movaghatLabel = () => root.querySelector('label:has(input[name=movaghatOnly])')?.textContent?.trim();
    await until(() => expect(rows()[0]?.main[0]).toBe('D۱-۰۰۰۰۴۵'));
    expect([metric(), movaghatLabel()]).toEqual(['…', 'فقط موقت (…)']);
    // The oldest sale is not read yet: the search says so rather than finding nothing.
    search('D1-000001');
    await until(() => expect(root.querySelector('.empty')?.textContent).toBe('در حال خواندن همهٔ فروشها…'));

    readAll();
    await until(() => expect(rows().map((r) => r.main[0])).toEqual(['D۱-۰۰۰۰۰۱']));
    expect([metric(), movaghatLabel()]).toEqual(['۱', 'فقط موقت (۱)']);
  });

  it('opens the detail of a row and starts a return without invoice on the sale screen', async () => {
    const id = await save(makeSale());
    const { root, until, rows } = await render();
    await until(() => expect(rows()).toHaveLength(1));
    root.querySelector<HTMLButtonElement>('button.row')!.click();
    expect(navigate).toHaveBeenCalledWith([`/sales/${id}`], { queryParams: undefined });
    root.querySelector<HTMLButtonElement>('button.return-no-invoice')!.click();
    expect(navigate).toHaveBeenCalledWith(['/sale'], { queryParams: { returnNoInvoice: 1 } });
  });
});
