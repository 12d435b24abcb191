// The order page as the marketer sees it: its own untaxed cart beside the sale screen's, the camera's
// answers, and the phone's overlays with the device's Back and the screen leaving phone size.
import { signal, type Type } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { By } from '@angular/platform-browser';
import { provideRouter } from '@angular/router';

import { ManagerApprovalService, OperatorSessionService } from '../access';
import { POS_PRINTER } from '../print';
import { CartService } from '../sale-core';
import { CameraScanButtonComponent } from '../sale/camera';
import { PHONE_QUERY } from '../sale/phone';
import { ProductTypeaheadComponent } from '../sale/search';
import { POS_STORE, type Kala, type PishFaktor } from '../store';
import { makeCustomer, makeKala, makePishFaktor } from '../store/testing/fixtures';
import { AuditService, DeviceSessionService, SyncService } from '../sync';
import { SefareshPage } from './sefaresh-page';

/** Runs a history step and waits for the popstate event it causes. */
function popped(step: () => void): Promise<void> {
  return new Promise((resolve) => {
    window.addEventListener('popstate', () => resolve(), { once: true });
    step();
  });
}

describe('SefareshPage', () => {
  const tea = makeKala('7', { name: 'چای', sellPrice: '1000', darsadeMaliat: 9 });
  let stored: PishFaktor[] = [];
  let screen: { matches: boolean; addEventListener: (type: 'change', fn: (e: { matches: boolean }) => void) => void; turn: (matches: boolean) => void };

  beforeEach(() => {
    history.replaceState({ navigationId: 1 }, '');
    stored = [];
    const listeners: ((e: { matches: boolean }) => void)[] = [];
    screen = { matches: false, addEventListener: (_t, fn) => void listeners.push(fn), turn: (m) => listeners.forEach((fn) => fn({ matches: m })) };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: PHONE_QUERY, useFactory: () => screen },
        {
          provide: POS_STORE,
          useValue: {
            allKala: async () => [tea],
            allCustomer: async () => [makeCustomer('c1', { id: '101', name: 'علی رضایی' })],
            allPishFaktor: async () => stored,
            findKalaByBarcode: async (text: string) => (text === '123' ? tea : undefined),
            findKalaByCode: async () => undefined,
          },
        },
        {
          provide: SyncService,
          useValue: {
            lastSyncAt: signal(null),
            pendingCount: signal(0),
            enqueuePishFaktor: vi.fn(async (order: PishFaktor) => (stored = [order]).length),
            exclusive: (task: () => Promise<unknown>) => task(),
            refreshCounts: async () => undefined,
            pushNow: async () => undefined,
          },
        },
        { provide: AuditService, useValue: { log: vi.fn(async () => ({})) } },
        { provide: POS_PRINTER, useValue: { printPishFaktor: vi.fn(async () => undefined) } },
        { provide: ManagerApprovalService, useValue: { requireApproval: vi.fn(async () => null) } },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: '3', name: 'مریم', saghfTakhfifDarsad: null }) } },
        {
          provide: DeviceSessionService,
          useValue: { dastgah: signal({ name: 'صندوق', customerId: '100', baMaliat: true, gerdKardan: '5000' }), company: signal({ name: 'فروشگاه' }) },
        },
      ],
    });
  });
  afterEach(async () => {
    TestBed.resetTestingModule();
    while (history.state?.posOverlay !== undefined) await popped(() => history.back());
  });

  async function render(phone: boolean) {
    screen.matches = phone;
    const fixture = TestBed.createComponent(SefareshPage);
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve, 10));
      await fixture.whenStable();
    };
    await settle();
    const child = <T,>(type: Type<T>) => fixture.debugElement.query(By.directive(type)).componentInstance as T;
    const pageCart = fixture.debugElement.injector.get(CartService);
    const button = (name: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === name);
    const dialog = (name: string) => root.querySelector(`[role=dialog][aria-label="${name}"]`);
    const pick = async (kala: Kala) => {
      child(ProductTypeaheadComponent).pick.emit({ kala, qty: null });
      await settle();
    };
    const back = async () => {
      await popped(() => history.back());
      await settle();
    };
    return { fixture, root, settle, child, pageCart, button, dialog, pick, back };
  }

  it('keeps a cart of its own, untaxed on a taxed device; the camera answers with the changed line or the lookup', async () => {
    const page = await render(false);
    const handler = page.child(CameraScanButtonComponent).handler();
    expect(await handler('۱۲۳')).toEqual({ ok: true, message: 'چای · تعداد ۱' });
    expect(await handler('123')).toEqual({ ok: true, message: 'چای · تعداد ۲' });
    expect(await handler('999')).toEqual({ ok: false, message: 'کالایی با این بارکد یا کد پیدا نشد.' });

    expect(page.pageCart).not.toBe(TestBed.inject(CartService));
    expect(TestBed.inject(CartService).lines()).toEqual([]);
    expect(page.pageCart.totals()).toMatchObject({ maliat: '0', mablaghKol: '2000' });
    // The wide layout offers no field for the order's note.
    expect(page.root.querySelector('[placeholder="مثلاً زمان تحویل"]')).toBeNull();
  });

  it('phone: a pick opens the sheet on the line; the review opens only with lines, clears the error and closes by Back or an empty cart', async () => {
    const page = await render(true);
    const bar = () => page.button('ثبت سفارش ›')!;
    expect(bar().disabled).toBe(true);

    await page.pick(tea);
    expect(page.dialog('چای')).not.toBeNull();
    page.root.querySelector<HTMLButtonElement>('.sheet__save')!.click();
    await page.settle();
    await page.pick(tea);
    expect(page.root.querySelector<HTMLInputElement>('.sheet__qty')!.value).toBe('۲');
    await page.back();
    expect(page.dialog('چای')).toBeNull();
    expect(page.pageCart.lines().map((l) => l.teadad)).toEqual(['1.000']);

    // Saved without a party: the error shows under the cards, and opening the review clears it.
    bar().click();
    await page.settle();
    page.button('ثبت سفارش')!.click();
    await page.settle();
    expect(page.dialog('ثبت سفارش')!.querySelector('[role=alert]')?.textContent).toContain('برای سفارش باید طرف حساب مشخص انتخاب شود');
    await page.back();
    expect(page.dialog('ثبت سفارش')).toBeNull();
    expect(page.root.querySelector('[role=alert]')?.textContent).toContain('طرف حساب');
    bar().click();
    await page.settle();
    expect(page.root.querySelector('[role=alert]')).toBeNull();

    const note = page.root.querySelector<HTMLInputElement>('[placeholder="مثلاً زمان تحویل"]')!;
    note.value = 'صبح';
    note.dispatchEvent(new Event('input'));
    expect(page.pageCart.tozihat()).toBe('صبح');
    expect([...page.dialog('ثبت سفارش')!.querySelectorAll('dd')].map((d) => d.textContent?.trim())).toEqual([
      'انتخاب طرف حساب…',
      '۱,۰۰۰',
      '۰',
      '۱,۰۰۰',
    ]);

    // A cart emptied under the review closes it, and its history entry goes with it.
    page.pageCart.clear();
    await page.settle();
    await vi.waitFor(() => expect(history.state?.posOverlay).toBeUndefined());
    expect(page.dialog('ثبت سفارش')).toBeNull();
  });

  it('phone: editing from the order list closes it; leaving phone size closes every overlay', async () => {
    stored = [makePishFaktor({ karbarId: '3', customerId: '101', kalaList: [{ kalaId: '7', teadad: '2.000', gheymat: '1000', takhfif: '0' }] })];
    const page = await render(true);
    page.button('سفارشهای من (۱)')!.click();
    await page.settle();
    const list = page.dialog('سفارشهای من')!;
    list.querySelectorAll('button').forEach((b) => b.textContent?.trim() === 'ویرایش' && b.click());
    await page.settle();
    expect(page.dialog('سفارشهای من')).toBeNull();
    expect(page.root.querySelector('.banner')).not.toBeNull();
    expect(page.button('ثبت تغییرات ›')).toBeTruthy();

    page.button('سفارشهای من (۱)')!.click();
    await page.settle();
    page.child(ProductTypeaheadComponent).pick.emit({ kala: tea, qty: null });
    page.button('ثبت تغییرات ›')!.click();
    await page.settle();
    expect(page.dialog('ثبت تغییرات سفارش')).not.toBeNull();
    expect(page.dialog('چای')).not.toBeNull();

    screen.turn(false);
    await page.settle();
    expect(page.root.querySelectorAll('[role=dialog]')).toHaveLength(0);
    // The wide layout shows the list as a column again, with the edit still under way.
    expect(page.root.querySelector('section.orders .order')).not.toBeNull();
    expect(page.root.querySelector('app-cart-panel')).not.toBeNull();
  });
});
