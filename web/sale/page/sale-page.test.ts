// The sale page as the cashier meets it: the lists it opens with (and what it keeps when one
// cannot be read), the device's tax and rounding pushed into the cart, the row keys of the items
// table, the party row's picker, and the cart's last line removed from every layout.
import { signal, type Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { ManagerApprovalService, OperatorSessionService } from '../../access';
import { OVERLAY_HISTORY_HOST } from '../../ui/overlay-back-stack';
import { CardReaderService, type CarriedCharge } from '../../payment/card';
import { ReceiptPromptService } from '../../print';
import { ShiftService } from '../../shift';
import { CartService, isCarried } from '../../sale-core';
import { POS_STORE, readCardOrderRefs, type Dastgah, type PosStore } from '../../store';
import { makeCardTxn, makeCustomer, makeKala, useTestStore } from '../../store/testing/fixtures';
import { AuditService, DeviceApiService, DeviceSessionService, SyncService } from '../../sync';
import { PHONE_QUERY } from '../phone';
import { SalePage } from './sale-page';
import { REFERENCE_READ_FAILED } from './reference-data';
import { SaleSubmissionRunner } from './submission/sale-submission-runner';
import { CartTabsService } from './tabs';

/** The order reference of a cart the terminal charged 300,000 for, which no sale took. */
const CHARGED_REF = 'ref-charged';
/** That charge, made for the lines the test gives it. */
let charged: CarriedCharge;

describe('SalePage', () => {
  const store = useTestStore();
  const dastgah = signal<Dastgah | null>(null);
  /** A screen that is a phone's until the test turns it. */
  const phoneScreen = () => {
    const listeners: ((event: { matches: boolean }) => void)[] = [];
    return {
      matches: true,
      addEventListener: (_type: 'change', listener: (event: { matches: boolean }) => void) => void listeners.push(listener),
      turn: (matches: boolean) => listeners.forEach((listener) => listener({ matches })),
    };
  };

  async function render(over: Partial<PosStore> = {}, phone: ReturnType<typeof phoneScreen> | null = null, more: Provider[] = [], settled = true) {
    const real = store();
    await real.putKala([makeKala('1', { name: 'دوغ محلی' }), makeKala('2', { name: 'نان', sellPrice: '0' })]);
    await real.saveLocalCustomer(makeCustomer('c1', { id: '103', name: 'زهرا احمدی' }));
    await real.putRaveshPardakht([
      { id: 'r1', name: 'کارتخوان ۱', noe: 'pos', faal: true, tartib: 1 },
      { id: 'r2', name: 'قدیمی', noe: 'enteghal', faal: false, tartib: 2 },
    ]);
    dastgah.set(null);
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: POS_STORE, useValue: Object.assign(real, over) },
        { provide: PHONE_QUERY, useValue: phone },
        { provide: OVERLAY_HISTORY_HOST, useValue: null },
        { provide: SyncService, useValue: { online: signal(false), dataVersion: signal(0) } },
        { provide: DeviceApiService, useValue: {} },
        {
          provide: DeviceSessionService,
          useValue: { dastgah, posDevices: signal([]), company: signal(null), deactivated: signal(false), applyTanzimat: async () => undefined },
        },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: 'k1', naghsh: 'sandoghdar' }) } },
        { provide: ManagerApprovalService, useValue: { requireApproval: vi.fn(async () => null), pending: () => null } },
        { provide: AuditService, useValue: { log: vi.fn(async () => ({})) } },
        { provide: ReceiptPromptService, useValue: { receipt: signal(null), busy: signal(false) } },
        {
          provide: CardReaderService,
          useValue: {
            supported: false,
            isConnected: () => false,
            ready: Promise.resolve(),
            takeFollowedCharge: () => null,
            openTxns: signal([]),
            changes: signal(0),
            // As the card log says: the charge is the cart's under its reference, or while the cart lists it.
            carried: async ({ orderRef, ids }: { orderRef: string | null; ids: ReadonlySet<string> }) =>
              charged && isCarried(charged.txn) && (orderRef === CHARGED_REF || ids.has(charged.txn.clientUuid)) ? [charged] : [],
          },
        },
        ...more,
      ],
    });
    const fixture = TestBed.createComponent(SalePage);
    const page = fixture.componentInstance;
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await vi.waitFor(() => expect(page.loading()).toBe(false));
      await new Promise((resolve) => setTimeout(resolve, 10));
      await fixture.whenStable();
    };
    if (settled) await settle();
    return { fixture, page, root, settle, cart: TestBed.inject(CartService) };
  }

  afterEach(() => TestBed.inject(CartService).clear());

  it('opens with the catalogue, the parties and the methods in use, in the table layout', async () => {
    const { page, root } = await render();
    expect(page.kalaList().map((k) => k.name)).toEqual(['دوغ محلی', 'نان']);
    expect(page.raveshPardakhtList().map((r) => r.id)).toEqual(['r1']);
    expect(page.pageError()).toBe('');
    expect(root.querySelector('app-loading-overlay')).toBeNull();
    expect(root.querySelector('.empty-row')?.textContent?.trim()).toBe('بارکد کالا را اسکن کنید یا با F2 نام و کد کالا را جستجو کنید.');
  });

  it('a code answered after the page closed goes into the cart without reaching for the closed page', async () => {
    const { fixture, page, cart } = await render();
    const release = await page.entry.holdCodes();
    const late = page.entry.onBarcode('C1');
    fixture.destroy();
    release();
    await expect(late).resolves.toBeUndefined();
    expect(cart.lines().map((l) => l.kalaName)).toEqual(['دوغ محلی']);
  });

  it('is ready only once the cart the register kept is back; a code scanned before lands in that cart', async () => {
    const before = await render();
    await before.page.entry.onBarcode('C1');
    await TestBed.inject(CartTabsService).flushActive();
    before.fixture.destroy();
    TestBed.resetTestingModule();

    // The register starts again, and the stored sales are slow to read: the tabs wait on them.
    let readSales!: () => void;
    const salesRead = new Promise<void>((resolve) => (readSales = resolve));
    const soldLineUuids = store().soldLineUuids.bind(store());
    const { page, root, fixture, settle, cart } = await render(
      { soldLineUuids: async (...args) => (await salesRead, soldLineUuids(...args)) }, null, [], false);
    await vi.waitFor(() => expect(page.kalaList()).toHaveLength(2));
    await fixture.whenStable();
    expect([page.loading(), root.querySelector('app-loading-overlay') !== null]).toEqual([true, true]);
    const scanned = page.entry.onBarcode('C2');
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(cart.lines()).toEqual([]);

    readSales();
    await scanned;
    await settle();
    expect(cart.lines().map((l) => [l.kalaName, l.teadad])).toEqual([['دوغ محلی', '1.000'], ['نان', '1.000']]);
    expect(root.querySelector('app-loading-overlay')).toBeNull();
  });

  it('a catalogue that cannot be read is said, and the other lists are kept', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { page, root } = await render({ allKala: async () => Promise.reject(new Error('broken index')) });
    expect(root.querySelector('.sale-alert')?.textContent?.trim()).toBe(REFERENCE_READ_FAILED);
    expect(page.kalaList()).toEqual([]);
    expect(page.raveshPardakhtList().map((r) => r.id)).toEqual(['r1']);
    root.querySelector<HTMLButtonElement>('.customer-strip')!.click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(root.querySelector('app-customer-picker-dialog')?.textContent).toContain('زهرا احمدی');
  });

  it('follows the device record for tax and rounding, at start and on every change', async () => {
    const { cart, fixture } = await render();
    expect([cart.baMaliat(), cart.roundingUnit()]).toEqual([false, '0']);
    dastgah.set({ id: '1', code: 'P1', name: 'صندوق', baMaliat: true, gerdKardan: '1000' } as Dastgah);
    await fixture.whenStable();
    expect([cart.baMaliat(), cart.roundingUnit()]).toEqual([true, '1000']);
    dastgah.set({ id: '1', code: 'P1', name: 'صندوق' } as Dastgah);
    await fixture.whenStable();
    expect([cart.baMaliat(), cart.roundingUnit()]).toEqual([false, '0']);
  });

  it('row keys: Delete in the price cell removes the line, "+" in the quantity cell raises it', async () => {
    const { cart, page, root, fixture } = await render();
    cart.addKala(page.kalaList()[0], '2');
    cart.addKala(page.kalaList()[1], '1', '0');
    await fixture.whenStable();
    const rows = () => [...root.querySelectorAll<HTMLTableRowElement>('tr.line-row')];
    expect(rows().map((r) => r.querySelector('.col-num')?.textContent)).toEqual(['۲', '۱']);
    expect(rows()[1].classList).toContain('selected');
    expect(root.querySelector('.missing-price')?.textContent).toBe('قیمت فروش ردیفهای قرمز را در فاکتور وارد کنید.');

    const press = (cell: string, row: number, key: string) => {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      rows()[row].querySelector(`[data-cell=${cell}]`)!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(press('qty', 0, '+')).toBe(true);
    await fixture.whenStable();
    expect(cart.lines()[0].teadad).toBe('3.000');
    expect(rows()[0].querySelector<HTMLInputElement>('[data-cell=qty]')!.value).toBe('۳');

    // A removal first reads the cart's card charges, which may need a question.
    expect(press('price', 1, 'Delete')).toBe(true);
    await vi.waitFor(() => expect(cart.lines().map((l) => l.kalaName)).toEqual(['دوغ محلی']));
    await fixture.whenStable();
    expect(root.querySelector('.missing-price')).toBeNull();
  });

  it('on a phone the lines show as cards; the line sheet closes when the screen stops being a phone\'s', async () => {
    const screen = phoneScreen();
    const { page, root, fixture } = await render({}, screen);
    expect(root.querySelector('app-line-cards')).not.toBeNull();
    expect(root.querySelector('table')).toBeNull();
    page.phoneOverlays.openAddSheet(page.kalaList()[0], null);
    await fixture.whenStable();
    expect(root.querySelector('app-line-sheet')).not.toBeNull();

    screen.turn(false);
    await fixture.whenStable();
    expect(page.phoneOverlays.sheetDraft()).toBeNull();
    expect(root.querySelector('app-line-sheet')).toBeNull();
    expect(root.querySelector('tr.empty-row')).not.toBeNull();
  });

  describe('the last line of a cart the card paid for, which no sale took', () => {
    type Layout = 'table' | 'tile' | 'phone';
    const click = (root: HTMLElement, selector: string) => root.querySelector<HTMLElement>(selector)!.click();
    const question = (root: HTMLElement) => root.querySelector('app-confirm-dialog');

    /** The page in the layout, with one line in a cart charged under `CHARGED_REF`. */
    async function chargedCart(layout: Layout) {
      if (layout === 'tile') await store().setMeta({ saleLayout: 'tile' });
      const bed = await render({}, layout === 'phone' ? phoneScreen() : null);
      bed.cart.addKala(bed.page.kalaList()[0], '1', '300000');
      const cartLines = bed.cart.lines().map(({ clientUuid, teadad }) => ({ clientUuid, teadad }));
      charged = { txn: makeCardTxn({ orderRef: CHARGED_REF, amount: '300000', referenceNumber: 'REF2', cartLines }), paid: true, reference: 'REF2' };
      const key = bed.page.submission.page.cartKey();
      await store().setCardOrderRef(key, CHARGED_REF);
      // The cart takes the charge its reference holds for its lines as the card log is read (this
      // read, or one the page started meanwhile).
      void bed.page.submission.refreshCarried();
      await vi.waitFor(() => expect(bed.cart.charges()).toHaveLength(1));
      await bed.fixture.whenStable();
      const refNow = async () => readCardOrderRefs(await store().getMeta())[key] ?? null;
      return { ...bed, refNow };
    }

    it.each<[string, Layout, (root: HTMLElement) => void]>([
      ["the items table's ✕", 'table', (root) => click(root, 'tr.line-row .delete-btn')],
      ['Delete on its row', 'table', (root) =>
        root.querySelector('tr.line-row [data-cell=price]')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', bubbles: true }))],
      ["the items table's − at a quantity of one", 'table', (root) => click(root, 'tr.line-row [aria-label="کاهش تعداد"]')],
      ["the tile panel's 🗑", 'tile', (root) => click(root, 'app-cart-panel .delete-btn')],
      ["the tile panel's −", 'tile', (root) => click(root, 'app-cart-panel [aria-label="کاهش تعداد"]')],
      ["the phone card's −", 'phone', (root) => click(root, 'app-line-cards [aria-label="کاهش تعداد"]')],
    ])('%s asks as cancelling does; kept, nothing changes; agreed, the cart lets its card reference go', async (_name, layout, remove) => {
      const { root, fixture, cart, refNow, settle } = await chargedCart(layout);
      remove(root);
      await vi.waitFor(() => expect(question(root)).not.toBeNull());
      await fixture.whenStable();
      expect(question(root)!.querySelector('h2')?.textContent).toBe('انصراف از فروش جاری؟');
      expect(question(root)!.querySelector('.note')?.textContent).toContain('برای این سبد ۳۰۰,۰۰۰ ریال با کارتخوان پرداخت شده');
      expect(cart.lineCount()).toBe(1);
      click(root, 'app-confirm-dialog .pos-btn--ghost');
      await settle();
      expect([question(root), cart.lineCount(), await refNow()]).toEqual([null, 1, CHARGED_REF]);

      remove(root);
      await vi.waitFor(() => expect(question(root)).not.toBeNull());
      await fixture.whenStable();
      click(root, 'app-confirm-dialog .pos-btn--danger');
      await vi.waitFor(async () => expect([cart.lineCount(), await refNow()]).toEqual([0, null]));
    });

    it("the line sheet's delete asks as well", async () => {
      const { root, fixture, page, cart, refNow } = await chargedCart('phone');
      page.phoneOverlays.openEditSheet(cart.lines()[0]);
      await fixture.whenStable();
      click(root, 'app-line-sheet .sheet__remove');
      await vi.waitFor(() => expect(question(root)).not.toBeNull());
      expect(cart.lineCount()).toBe(1);
      await fixture.whenStable();
      click(root, 'app-confirm-dialog .pos-btn--danger');
      await vi.waitFor(async () => expect([cart.lineCount(), await refNow()]).toEqual([0, null]));
    });

    it("another customer's line goes unasked; the charged line asks even with that line left, and a yes lets the reference go", async () => {
      const { root, fixture, page, cart, refNow, settle } = await chargedCart('table');
      const banner = () => root.querySelector('.sale-banner--card')?.textContent?.trim() ?? null;
      await vi.waitFor(async () => {
        await fixture.whenStable();
        expect(banner()).toBe('💳 این سبد ۳۰۰,۰۰۰ ریال با کارتخوان پرداخت کرده است (مرجع REF2) که هنوز در فاکتوری ثبت نشده است.');
      });
      const next = () => {
        cart.addKala(page.kalaList()[1], '1', '300000');
        return fixture.whenStable();
      };
      await next();
      click(root, 'tr.line-row:last-child .delete-btn');
      await settle();
      expect([question(root), cart.lineCount(), await refNow()]).toEqual([null, 1, CHARGED_REF]);

      await next();
      click(root, 'tr.line-row:first-child .delete-btn');
      await vi.waitFor(() => expect(question(root)).not.toBeNull());
      await fixture.whenStable();
      expect(question(root)!.querySelector('h2')?.textContent).toBe('تغییر ردیفِ پرداختشده؟');
      expect(question(root)!.querySelector('.note')?.textContent).toContain('برای این سبد ۳۰۰,۰۰۰ ریال با کارتخوان پرداخت شده');
      click(root, 'app-confirm-dialog .pos-btn--danger');
      await vi.waitFor(async () => expect([cart.lines().map((l) => l.kalaName), await refNow()]).toEqual([['نان'], null]));
      await fixture.whenStable();
      expect(banner()).toBeNull();
    });

    it('a last line with no such payment goes unasked and lets the reference go', async () => {
      const { root, page, cart, refNow } = await chargedCart('table');
      // The review list settled the charge meanwhile: the card log read again says so to the cart.
      charged = { ...charged, txn: { ...charged.txn, status: 'resolvedNotPaid' } };
      void page.submission.refreshCarried();
      await vi.waitFor(() => expect(cart.charges()).toEqual([]));
      click(root, 'tr.line-row .delete-btn');
      await vi.waitFor(async () => expect([cart.lineCount(), await refNow()]).toEqual([0, null]));
      expect(question(root)).toBeNull();
    });
  });

  describe('a figure typed into a field not yet left', () => {
    type Layout = 'table' | 'tile';
    /** What the cart held when it went to be paid (the tile layout's dialog) or saved (the table layout's panel). */
    interface HandedOver {
      takhfif: string;
      price: string;
      teadad: string;
      /** What is paid: the payment panel's cash for the whole (the table layout), or the cart's total. */
      payable: string;
    }

    /**
     * A page in the layout, with an open shift and one line of two at 5,000 (charged on the card,
     * with `paid`), and what it hands over, as it happens.
     */
    async function page(layout: Layout, paid = false) {
      if (layout === 'tile') await store().setMeta({ saleLayout: 'tile' });
      const shift = { hasOpenShift: signal(true), shiftRead: signal(true) };
      const bed = await render({}, null, [{ provide: ShiftService, useValue: shift }]);
      const handed: HandedOver[] = [];
      const record = () =>
        void handed.push({
          takhfif: bed.cart.takhfif(),
          price: bed.cart.lines()[0].mablaghVahed,
          teadad: bed.cart.lines()[0].teadad,
          payable: bed.page.paymentPanel()?.tryAutoAssignCash()?.[0]?.mablagh ?? bed.cart.totals().mablaghKol,
        });
      vi.spyOn(TestBed.inject(SaleSubmissionRunner), 'submit').mockImplementation(async () => record());
      const { submission } = bed.page;
      const openPayment = submission.openPayment.bind(submission);
      vi.spyOn(submission, 'openPayment').mockImplementation(() => {
        openPayment();
        if (submission.showPayment()) record();
      });
      bed.cart.addKala(bed.page.kalaList()[0], '2', '5000');
      if (paid) {
        const cartLines = bed.cart.lines().map(({ clientUuid, teadad, mablaghVahed, takhfif }) => ({ clientUuid, teadad, mablaghVahed, takhfif }));
        charged = { txn: makeCardTxn({ orderRef: CHARGED_REF, amount: '10000', referenceNumber: 'REF2', cartLines }), paid: true, reference: 'REF2' };
        await store().setCardOrderRef(bed.page.submission.page.cartKey(), CHARGED_REF);
        // A read of the card log the page started meanwhile may be the one that brings it.
        void bed.page.submission.refreshCarried();
        await vi.waitFor(() => expect(bed.cart.charges()).toHaveLength(1));
      }
      await bed.fixture.whenStable();
      return { ...bed, handed };
    }

    /** Types the text into the field as the keyboard does, and presses the key there without leaving it. */
    function typeAndPress(root: HTMLElement, selector: string, text: string, key: string) {
      const field = root.querySelector<HTMLInputElement>(selector)!;
      field.focus();
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    }

    const before: HandedOver = { takhfif: '0', price: '5000', teadad: '2.000', payable: '10000' };
    /** The question a change of a line the card paid for puts, in place of the key. */
    const ASKS = 'تغییر ردیفِ پرداختشده؟';

    // A refusal names its field: the header discount, or the item whose price it is. On a line the
    // card paid for, a typed figure asks first: the key does nothing until the cashier answers.
    it.each<[string, Layout, string, string, HandedOver | null, string, boolean?]>([
      ["the tile panel's header discount", 'tile', '.panel-header-discount', '1000', { ...before, takhfif: '1000', payable: '9000' }, ''],
      ["the tile panel's header discount, refused", 'tile', '.panel-header-discount', '12.5', null, 'تخفیف کل'],
      ["the tile panel's price", 'tile', '.panel-line__price', '7000', { ...before, price: '7000', payable: '14000' }, ''],
      ["the tile panel's price, refused", 'tile', '.panel-line__price', '12.5', null, 'دوغ محلی'],
      ["the tile panel's quantity, lower", 'tile', '.panel-line__qty', '1', { ...before, teadad: '1.000', payable: '5000' }, ''],
      ["the tile panel's quantity, lower, on a line the card paid for", 'tile', '.panel-line__qty', '1', null, ASKS, true],
      ["the items table's price", 'table', '[data-cell=price]', '7000', { ...before, price: '7000', payable: '14000' }, ''],
      ["the items table's price, refused", 'table', '[data-cell=price]', '12.5', null, 'دوغ محلی'],
      ["the items table's quantity, lower", 'table', '[data-cell=qty]', '1', { ...before, teadad: '1.000', payable: '5000' }, ''],
      ["the items table's quantity, lower, on a line the card paid for", 'table', '[data-cell=qty]', '1', null, ASKS, true],
      ["the payment panel's header discount", 'table', '#pay-takhfif-kol', '1000', { ...before, takhfif: '1000', payable: '9000' }, ''],
    ])('%s: F12 hands over what the field shows, or only its refusal or question', async (_name, layout, selector, text, handedOver, refusal, paid) => {
      const { root, fixture, page: salePage, cart, handed } = await page(layout, paid);
      typeAndPress(root, selector, text, 'F12');
      await vi.waitFor(() => expect(salePage.submitting()).toBe(false));
      await fixture.whenStable();
      expect(handed).toEqual(handedOver ? [handedOver] : []);
      expect(root.querySelector('app-payment-dialog') !== null).toBe(handedOver !== null && layout === 'tile');
      const shown = root.querySelector('.sale-alert, .panel-header-discount-error, app-confirm-dialog h2')?.textContent ?? '';
      expect(shown).toEqual(refusal ? expect.stringContaining(refusal) : '');
      if (refusal) expect([cart.takhfif(), cart.lines()[0].mablaghVahed, cart.lines()[0].teadad]).toEqual([before.takhfif, before.price, before.teadad]);
    });

    it('is in the cart the hold key puts aside', async () => {
      const { root } = await page('table');
      typeAndPress(root, '[data-cell=price]', '7000', 'F8');
      await vi.waitFor(async () => expect((await store().allHeldOrders()).map((h) => h.cart.lines[0].mablaghVahed)).toEqual(['7000']));
    });

    it('on a line the card paid for, asks before the hold key puts anything aside', async () => {
      const { root, fixture, page: salePage, cart } = await page('table', true);
      typeAndPress(root, '[data-cell=qty]', '1', 'F8');
      await fixture.whenStable();
      expect(root.querySelector('app-confirm-dialog h2')?.textContent).toBe(ASKS);
      expect([await store().allHeldOrders(), cart.lines()[0].teadad]).toEqual([[], '2.000']);
      salePage.submission.confirmCancel();
      expect([cart.lines()[0].teadad, cart.charges()]).toEqual(['1.000', []]);
      const key = salePage.submission.page.cartKey();
      await vi.waitFor(async () => expect(readCardOrderRefs(await store().getMeta())[key]).toBeUndefined());
    });
  });
});
