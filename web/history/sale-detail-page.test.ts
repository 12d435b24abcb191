import { provideHttpClient } from '@angular/common/http';
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ActivatedRoute, Router, convertToParamMap } from '@angular/router';
import { defer, of } from 'rxjs';

import { ManagerApprovalService, OperatorSessionService } from '../access';
import { untilShown } from '../ui/testing/until-shown';
import { POS_PRINTER, type ReceiptView } from '../print';
import { SaleBuilderService } from '../sale-core';
import { saleBuilderFakes } from '../sale-core/testing/sale-builder-fakes';
import { POS_STORE, type Dastgah, type Karbar, type PosDevice, type Sale, type SaleLine, type SalePayment } from '../store';
import { makeKala, makeOutboxRow, makeSale, useTestStore } from '../store/testing/fixtures';
import { DeviceSessionService, OutboxService } from '../sync';
import { SaleDetailPage } from './sale-detail-page';
import { NO_CARD_REFUND } from './partial-return';
import { VOID_NOT_APPROVED } from './sale-void.service';
import { RETURN_CART_REFUSED, RETURN_RACED } from './sale-detail-model';

const dastgah: Dastgah = { id: 'd1', code: 'D1', name: 'صندوق ۱', baMaliat: false, gerdKardan: '0' };

function line(kalaId: string, teadad: string, mablaghVahed: string, fields: Partial<SaleLine> = {}): SaleLine {
  return { clientUuid: `${kalaId}-${teadad}`, kalaId, teadad, mablaghVahed, takhfif: '0', darsadeMaliat: '0', aslClientUuid: null, ...fields };
}

