import { provideRouter } from '@angular/router';
import { TestBed, type ComponentFixture } from '@angular/core/testing';

import { unsettledCardCharges } from '../../store';
import { makeCardTxn, makeOutboxRow, makeSale } from '../../store/testing/fixtures';
import { CardReaderSettingsComponent } from './card-reader-settings';
import {
  BAD_IP,
  BAD_PORT,
  COM_NUMBER_RANGE,
  NOT_SAVED_NOTE,
  REMOVED_NOTE,
  SAVED_NOTE,
  TEST_AMOUNT_NEEDED,
  cardTime,
} from './card-reader-settings-model';
import { LATE_APPROVAL } from './card-reply';
import { LAN_CONFIG, useCardBed, until } from './testing/card-bed';

const REVIEW_HINT = ' — در فهرست «پرداختهای نیازمند بررسی» تکلیفش را روشن کنید.';
/** The serial port's refusal names a port as this Linux build names one. */
const SERIAL_PORT_FORM = 'پورت سریال را مثل /dev/ttyUSB0 بنویسید.';

describe('CardReaderSettingsComponent', () => {
  const bed = useCardBed([provideRouter([])]);
  let fixture: ComponentFixture<CardReaderSettingsComponent>;
  let el: HTMLElement;

  afterEach(() => vi.useRealTimers());

  async function open() {
    fixture = TestBed.createComponent(CardReaderSettingsComponent);
    el = fixture.nativeElement as HTMLElement;
    await until(() => expect(el.querySelectorAll('.terminal')).toHaveLength(3));
    await settle();
  }

  /** Waits until the section's reads and writes have run and the view shows them. */
  async function settle() {
    for (let i = 0; i < 5; i++) {
      await new Promise((r) => setTimeout(r, 0));
      await fixture.whenStable();
    }
  }

  const terminal = (id: string) => el.querySelector<HTMLElement>(`.terminal[data-terminal="${id}"]`)!;
  const note = (id: string) => terminal(id).querySelector('.note')?.textContent?.trim() ?? null;
  /** A test charge runs through several reads and writes: wait for the note it ends with. */
  const noteShows = (id: string, text: string) => until(() => expect(note(id)).toBe(text));

  async function setField(id: string, selector: string, value: string) {
    const field = terminal(id).querySelector<HTMLInputElement | HTMLSelectElement>(selector);
    if (!field) throw new Error(`no ${selector} on ${id}`);
    field.value = value;
    field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? 'change' : 'input'));
    await fixture.whenStable();
  }

  async function click(root: Element, selector: string) {
    const button = root.querySelector<HTMLButtonElement>(selector);
    if (!button) throw new Error(`no ${selector}`);
    button.click();
    await settle();
  }

  type Step = [selector: string, value: string];
  const provider = (id: number): Step => ['select.provider', String(id)];
  const lan = (ip: string, port: string): Step[] => [['.ip', ip], ['.port', port]];
  const stored = (fields: Partial<typeof LAN_CONFIG>) => ({
    provider: 7, kind: 'lan', ip: '', port: null, serialPort: '', comNumber: null, timeoutSec: 120, ...fields,
  });

  it.each<[string, Step[], string, object | undefined]>([
    ['the simulator fills its address on an empty form', [provider(6)], SAVED_NOTE,
      stored({ provider: 6, ip: '127.0.0.1', port: 18500 })],
    ['Asan Pardakht on serial, then Sadad, is lan', [provider(1), ['select.kind', 'serial'], ['.serial-port', 'COM2'], provider(7), ...lan('10.0.0.9', '2000')],
      SAVED_NOTE, stored({ ip: '10.0.0.9', port: 2000, serialPort: 'COM2' })],
    ['PAX with COM 0', [provider(3), ['.com-number', '0']], COM_NUMBER_RANGE, undefined],
    ['PAX with COM 11', [provider(3), ['.com-number', '11']], COM_NUMBER_RANGE, undefined],
    ['PAX with COM ۴', [provider(3), ['.com-number', '۴']], SAVED_NOTE, stored({ provider: 3, kind: 'serial', comNumber: 4 })],
    ['a serial port in small letters', [provider(1), ['select.kind', 'serial'], ['.serial-port', ' com3 ']], SAVED_NOTE,
      stored({ provider: 1, kind: 'serial', serialPort: 'com3' })],
    ['a serial port without its number', [provider(1), ['select.kind', 'serial'], ['.serial-port', 'COM']], SERIAL_PORT_FORM, undefined],
    ['an IP in Persian digits is stored in ASCII', [provider(7), ...lan(' ۱۹۲.۱۶۸.۱.۵۰ ', '۱۰۲۴')], SAVED_NOTE,
      stored({ ip: '192.168.1.50', port: 1024 })],
    ['an IP of three groups', [provider(7), ...lan('192.168.1', '1024')], BAD_IP, undefined],
    ['port 0', [provider(7), ...lan('192.168.1.50', '0')], BAD_PORT, undefined],
    ['port 65536', [provider(7), ...lan('192.168.1.50', '65536')], BAD_PORT, undefined],
    ['a wait of 10 seconds', [provider(6), ['.timeout', '10']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 30 })],
    ['a wait of 900 seconds', [provider(6), ['.timeout', '900']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 300 })],
    ['an empty wait', [provider(6), ['.timeout', '']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 120 })],
    // A wait is typed in digits only: a fraction, with either point, counts as none.
    ['a wait with a fraction', [provider(6), ['.timeout', '32.2']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 120 })],
    ['a wait with a Persian fraction', [provider(6), ['.timeout', '۳۲٫۲']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 120 })],
    // This system names serial ports as devices; a Windows name still passes as typed.
    ...['/dev/ttyUSB0', '/dev/ttyS0', '/dev/ttyACM0'].map((device): [string, Step[], string, object | undefined] => [
      `the serial device ${device}`, [provider(1), ['select.kind', 'serial'], ['.serial-port', ` ${device} `]], SAVED_NOTE,
      stored({ provider: 1, kind: 'serial', serialPort: device })]),
    ...['/dev/tty', '/dev/sda', '/dev/ttyUSB0/../sda', 'ttyUSB0'].map((typed): [string, Step[], string, object | undefined] => [
      `the serial port ${typed}`, [provider(1), ['select.kind', 'serial'], ['.serial-port', typed]], SERIAL_PORT_FORM, undefined]),
    ['an IP in Persian digits with Persian separators', [provider(7), ...lan('۱۹۲٫۱۶۸٫۱٫۵۰', '1024')], SAVED_NOTE,
      stored({ ip: '192.168.1.50', port: 1024 })],
    ['an IP with leading zeros is stored without them', [provider(7), ...lan('192.168.001.050', '1024')], SAVED_NOTE,
      stored({ ip: '192.168.1.50', port: 1024 })],
    ['an IP of zeros', [provider(7), ...lan('010.000.00.007', '1024')], SAVED_NOTE, stored({ ip: '10.0.0.7', port: 1024 })],
    ['an IP of parts above 255', [provider(7), ...lan('999.999.999.999', '1024')], BAD_IP, undefined],
    ['an IP with one part of 256', [provider(7), ...lan('192.168.1.256', '1024')], BAD_IP, undefined],
    ['the lowest and highest parts', [provider(7), ...lan('0.0.255.255', '1024')], SAVED_NOTE, stored({ ip: '0.0.255.255', port: 1024 })],
    ['a wait in hexadecimal', [provider(6), ['.timeout', '0x3C']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 120 })],
    ['a wait with an exponent', [provider(6), ['.timeout', '1e2']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 120 })],
    ['a wait in Persian digits', [provider(6), ['.timeout', '۶۰']], SAVED_NOTE, stored({ provider: 6, ip: '127.0.0.1', port: 18500, timeoutSec: 60 })],
  ])('save: %s', async (_name, steps, expectedNote, expectedConfig) => {
    await open();
    for (const [selector, value] of steps) await setField('p3', selector, value);
    await click(terminal('p3'), '.save');
    await noteShows('p3', expectedNote);
    expect((await bed().store.getMeta()).cardReaders?.['p3']).toEqual(expectedConfig);
    expect(terminal('p3').querySelector<HTMLButtonElement>('.save')!.disabled).toBe(expectedConfig !== undefined);
  });

  it.each([
    ['this Linux build', '/dev/ttyUSB0'],
    ['Windows', 'COM3'],
  ])('the serial port field and its refusal name a port as %s does', async (_system, example) => {
    bed().host.serialPortExample = example;
    await open();
    await setField('p3', 'select.provider', '1');
    await setField('p3', 'select.kind', 'serial');
    expect(terminal('p3').querySelector<HTMLInputElement>('.serial-port')!.placeholder).toBe(example);
    await setField('p3', '.serial-port', 'ttyUSB0');
    await click(terminal('p3'), '.save');
    await noteShows('p3', `پورت سریال را مثل ${example} بنویسید.`);
  });

  it('opens with the stored settings, marks changes unsaved, and removes a terminal set to none', async () => {
    bed().host.probeAnswer = false;
    await open();
    await until(() => expect(el.querySelector('.helper-missing')?.textContent?.trim()).toBe(
      'برنامهٔ اتصال کارتخوان کنار برنامه پیدا نشد؛ نسخهٔ تازهٔ برنامه را نصب کنید.',
    ));
    expect(terminal('p1').querySelector<HTMLInputElement>('.ip')!.value).toBe(' 192.168.1.50 ');
    expect(terminal('p1').querySelector<HTMLSelectElement>('select.provider')!.value).toBe('7');
    expect(terminal('p1').querySelector<HTMLSelectElement>('select.provider')!.getAttribute('aria-label')).toBe('نوع کارتخوان ملت');
    expect(terminal('p3').querySelector('.ip')).toBeNull();
    expect(terminal('p1').querySelector('.test')).not.toBeNull();

    await setField('p1', '.port', '1025');
    expect([terminal('p1').querySelector<HTMLButtonElement>('.save')!.disabled, terminal('p1').querySelector('.test')]).toEqual([false, null]);
    await setField('p1', 'select.provider', '0');
    await click(terminal('p1'), '.save');
    await noteShows('p1', REMOVED_NOTE);
    expect(Object.keys((await bed().store.getMeta()).cardReaders!)).toEqual(['p2']);
  });

  it('a save the store refuses says so and keeps the typed settings to save again', async () => {
    await open();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const setMeta = vi.spyOn(bed().store, 'setMeta').mockRejectedValueOnce(new Error('QuotaExceededError'));
    await setField('p1', '.port', '1025');
    await click(terminal('p1'), '.save');
    await noteShows('p1', NOT_SAVED_NOTE);
    expect((await bed().store.getMeta()).cardReaders?.['p1']?.port).toBe(1024);
    expect(terminal('p1').querySelector<HTMLInputElement>('.port')!.value).toBe('1025');
    expect(terminal('p1').querySelector<HTMLButtonElement>('.save')!.disabled).toBe(false);
    expect(error).toHaveBeenCalledWith('[card] saving the card-reader settings failed', expect.any(Error));

    await click(terminal('p1'), '.save');
    await noteShows('p1', SAVED_NOTE);
    expect((await bed().store.getMeta()).cardReaders?.['p1']?.port).toBe(1025);
    expect(setMeta).toHaveBeenCalledTimes(2);
  });

  it('a simulator test: no question, its own reference, the note with "—" for missing values, left out of the history', async () => {
    const { host, store } = bed();
    host.answers.push({ outcome: 'approved', referenceNumber: 'R9', terminalId: 'T1' });
    await store.saveCardTxn(makeCardTxn({ status: 'declined' }));
    await open();
    await setField('p2', '.test-amount input', '۲۰٬۰۰۰');
    await click(terminal('p2'), '.test');
    expect(el.querySelector('app-confirm-dialog')).toBeNull();
    await noteShows('p2', 'موفق ✓ ترمینال T1 · مرجع R9 · پیگیری — — با رسید کارتخوان مقایسه کنید.');
    expect(host.requests[0].request.amount).toBe(20000);
    await settle();
    const [txn] = await store.allCardTxn();
    expect([txn.orderRef.startsWith('test:'), txn.status, txn.saleClientUuid]).toEqual([true, 'used', 'test']);
    await fixture.componentInstance.reload();
    await settle();
    expect([...el.querySelectorAll('.recent-line')].map((l) => l.textContent)).toEqual([expect.stringContaining('رد شده')]);
    expect(terminal('p2').querySelector<HTMLButtonElement>('.test')!.disabled).toBe(false);
  });

  it('a real terminal asks first; declining sends nothing, and an empty amount is refused', async () => {
    const { host } = bed();
    host.answers.push({ outcome: 'declined', message: 'کارت مسدود' });
    await open();
    await click(terminal('p1'), '.test');
    expect(el.querySelector('app-confirm-dialog .message')?.textContent).toBe(
      'این یک پرداخت واقعی است و ۱۰,۰۰۰ ریال از کارت کسر میشود. ادامه میدهید؟',
    );
    await click(el, 'app-confirm-dialog .pos-btn--ghost');
    expect([host.requests.length, el.querySelector('app-confirm-dialog')]).toEqual([0, null]);

    await click(terminal('p1'), '.test');
    await click(el, 'app-confirm-dialog .pos-btn--primary');
    await noteShows('p1', 'ناموفق: کارت مسدود');

    await setField('p1', '.test-amount input', '00');
    await click(terminal('p1'), '.test');
    expect([note('p1'), host.requests.length]).toEqual([TEST_AMOUNT_NEEDED, 1]);
    // A figure no terminal may be sent is refused by the field's name, never read as other digits.
    await setField('p1', '.test-amount input', '12.5');
    await click(terminal('p1'), '.test');
    expect([note('p1'), host.requests.length]).toEqual(['«مبلغ پرداخت آزمایشی» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.', 1]);
  });

  it('an uncertain test is reviewed: paid with a typed reference, listed at once as paid and unused, then dismissed', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T10:00:00.000Z'));
    const { host, store } = bed();
    host.answers.push({ outcome: 'uncertain', message: 'پاسخ کارتخوان دریافت نشد' });
    await open();
    await click(terminal('p2'), '.test');
    await noteShows('p2', `نتیجه نامشخص: پاسخ کارتخوان دریافت نشد${REVIEW_HINT}`);
    await until(() => expect(el.querySelector('.review .open-txn')).not.toBeNull());
    const line = el.querySelector('.review .open-txn')!;
    expect(line.querySelector('p')!.textContent).toBe(
      `۱۰,۰۰۰ ریال، شبیهساز، ${cardTime('2026-03-01T10:00:00.000Z')} — نامشخص: پاسخ کارتخوان دریافت نشد`,
    );
    const ref = line.querySelector<HTMLInputElement>('input')!;
    ref.value = '4455';
    ref.dispatchEvent(new Event('input'));
    await click(line, '.paid');
    await until(() => expect([el.querySelector('.review .open-txn'), el.querySelector('.review .unused-paid')]).toEqual([null, expect.anything()]));
    const [txn] = await store.allCardTxn();
    expect([txn.status, txn.referenceNumber]).toEqual(['resolvedPaid', '4455']);

    const unused = el.querySelector('.review .unused-paid')!;
    expect(unused.querySelector('p')!.textContent).toContain('— از کارت کسر شده ولی فاکتوری با آن ثبت نشده (مرجع 4455).');
    await click(unused, '.dismiss');
    expect(el.querySelector('app-confirm-dialog .message')?.textContent).toContain('این مبلغ را به مشتری برگردانده');
    await click(el, 'app-confirm-dialog .pos-btn--primary');
    await until(() => expect(el.querySelector('.review')).toBeNull());
    expect((await store.allCardTxn())[0].saleClientUuid).toBe('dismissed');
  });

  it.each([
    ['the test charge still waits in this section', false],
    ['the section opened after a restart, while the host still runs the sale', true],
  ])('"کسر نشده" on a charge the terminal then approves lists the approval at once as paid and unused, with its reference, when %s', async (_name, restarted) => {
    const { host, store } = bed();
    let answer!: (reply: Record<string, unknown>) => void;
    host.answers.push(new Promise((resolve) => (answer = resolve)) as never);
    await open();
    await click(terminal('p2'), '.test');
    await until(() => expect(el.querySelector('.review .open-txn')).not.toBeNull());
    const [pending] = await store.allCardTxn();
    if (restarted) {
      fixture.destroy();
      await bed().restart();
      await open();
      await until(() => expect(el.querySelector('.review .open-txn')).not.toBeNull());
    }
    await click(el.querySelector('.review .open-txn')!, '.not-paid');
    await until(() => expect(el.querySelector('.review')).toBeNull());

    // The approval reaches the page that asked for it, or only the host when that page is gone.
    const approval = { outcome: 'approved', referenceNumber: 'R8', terminalId: 'T1', paidAmount: '10000' };
    if (restarted) host.ends(pending.clientUuid, approval);
    else answer(approval);
    await until(() => expect(el.querySelector('.review .unused-paid p')?.textContent).toContain('— از کارت کسر شده ولی فاکتوری با آن ثبت نشده (مرجع R8).'));
    expect(await bed().store.getCardTxnByClientUuid(pending.clientUuid)).toMatchObject({ status: 'approved', message: LATE_APPROVAL });
  });

  it('reviews what leaving the device waits for, by its rule: every paid charge of the whole log no stored sale names, however new by the clock', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T10:00:00.000Z'));
    const { store } = bed();
    const old = '2026-03-01T09:00:00.000Z';
    await store.saveCardTxn(makeCardTxn({ clientUuid: 'lost', referenceNumber: 'L1', updatedAt: old }));
    await store.saveCardTxn(makeCardTxn({ clientUuid: 'sold', referenceNumber: 'S1', updatedAt: old }));
    for (let i = 0; i < 31; i++) await store.saveCardTxn(makeCardTxn({ status: 'declined', updatedAt: old }));
    await store.saveCardTxn(makeCardTxn({ clientUuid: 'fresh', referenceNumber: 'F1', updatedAt: '2026-03-01T09:59:58.000Z' }));
    // Approved before the clock was set back an hour.
    await store.saveCardTxn(makeCardTxn({ clientUuid: 'ahead', referenceNumber: 'A1', updatedAt: '2026-03-01T10:59:00.000Z' }));
    await store.saveCardTxn(makeCardTxn({ status: 'used', saleClientUuid: 'sale-2', lateOutcome: 'declined', referenceNumber: 'D1' }));
    const pardakhtList = [{ noe: 'pos' as const, mablagh: '10000', posDeviceId: 'p1', codeRahgiri: 'S1', raveshPardakhtId: null, cardTxnClientUuid: 'sold' }];
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 'sale-1', pardakhtList }), makeOutboxRow('faktor', 'sale-1'));

    await open();
    await until(() => expect(el.querySelectorAll('.recent-line')).toHaveLength(30));
    const lines = [...el.querySelectorAll('.review .unused-paid p:first-child')].map((p) => /\(مرجع (\w+)\)/.exec(p.textContent ?? '')?.[1]);
    expect(lines).toEqual(['A1', 'F1', 'L1']);
    expect((await store.getCardTxnByClientUuid('sold'))).toMatchObject({ status: 'used', saleClientUuid: 'sale-1' });
    const listed = el.querySelectorAll('.review .review-line').length;
    expect(listed).toBe(4);
    expect(await unsettledCardCharges(store)).toEqual({ count: listed, total: '40000' });
  });

  it('advises on a paid charge no sale took by where its cart is: the cart by name, a held cart, or a refund once the cart is gone', async () => {
    const { store } = bed();
    // Each cart holds its charge's line as it was charged; the charges were kept before their lines were.
    const line = { clientUuid: 'l1', kalaId: '7', kalaName: 'چای', vahedName: '', teadad: '1.000', mablaghVahed: '10000', takhfif: '0', darsadeMaliat: '0', aslClientUuid: null };
    const cart = { lines: [line], customerId: null, customerClientUuid: null, customerLabel: 'مشتری عمومی', mizName: null, takhfif: '0', tozihat: '' };
    const at = '2026-03-01T09:00:00.000Z';
    await store.setMeta({
      cartTabs: [{ id: 't2', label: 'فاکتور ۲', cart, editingSaleId: null, updatedAt: at }],
      cardOrderRefs: { 'tab:t2': 'in-tab', 'miz:۳': 'on-table' },
    });
    await store.saveTableOrder({ mizName: '۳', cart: { ...cart, mizName: '۳' }, status: 'open', sentQty: {}, createdAt: at, updatedAt: at });
    await store.saveHeldOrder({ clientUuid: 'h1', label: 'مشتری عمومی — 2 قلم', cart, createdAt: at, cardOrderRef: 'held' });
    for (const [orderRef, referenceNumber] of [['gone', 'G1'], ['held', 'H1'], ['on-table', 'M1'], ['in-tab', 'T1']]) {
      await store.saveCardTxn(makeCardTxn({ orderRef, referenceNumber }));
    }
    await open();
    await until(() => expect(el.querySelectorAll('.review .unused-paid')).toHaveLength(4));
    const hints = [...el.querySelectorAll('.review .unused-paid .hint')].map((p) => p.textContent?.trim());
    const kept = (name: string) =>
      `این پرداخت برای سبدِ «${name}» نگه داشته شده است: با «ثبت و پرداخت» همان سبد بدون کشیدن دوبارهٔ کارت ثبت میشود، یا مبلغ را به مشتری برگردانید و ببندید.`;
    expect(hints).toEqual([
      kept('فاکتور ۲'),
      kept('میز ۳'),
      kept('فاکتور معلق «مشتری عمومی — ۲ قلم»'),
      'سبدِ این پرداخت دیگر باز نیست و هیچ «ثبت و پرداختی» آن را برنمیدارد؛ مبلغ را به مشتری برگردانید و ببندید.',
    ]);
  });

  it('a charge a sale took that the terminal then refused is listed with the refusal until closed', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T10:00:00.000Z'));
    const { store } = bed();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveCardTxn(makeCardTxn({ clientUuid: 'refused', status: 'used', saleClientUuid: 'sale-1', referenceNumber: '4455',
      createdAt: at, lateOutcome: 'declined', lateMessage: 'کارت مسدود' }));
    await store.saveCardTxn(makeCardTxn({ clientUuid: 'agreed', status: 'used', saleClientUuid: 'sale-2', lateOutcome: 'approved' }));
    await open();
    await until(() => expect(el.querySelector('.review .late-refusal')).not.toBeNull());
    expect([...el.querySelectorAll('.review .review-line')].map((l) => l.classList.contains('late-refusal'))).toEqual([true]);
    const line = el.querySelector('.review .late-refusal')!;
    expect(line.querySelector('p')!.textContent).toBe(
      `۱۰,۰۰۰ ریال، ملت، ${cardTime(at)} — در فاکتور ثبت شده ولی کارتخوان بعداً آن را رد کرد: کارت مسدود (مرجع 4455).`,
    );
    await click(line, '.dismiss');
    await click(el, 'app-confirm-dialog .pos-btn--primary');
    await until(() => expect(el.querySelector('.review')).toBeNull());
    expect(await store.getCardTxnByClientUuid('refused')).toMatchObject({ status: 'used', saleClientUuid: 'sale-1', lateReviewed: true });
  });

  it('a test that throws leaves the form usable with a note', async () => {
    const { store } = bed();
    await open();
    vi.spyOn(store, 'saveCardTxn').mockRejectedValueOnce(new Error('QuotaExceededError'));
    await click(terminal('p2'), '.test');
    await noteShows('p2', `نتیجه نامشخص: QuotaExceededError${REVIEW_HINT}`);
    expect(terminal('p2').querySelector<HTMLButtonElement>('.test')!.disabled).toBe(false);
  });

  it('without terminals it says so; times are Solar Hijri month and day with the time in Persian digits', async () => {
    await bed().store.setMeta({ posDevices: [] });
    await bed().restart();
    fixture = TestBed.createComponent(CardReaderSettingsComponent);
    el = fixture.nativeElement as HTMLElement;
    await until(() => expect(el.querySelector('.no-terminals')?.textContent).toBe('برای این صندوق در پنل کارتخوانی تعریف نشده است.'));
    // Midday in every time zone the register is used in: the fifth day of the new year.
    expect(cardTime('2026-03-25T08:30:00.000Z')).toMatch(/^۰۱\/۰۵\D+[۰-۹]{2}:[۰-۹]{2}$/u);
    expect(cardTime('x')).toBe('');
  });
});
