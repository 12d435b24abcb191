// The receipts and payments page as the cashier sees it: the toggles, the picker, the day's list
// and the notice of a receipt that did not print.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { OperatorSessionService } from '../access';
import { NoPrinterError, POS_PRINTER } from '../print';
import { ShiftService } from '../shift';
import { POS_STORE, type Hazine } from '../store';
import { makeCustomer, makeHazine } from '../store/testing/fixtures';
import { AuditService, DeviceSessionService, SyncService } from '../sync';
import { HazinePage } from './hazine-page';

describe('HazinePage', () => {
  const open = signal(true);
  let docs: Hazine[] = [];
  const sync = { enqueueHazine: vi.fn(async () => 1), createLocalCustomer: vi.fn() };
  const autoPrint = signal(false);
  const printHazineReceipt = vi.fn(async (_view: unknown, _options?: object) => undefined);

  beforeEach(() => {
    open.set(true);
    autoPrint.set(false);
    printHazineReceipt.mockClear();
    docs = [];
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        {
          provide: POS_STORE,
          useValue: {
            allCustomer: async () => [makeCustomer('c1', { name: 'علی رضایی' })],
            allHesabBanki: async () => [],
            allBank: async () => [],
            allHazine: async () => docs,
            getMeta: async () => ({ autoPrint: autoPrint() }),
          },
        },
        { provide: SyncService, useValue: sync },
        { provide: AuditService, useValue: { log: vi.fn(async () => ({})) } },
        { provide: POS_PRINTER, useValue: { printHazineReceipt } },
        { provide: ShiftService, useValue: { shiftRead: signal(true), hasOpenShift: open, currentShift: signal({ clientUuid: 's1' }) } },
        {
          provide: DeviceSessionService,
          useValue: { dastgah: signal({ name: 'صندوق', customerId: null }), company: signal({ name: 'فروشگاه' }), posDevices: signal([]) },
        },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: 'k1', name: 'سارا' }) } },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

  async function render() {
    const fixture = TestBed.createComponent(HazinePage);
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve, 10));
      await fixture.whenStable();
    };
    await settle();
    const buttons = (within: string) => [...root.querySelectorAll(`${within} button`)].map((b) => b.textContent?.trim());
    const button = (name: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === name)!;
    return { root, settle, buttons, button };
  }

  it('offers "چک" only for receipts and keeps "ثبت" off until a party is picked', async () => {
    const { root, settle, buttons, button } = await render();
    expect(buttons('.noe')).toEqual(['نقد', 'کارتخوان', 'حواله', 'چک']);
    expect(button('ثبت').disabled).toBe(true);
    expect(root.querySelector('.party-note')?.textContent).toContain('انتخاب طرف حساب الزامی است.');

    button('چک').click();
    button('پرداخت').click();
    await settle();
    expect(buttons('.noe')).toEqual(['نقد', 'کارتخوان', 'حواله']);
    expect(root.querySelector('.noe .is-active')?.textContent?.trim()).toBe('نقد');

    button('👤 انتخاب طرف حساب…').click();
    await settle();
    // The picker speaks of this document: a money document is no invoice and no sale.
    expect(root.querySelector('app-customer-picker-dialog')?.textContent).not.toMatch(/فاکتور|فروش/);
    const row = root.querySelector('app-customer-picker-dialog [data-customer] button') as HTMLButtonElement;
    row.click();
    await settle();
    expect(root.querySelector('app-customer-picker-dialog')).toBeNull();
    expect(button('👤 علی رضایی')).toBeTruthy();
    expect(button('ثبت').disabled).toBe(false);
    expect(root.querySelector('.no-shift')).toBeNull();
  });

  it("shows the missing shift and today's documents with their state, method, time and note", async () => {
    open.set(false);
    const now = new Date();
    const at = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 9, 5).toISOString();
    docs = [
      makeHazine({ type: 'pardakht', mablagh: '1250000', noe: 'havale', tarikh: at, tozihat: 'اجاره', syncStatus: 'error' }),
      makeHazine({ tarikh: new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 12).toISOString() }),
    ];
    const { root } = await render();
    expect(root.querySelector('.no-shift')?.textContent).toContain('شیفتی باز نیست');
    expect(root.querySelector('.no-shift a')?.getAttribute('href')).toBe('/shift');
    const rows = [...root.querySelectorAll('.doc')].map((row) => [...row.children].map((cell) => cell.textContent?.trim()));
    expect(rows).toEqual([['پرداخت', '۱,۲۵۰,۰۰۰', 'خطا', 'حواله، ۰۹:۰۵ — اجاره', 'چاپ رسید']]);
    expect(root.querySelector('.doc .kind')?.classList).toContain('danger');
    expect(root.querySelector('.doc .pos-badge')?.classList).toContain('pos-badge--error');
    expect(root.querySelector('.today-count')?.textContent).toBe('۱');
  });

  it('a receipt that found no printer says so, and its notice prints it on request', async () => {
    autoPrint.set(true);
    printHazineReceipt.mockRejectedValueOnce(new NoPrinterError());
    const { root, settle, button } = await render();
    button('👤 انتخاب طرف حساب…').click();
    await settle();
    (root.querySelector('app-customer-picker-dialog [data-customer] button') as HTMLButtonElement).click();
    const amount = root.querySelector<HTMLInputElement>('input[name=mablagh]')!;
    amount.value = '۷۰۰۰';
    amount.dispatchEvent(new Event('change'));
    await settle();
    button('ثبت').click();
    await settle();

    const notice = root.querySelector('.form .alert')!;
    expect(notice.querySelector('span')?.textContent).toBe('چاپگری پیدا نشد؛ رسید چاپ نشد.');
    (notice.querySelector('button') as HTMLButtonElement).click();
    await settle();
    expect(printHazineReceipt.mock.calls.map(([, options]) => options)).toEqual([{ automatic: true }, {}]);
    expect(root.querySelector('.form .alert')).toBeNull();
  });
});