describe('SaleDetailPage', () => {
  const store = useTestStore();
  const printed: ReceiptView[] = [];
  const operator = signal<Karbar | null>({ id: 'k2', name: 'نیما' } as Karbar);
  const posDevices = signal<PosDevice[]>([]);
  let navigate: ReturnType<typeof vi.fn>;
  let routeId = '';

  beforeEach(() => {
    printed.length = 0;
    posDevices.set([]);
    TestBed.configureTestingModule({
      providers: [
        ...saleBuilderFakes('k2').providers,
        provideHttpClient(),
        { provide: POS_STORE, useFactory: store },
        { provide: POS_PRINTER, useValue: { printReceipt: async (view: ReceiptView) => void printed.push(view) } },
        { provide: DeviceSessionService, useValue: { dastgah: signal(dastgah), company: signal({ id: 'c', name: 'فروشگاه نمونه', logoId: null }), posDevices } },
        { provide: OperatorSessionService, useValue: { operator } },
        { provide: OutboxService, useValue: { refreshCounts: async () => undefined, pushNow: async () => undefined } },
        { provide: ActivatedRoute, useValue: { paramMap: defer(() => of(convertToParamMap({ id: routeId }))) } },
      ],
    });
    navigate = vi.spyOn(TestBed.inject(Router), 'navigate').mockResolvedValue(true);
  });
  afterEach(() => TestBed.resetTestingModule());

  async function saved(fields: Partial<Sale> = {}): Promise<Sale> {
    const sale = makeSale({ shomareDastgah: 'D1-000007', ...fields });
    sale.id = await store().saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
    return sale;
  }

  async function render(id: string) {
    routeId = id;
    const fixture = TestBed.createComponent(SaleDetailPage);
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
      await fixture.whenStable();
    };
    const until = (check: () => void) => untilShown(fixture, check);
    await settle();
    const buttons = (within = '.actions') => [...root.querySelectorAll<HTMLButtonElement>(`${within} button`)];
    const button = (name: string) => [...root.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.trim() === name)!;
    const texts = (selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent?.replace(/\s+/g, ' ').trim());
    const type = (field: HTMLInputElement | HTMLSelectElement, value: string, event = 'input') => {
      field.value = value;
      field.dispatchEvent(new Event(event));
    };
    return { fixture, root, settle, until, buttons, button, texts, type };
  }

  describe('actions and notes by the state of the invoice', () => {
    it.each<[string, Partial<Sale>, boolean, [string, boolean][], string[]]>([
      ['a provisional sale', { vaziat: 'movaghat' }, false, [['تسویه / ویرایش', false], ['حذف فاکتور موقت', false]], []],
      ['a voided sale', { vaziat: 'batel' }, false, [['چاپ دوباره', false]], []],
      ['a final sale', {}, false, [['چاپ دوباره', false], ['ابطال فاکتور', false], ['برگشت جزئی', false]], []],
      ['a return', { noe: 'bargasht' }, false, [['چاپ دوباره', false]], []],
      ['a final sale dropped from the queue', { syncStatus: 'dropped' }, false,
        [['چاپ دوباره', false], ['ابطال فاکتور', true], ['برگشت جزئی', false]], ['این فاکتور از صف ارسال حذف شده و ابطال نمیشود.']],
      ['a final sale with a return', {}, true,
        [['چاپ دوباره', false], ['ابطال فاکتور', true], ['برگشت جزئی', false]], ['این فاکتور برگشت دارد و دیگر ابطال نمیشود.']],
      ['a voided sale dropped from the queue', { vaziat: 'batel', syncStatus: 'dropped' }, false, [['چاپ دوباره', false]], []],
    ])('%s', async (_, fields, withReturn, actions, notes) => {
      const sale = await saved(fields);
      if (withReturn) await saved({ noe: 'bargasht', aslClientUuid: sale.clientUuid, vaziat: 'movaghat' });
      const { until, buttons, texts } = await render(String(sale.id));
      await until(() => expect(buttons().map((b) => [b.textContent?.trim(), b.disabled])).toEqual(actions));
      expect(texts('.note')).toEqual(notes);
    });
  });

  it('shows the lines rounded to the nearest rial beside the truncated total, the state, the reason and the server message as text', async () => {
    await store().putKala([makeKala('k1', { name: 'شیر' })]);
    const sale = await saved({
      vaziat: 'batel', batelElat: 'اشتباه صندوق', syncStatus: 'error', serverMessage: '<b>رد شد</b>',
      kalaList: [line('k1', '1.500', '999'), line('k-gone', '2.000', '1000', { takhfif: '150' })],
      takhfif: '0', maliat: '0', mablaghKol: '3348',
    });
    const { root, until, texts } = await render(String(sale.id));
    const lines = () => [...root.querySelectorAll('.line-row')].map((row) => [...row.children].map((c) => c.textContent));
    await until(() => expect(lines()).toEqual([['شیر', '۱.۵۰۰ × ۹۹۹', '۱,۴۹۹'], ['k-gone', '۲.۰۰۰ × ۱,۰۰۰', '۱,۸۵۰']]));
    expect(texts('.head-row > :not(button)')).toEqual(['D۱-۰۰۰۰۰۷', 'باطل', 'خطا در ارسال']);
    expect(texts('.voided')).toEqual(['این فاکتور باطل شده است — دلیل: اشتباه صندوق']);
    expect(root.querySelector('.server-message')?.textContent).toBe('<b>رد شد</b>');
    expect(texts('.total-row')).toEqual(['تخفیف۰', 'مالیات/عوارض۰', 'جمع کل۳,۳۴۸']);
    expect(root.querySelector('.heading-metric')?.textContent).toBe('۲ردیف فاکتور');
  });

  it.each(['abc', '0', '-1', '1.5', '999'])('route id %s shows an empty page without failing', async (id) => {
    await saved();
    const { root, until } = await render(id);
    await until(() => expect(root.querySelector('app-page-header')).not.toBeNull());
    expect([root.querySelector('.head-row'), root.querySelector('.lines')]).toEqual([null, null]);
  });

  it('reprints the stored sale for the operator signed in now, writing nothing', async () => {
    await store().putKala([makeKala('k1', { name: 'شیر', vahedName: 'بطری' })]);
    const sale = await saved({
      customerClientUuid: 'party-1', karbarId: 'k1', vaziat: 'batel', batelElat: 'اشتباه',
      kalaList: [line('k1', '1', '5000'), line('k9', '1', '1000')],
    });
    const before = [await store().allSales(), await store().listOutbox()];
    const { button, until } = await render(String(sale.id));
    await until(() => expect(button('چاپ دوباره')).toBeDefined());
    button('چاپ دوباره').click();
    await until(() => expect(printed).toHaveLength(1));
    expect(printed[0]).toMatchObject({
      companyName: 'فروشگاه نمونه', dastgahName: 'صندوق ۱', karbarName: 'نیما', customerLabel: 'مشتری آفلاین',
      voided: true, voidReason: 'اشتباه', shomareDastgah: 'D1-000007',
    });
    expect(printed[0].lines.map((l) => [l.kalaName, l.vahedName])).toEqual([['شیر', 'بطری'], ['k9', '']]);
    expect([await store().allSales(), await store().listOutbox()]).toEqual(before);
  });

  it('hands a provisional sale to the sale screen, and deletes it behind the question', async () => {
    const sale = await saved({ vaziat: 'movaghat' });
    const { root, button, until, settle } = await render(String(sale.id));
    await until(() => expect(button('تسویه / ویرایش')).toBeDefined());
    button('تسویه / ویرایش').click();
    expect(navigate).toHaveBeenCalledWith(['/sale'], { queryParams: { edit: sale.id } });

    button('حذف فاکتور موقت').click();
    await settle();
    expect(root.querySelector('app-confirm-dialog h2')?.textContent).toBe('حذف فاکتور موقت؟');
    button('بله، حذف').click();
    await until(() => expect(navigate).toHaveBeenCalledWith(['/sales'], { queryParams: undefined }));
    expect(await store().getSale(sale.id)).toBeUndefined();
    expect(root.querySelector('app-confirm-dialog')).toBeNull();
  });

  it('a refused delete shows the builder\'s sentence and keeps the sale', async () => {
    const sale = await saved({ vaziat: 'movaghat' });
    vi.spyOn(TestBed.inject(SaleBuilderService), 'deleteMovaghat').mockRejectedValue(new Error('این فاکتور به سرور رفته است؛ برای حذف فاکتور اتصال به سرور لازم است.'));
    const { button, until, texts } = await render(String(sale.id));
    await until(() => expect(button('حذف فاکتور موقت')).toBeDefined());
    button('حذف فاکتور موقت').click();
    await until(() => expect(button('بله، حذف')).toBeDefined());
    button('بله، حذف').click();
    await until(() => expect(texts('.action-error')).toEqual(['این فاکتور به سرور رفته است؛ برای حذف فاکتور اتصال به سرور لازم است.']));
    expect(await store().getSale(sale.id)).toBeDefined();
    expect(navigate).not.toHaveBeenCalledWith(['/sales'], expect.anything());
  });

  it('voids after the manager approves; a refusal keeps the panel with its message', async () => {
    const sale = await saved();
    const approvals = TestBed.inject(ManagerApprovalService);
    const { root, button, until, type, texts } = await render(String(sale.id));
    await until(() => expect(button('ابطال فاکتور')).toBeDefined());
    button('ابطال فاکتور').click();
    await until(() => expect(root.querySelector('.void-panel h2')?.textContent).toBe('ابطال فاکتور'));
    expect(button('برگشت جزئی')).toBeUndefined();

    type(root.querySelector<HTMLInputElement>('input[name=voidElat]')!, 'مشتری منصرف شد');
    button('ادامه و تأیید مدیر').click();
    await until(() => expect(approvals.pending()).not.toBeNull());
    expect(button('ادامه و تأیید مدیر').disabled).toBe(true);
    approvals.settle(null);
    await until(() => expect(texts('.void-panel .alert')).toEqual([VOID_NOT_APPROVED]));

    button('ادامه و تأیید مدیر').click();
    await until(() => expect(approvals.pending()).not.toBeNull());
    approvals.settle({ id: 'm5', name: 'مدیر' } as Karbar);
    await until(() => expect(texts('.voided')).toEqual(['این فاکتور باطل شده است — دلیل: مشتری منصرف شد']));
    expect(root.querySelector('.void-panel')).toBeNull();
    expect(texts('.actions button')).toEqual(['چاپ دوباره']);
  });

  it('saves a partial return with its cash refund, then the sale can no longer be voided', async () => {
    const sale = await saved({ kalaList: [line('k1', '3', '1000'), line('k2', '1', '999')], mablaghKol: '3999' });
    const { root, button, until, type, texts } = await render(String(sale.id));
    await until(() => expect(button('برگشت جزئی')).toBeDefined());
    button('برگشت جزئی').click();
    await until(() => expect(texts('.return-row .remaining')).toEqual(['باقی قابل برگشت: ۳.۰۰۰', 'باقی قابل برگشت: ۱.۰۰۰']));
    const qty = [...root.querySelectorAll<HTMLInputElement>('input.return-qty')];
    expect(qty.map((f) => [f.value, f.disabled])).toEqual([['۳.۰۰۰', true], ['۱.۰۰۰', true]]);

    button('ثبت برگشت').click();
    await until(() => expect(texts('.return-panel .alert')).toEqual(['حداقل یک ردیف را برای برگشت انتخاب کنید.']));
    const pick = root.querySelectorAll<HTMLInputElement>('.return-pick input')[0];
    pick.checked = true;
    pick.dispatchEvent(new Event('change'));
    await until(() => expect(qty[0].disabled).toBe(false));
    type(qty[0], '۴');
    button('ثبت برگشت').click();
    await until(() => expect(texts('.return-panel .alert')).toEqual(['مقدار برگشت «k1» باید بین صفر و باقیماندهٔ قابل برگشت باشد.']));
    type(qty[0], '۱');
    // Before it is saved, the panel says what the return will refund.
    await until(() => expect(texts('.return-panel .refund-preview')).toEqual(['بازپرداخت: ۱,۰۰۰ نقد']));
    button('ثبت برگشت').click();

    await until(() => expect(root.querySelector('.return-panel')).toBeNull());
    expect(texts('.return-notice')).toEqual(['✅ برگشت D1-000001 ثبت شد · بازپرداخت: ۱,۰۰۰ نقد']);
    const returns = (await store().allSales()).filter((s) => s.noe === 'bargasht');
    expect(returns).toHaveLength(1);
    expect(returns[0]).toMatchObject({ aslClientUuid: sale.clientUuid, mablaghKol: '1000', karbarId: 'k2', tozihat: 'برگشت جزئی از D1-000007' });
    expect(returns[0].pardakhtList).toEqual([{ noe: 'naghd', mablagh: '1000', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null }]);
    expect(returns[0].kalaList).toEqual([expect.objectContaining({ kalaId: 'k1', teadad: '1.000', aslClientUuid: sale.kalaList[0].clientUuid })]);
    // The sale is read again after the return; until then the page is busy.
    await until(() => expect(texts('.note')).toEqual(['این فاکتور برگشت دارد و دیگر ابطال نمیشود.']));
    expect(button('ابطال فاکتور').disabled).toBe(true);

    button('برگشت جزئی').click();
    await until(() => expect(texts('.return-row .remaining')).toEqual(['باقی قابل برگشت: ۲.۰۰۰', 'باقی قابل برگشت: ۱.۰۰۰']));
    expect(root.querySelector('.return-notice')).toBeNull();
  });

  it.each([
    ['before «ثبت برگشت» read the returns', false],
    ['while «ثبت برگشت» stored its own', true],
  ])('another return of the line stored %s: the loser says so and shows what is left, stores nothing', async (_name, meanwhile) => {
    const sale = await saved({ kalaList: [line('k1', '3', '1000'), line('k2', '1', '999')], mablaghKol: '3999' });
    const { root, button, until, type, texts } = await render(String(sale.id));
    await until(() => expect(button('برگشت جزئی')).toBeDefined());
    button('برگشت جزئی').click();
    await until(() => expect(root.querySelector('.return-panel')).not.toBeNull());
    const pick = root.querySelectorAll<HTMLInputElement>('.return-pick input')[0];
    pick.checked = true;
    pick.dispatchEvent(new Event('change'));
    type(root.querySelector<HTMLInputElement>('input.return-qty')!, '۲');
    await until(() => expect(texts('.return-panel .refund-preview')).toEqual(['بازپرداخت: ۲,۰۰۰ نقد']));

    // Another tab on this register returns two of the same line first.
    const cash = { noe: 'naghd' as const, mablagh: '2000', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null };
    const other = await saved({
      noe: 'bargasht', aslClientUuid: sale.clientUuid, shomareDastgah: 'D1-000008', mablaghKol: '2000', pardakhtList: [cash],
      kalaList: [line('k1', '2.000', '1000', { clientUuid: 'other-k1', aslClientUuid: sale.kalaList[0].clientUuid })],
    });
    // This save read the returns before the other was stored; the store's own check sees it.
    if (meanwhile) vi.spyOn(store(), 'returnsOfSale').mockResolvedValueOnce([]);
    button('ثبت برگشت').click();

    await until(() => expect(texts('.return-panel .alert')).toEqual([RETURN_RACED]));
    expect(texts('.return-row .remaining')).toEqual(['باقی قابل برگشت: ۱.۰۰۰', 'باقی قابل برگشت: ۱.۰۰۰']);
    await until(() => expect(texts('.note')).toEqual(['این فاکتور برگشت دارد و دیگر ابطال نمیشود.']));
    expect((await store().allSales()).filter((s) => s.noe === 'bargasht').map((s) => s.clientUuid)).toEqual([other.clientUuid]);
  });

  it('a sale partly on the party\'s account is refunded there first, and the notice says how', async () => {
    const cash = { noe: 'naghd' as const, mablagh: '30000', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null };
    const sale = await saved({
      customerId: 'c1', kalaList: [line('k1', '1', '60000'), line('k2', '1', '40000')], mablaghKol: '100000',
      pardakhtList: [cash, { ...cash, noe: 'nasie', mablagh: '70000' }],
    });
    const { root, button, until, texts } = await render(String(sale.id));
    await until(() => expect(button('برگشت جزئی')).toBeDefined());
    button('برگشت جزئی').click();
    await until(() => expect(root.querySelector('.return-panel')).not.toBeNull());
    for (const pick of root.querySelectorAll<HTMLInputElement>('.return-pick input')) {
      pick.checked = true;
      pick.dispatchEvent(new Event('change'));
    }
    await until(() => expect(texts('.return-panel .refund-preview')).toEqual(['بازپرداخت: ۷۰,۰۰۰ نسیه + ۳۰,۰۰۰ نقد']));
    button('ثبت برگشت').click();
    await until(() => expect(texts('.return-notice')).toEqual(['✅ برگشت D1-000001 ثبت شد · بازپرداخت: ۷۰,۰۰۰ نسیه + ۳۰,۰۰۰ نقد']));
    const [ret] = (await store().allSales()).filter((s) => s.noe === 'bargasht');
    expect(ret.pardakhtList.map((p) => [p.noe, p.mablagh])).toEqual([['nasie', '70000'], ['naghd', '30000']]);
  });

  // The panel never promises a refund that «ثبت برگشت» then refuses: it says the save's refusal.
  it.each<[string, SaleLine, string, string, string]>([
    ['a card refund with no terminal or card method to name', line('k1', '1', '1000'), 'pos', NO_CARD_REFUND, NO_CARD_REFUND],
    ['a cart the builder refuses, in Persian', line('k1', '1', '0'), 'naghd', '', RETURN_CART_REFUSED],
  ])('refuses %s and keeps the panel', async (_, saleLine, method, preview, message) => {
    const sale = await saved({ kalaList: [saleLine] });
    const { root, button, until, type, texts } = await render(String(sale.id));
    await until(() => expect(button('برگشت جزئی')).toBeDefined());
    button('برگشت جزئی').click();
    await until(() => expect(root.querySelector('.return-panel')).not.toBeNull());
    const pick = root.querySelector<HTMLInputElement>('.return-pick input')!;
    pick.checked = true;
    pick.dispatchEvent(new Event('change'));
    type(root.querySelector<HTMLSelectElement>('select[name=refundMethod]')!, method, 'change');
    await until(() => expect(texts('.return-panel .refund-preview')).toEqual([preview]));
    button('ثبت برگشت').click();
    await until(() => expect(texts('.return-panel .alert')).toEqual([message]));
    expect((await store().allSales()).filter((s) => s.noe === 'bargasht')).toEqual([]);
  });

  it.each<[string, PosDevice[], Partial<SalePayment>]>([
    ['the device\'s only terminal', [{ id: 't1', name: 'کارتخوان ۱' }], { posDeviceId: 't1', raveshPardakhtId: null }],
    ['the first active card method', [], { posDeviceId: null, raveshPardakhtId: 'r2' }],
  ])('a card refund names %s, is shown before it is saved and is recorded as typed', async (_, devices, names) => {
    posDevices.set(devices);
    await store().putRaveshPardakht([
      { id: 'r1', name: 'انتقال', noe: 'enteghal', faal: true, tartib: 1 },
      { id: 'r2', name: 'کارت ملت', noe: 'pos', faal: true, tartib: 2 },
    ]);
    const sale = await saved({ kalaList: [line('k1', '1', '2500')], mablaghKol: '2500' });
    const { root, button, until, type, texts } = await render(String(sale.id));
    await until(() => expect(button('برگشت جزئی')).toBeDefined());
    button('برگشت جزئی').click();
    await until(() => expect(root.querySelector('.return-panel')).not.toBeNull());
    const pick = root.querySelector<HTMLInputElement>('.return-pick input')!;
    pick.checked = true;
    pick.dispatchEvent(new Event('change'));
    type(root.querySelector<HTMLSelectElement>('select[name=refundMethod]')!, 'pos', 'change');
    await until(() => expect(texts('.return-panel .refund-preview')).toEqual(['بازپرداخت: ۲,۵۰۰ کارتخوان']));
    button('ثبت برگشت').click();
    await until(() => expect(root.querySelector('.return-panel')).toBeNull());
    const [ret] = (await store().allSales()).filter((s) => s.noe === 'bargasht');
    expect(ret.pardakhtList).toEqual([{ noe: 'pos', mablagh: '2500', codeRahgiri: null, ...names }]);
  });
});
