import { NO_PRINTER_FOUND, NoPrinterError, type HazineReceiptView } from '../print';
import type { Customer, Dastgah, Hazine, PosDevice } from '../store';
import { makeCustomer, makeHazine } from '../store/testing/fixtures';
import {
  BAD_DUE_DATE,
  BAD_SAYADI,
  CHEQUE_NUMBER_DIGITS,
  CHEQUE_NUMBER_FIELD,
  CHEQUE_ONLY_RECEIPT,
  hesabBankiLabel,
  NO_ACCOUNT,
  NO_AMOUNT,
  NO_BANK_OR_CHEQUE,
  NO_PARTY,
  NO_PARTY_LABEL,
  NO_SHIFT,
  NO_TERMINAL,
  partyLabel,
  todayList,
} from './hazine-form';
import { AMOUNT_FIELD, HazinePageModel, PICK_PARTY_LABEL, PRINT_FAILED, SAVE_FAILED, type HazinePageDeps } from './hazine-page-model';
import { figureRefusal } from '../text';

const NOW = new Date('2026-11-01T08:15:00.000Z');

function setup(over: Partial<HazinePageDeps> & { terminals?: PosDevice[]; autoPrint?: boolean; device?: Partial<Dastgah> } = {}) {
  const saved: Hazine[] = [];
  const printed: HazineReceiptView[] = [];
  /** The record's id as the queueing call saw it: the page must not store it first. */
  const idsAtQueue: unknown[] = [];
  let open = true;
  const customers: Customer[] = [makeCustomer('c1', { name: 'علی رضایی' })];
  const deps: HazinePageDeps = {
    hasOpenShift: () => open,
    currentShift: () => ({ clientUuid: 'shift-1' }) as never,
    operator: () => ({ id: 'k1', name: 'سارا' }) as never,
    dastgah: () => ({ id: 'd1', code: 'A1', name: 'صندوق ۱', ...over.device }) as Dastgah,
    company: () => ({ id: 'co', name: 'فروشگاه', logoId: null }),
    posDevices: () => over.terminals ?? [{ id: 't1', name: 'پوز ملت' }],
    allCustomer: vi.fn(async () => [...customers]),
    allHesabBanki: async () => [
      { id: 'h1', name: 'جاری', bankName: 'ملت', shomareHesab: '123' },
      { id: 'h2', name: 'قدیمی', bankName: 'ملی', shomareHesab: '9', deleted: true },
    ],
    allBank: async () => [{ id: 'b1', name: 'ملت' }],
    allHazine: vi.fn(async () => [...saved].reverse()),
    enqueueHazine: vi.fn(async (record: Hazine) => {
      idsAtQueue.push(record.id);
      saved.push({ ...record, id: saved.length + 1 });
      return saved.length;
    }),
    audit: vi.fn(async () => ({})),
    getMeta: async () => ({ autoPrint: over.autoPrint ?? true }),
    printHazineReceipt: vi.fn(async (view: HazineReceiptView) => {
      printed.push(view);
    }),
    createLocalCustomer: vi.fn(async ({ name }) => {
      const party = makeCustomer('local-1', { id: null, name, isLocalOnly: true });
      customers.push(party);
      return party;
    }),
    uuid: () => 'uuid-1',
    now: () => NOW,
    ...over,
  };
  const model = new HazinePageModel(deps);
  return { model, deps, saved, printed, idsAtQueue, closeShift: () => (open = false) };
}

describe('HazinePageModel submit', () => {
  it('refuses in order, one fault at a time, and writes nothing until the form is whole', async () => {
    const { model, deps, closeShift } = setup();
    await model.load();
    closeShift();
    // Every field is wrong at once: each step fixes the fault just shown and uncovers the next.
    model.selectNoe('chek');
    model.form.update((f) => ({ ...f, type: 'pardakht', shomareCheck: '  ', shomareSayadi: '123456789012345', sarresidText: '1404/12/30' }));
    model.onPicked({ id: null, clientUuid: null, label: 'مشتری عمومی' });
    const fixes: [string, () => void][] = [
      [NO_SHIFT, () => (deps.hasOpenShift = () => true)],
      // A cheque's amount too: a pasted decimal point, a sign or 16 digits is refused by the field's name.
      [NO_AMOUNT, () => model.onAmountChange('12.5')],
      [figureRefusal(AMOUNT_FIELD, 'fraction'), () => model.onAmountChange('-5,000')],
      [figureRefusal(AMOUNT_FIELD, 'notPlain'), () => model.onAmountChange('1234567890123456')],
      [figureRefusal(AMOUNT_FIELD, 'tooLong'), () => model.onAmountChange('۵۰۰۰')],
      [NO_PARTY, () => model.onPicked({ id: 'c1', clientUuid: null, label: 'علی رضایی' })],
      [CHEQUE_ONLY_RECEIPT, () => model.selectType('daryaft')],
      [NO_BANK_OR_CHEQUE, () => model.patch({ bankId: 'b1' })],
      [NO_BANK_OR_CHEQUE, () => model.patch({ shomareCheck: '۷۷/۱' })],
      [figureRefusal(CHEQUE_NUMBER_FIELD, 'notPlain'), () => model.patch({ shomareCheck: '1'.repeat(16) })],
      [figureRefusal(CHEQUE_NUMBER_FIELD, 'tooLong', CHEQUE_NUMBER_DIGITS), () => model.patch({ shomareCheck: ' ۷۷ ' })],
      [BAD_SAYADI, () => model.patch({ shomareSayadi: '۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶' })],
      [BAD_DUE_DATE, () => model.patch({ sarresidText: '1403/12/30' })],
    ];
    for (const [message, fix] of fixes) {
      await model.submit();
      expect(model.error()).toBe(message);
      expect(deps.enqueueHazine).not.toHaveBeenCalled();
      fix();
    }
    await model.submit();
    expect(model.error()).toBe('');
    expect(deps.enqueueHazine).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['pos', NO_TERMINAL],
    ['havale', NO_ACCOUNT],
  ] as const)('refuses %s without its choice', async (noe, message) => {
    const { model, deps } = setup({ terminals: [{ id: 't1', name: 'یک' }, { id: 't2', name: 'دو' }] });
    await model.load();
    model.onAmountChange('1000');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی' });
    model.selectNoe(noe);
    await model.submit();
    expect(model.error()).toBe(message);
    expect(deps.enqueueHazine).not.toHaveBeenCalled();
  });

  it("stores each method's own fields only, the amount as digits, the note as typed", async () => {
    const { model, saved } = setup({ autoPrint: false });
    await model.load();
    const save = async (noe: 'naghd' | 'pos' | 'havale' | 'chek', fill: () => void) => {
      model.selectNoe(noe);
      model.onPicked({ id: null, clientUuid: 'local-9', label: 'محلی' });
      model.onAmountChange('۵,۰۰۰');
      model.patch({ tozihat: '  بابت قسط  ' });
      fill();
      await model.submit();
      return saved[saved.length - 1];
    };
    const common = {
      clientUuid: 'uuid-1',
      type: 'daryaft',
      customerId: null,
      customerClientUuid: 'local-9',
      karbarId: 'k1',
      mablagh: '5000',
      tarikh: NOW.toISOString(),
      tozihat: '  بابت قسط  ',
      syncStatus: 'pending',
      serverMessage: null,
      serverId: null,
      createdAt: NOW.toISOString(),
      shiftClientUuid: 'shift-1',
    };
    expect(await save('naghd', () => model.patch({ kodPeygiri: 'x', bankId: 'b1' }))).toEqual({ ...common, id: 1, noe: 'naghd', posDeviceId: null });
    // The only terminal is chosen for the operator.
    expect(await save('pos', () => undefined)).toEqual({ ...common, id: 2, noe: 'pos', posDeviceId: 't1' });
    expect(await save('havale', () => model.patch({ hesabBankiId: 'h1', kodPeygiri: ' TR-1 ', posDeviceId: 't1' }))).toEqual({
      ...common,
      id: 3,
      noe: 'havale',
      posDeviceId: null,
      hesabBankiId: 'h1',
      kodPeygiri: 'TR-1',
    });
    const cheque = () =>
      model.patch({
        bankId: 'b1',
        shobeBank: ' مرکزی ',
        shomareCheck: ' ۱۲۳۴ ',
        shomareSayadi: ' ۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶ ',
        sarresidText: '۱۴۰۵-۸-۱۵',
        pardakhtKonandeName: ' حسن ',
      });
    expect(await save('chek', cheque)).toEqual({
      ...common,
      id: 4,
      noe: 'chek',
      posDeviceId: null,
      bankId: 'b1',
      shobeBank: 'مرکزی',
      shomareCheck: '1234',
      shomareSayadi: '1234567890123456',
      sarresidDate: '2026-11-06T12:00:00.000Z',
      pardakhtKonandeName: 'حسن',
    });
  });

  it('saves through the one-transaction path, prints, then clears all but the type and method', async () => {
    const { model, deps, printed, idsAtQueue } = setup({ device: { customerId: 'guest-1' } });
    await model.load();
    model.selectType('pardakht');
    model.selectNoe('havale');
    model.patch({ hesabBankiId: 'h1', kodPeygiri: '55' });
    model.onAmountChange('12000');
    // The device's default party was never pulled: the receipt carries the picker's label.
    model.onPicked({ id: 'guest-1', clientUuid: null, label: 'مشتری عمومی' });
    await model.submit();

    expect(idsAtQueue).toEqual([undefined]);
    expect(deps.audit).toHaveBeenCalledWith('hazine_pardakht', 'hazine', 'uuid-1');
    expect(printed).toEqual([
      expect.objectContaining({ customerLabel: 'مشتری عمومی', hesabBankiLabel: 'جاری · ملت · 123', companyName: 'فروشگاه', karbarName: 'سارا', mablagh: '12000' }),
    ]);
    expect(model.form()).toMatchObject({ type: 'pardakht', noe: 'havale', mablagh: '0', hesabBankiId: null, kodPeygiri: '', customerId: null });
    expect([model.customerLabel(), model.hasCustomer()]).toEqual([PICK_PARTY_LABEL, false]);
    expect(model.today()).toHaveLength(1);
  });

  it('a failing printer leaves one document, a cleared form and a message; the row prints it again', async () => {
    const { model, deps, saved } = setup();
    vi.mocked(deps.printHazineReceipt).mockRejectedValueOnce(new Error('no paper'));
    await model.load();
    model.onAmountChange('7000');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی رضایی' });
    await model.submit();

    expect(saved).toHaveLength(1);
    expect(model.error()).toBe(PRINT_FAILED);
    expect(model.form().mablagh).toBe('0');
    expect(model.hasCustomer()).toBe(false);
    expect(model.today().map((d) => d.id)).toEqual([1]);

    await model.print(model.today()[0]);
    expect(model.error()).toBe('');
    expect(vi.mocked(deps.printHazineReceipt).mock.lastCall?.[0].customerLabel).toBe('علی رضایی');
  });

  it('prints automatically as such; a register without any printer says so and the row still prints on request', async () => {
    const { model, deps, saved } = setup();
    vi.mocked(deps.printHazineReceipt).mockRejectedValueOnce(new NoPrinterError());
    await model.load();
    model.onAmountChange('7000');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی رضایی' });
    await model.submit();
    expect(vi.mocked(deps.printHazineReceipt).mock.lastCall?.[1]).toEqual({ automatic: true });
    expect([saved.length, model.error(), model.form().mablagh]).toEqual([1, NO_PRINTER_FOUND, '0']);

    await model.print(model.today()[0]);
    expect(vi.mocked(deps.printHazineReceipt).mock.lastCall?.[1]).toEqual({});
    expect(model.error()).toBe('');
  });

  it.each([
    ['without any printer', new NoPrinterError(), NO_PRINTER_FOUND],
    ['after any other failure', new Error('no paper'), PRINT_FAILED],
  ])('a document whose automatic print failed %s is offered in its notice, printed on request until it prints', async (_, failure, message) => {
    const { model, deps } = setup();
    const print = vi.mocked(deps.printHazineReceipt);
    print.mockRejectedValueOnce(failure);
    await model.load();
    model.onAmountChange('7000');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی رضایی' });
    await model.submit();
    expect([model.error(), model.unprinted()?.clientUuid]).toEqual([message, 'uuid-1']);

    print.mockRejectedValueOnce(new Error('dialog'));
    await model.printUnprinted();
    expect([model.error(), model.unprinted()?.clientUuid]).toEqual([PRINT_FAILED, 'uuid-1']);

    // Asked for by the cashier: no automatic print, so a register without a printer opens the dialog.
    await Promise.all([model.printUnprinted(), model.printUnprinted()]);
    expect(print.mock.calls.map(([view, options]) => [view.mablagh, view.customerLabel, options])).toEqual([
      ['7000', 'علی رضایی', { automatic: true }],
      ['7000', 'علی رضایی', {}],
      ['7000', 'علی رضایی', {}],
    ]);
    expect([model.error(), model.unprinted()]).toEqual(['', null]);
  });

  it('the next save or a row\'s reprint takes the offer of the unprinted document away', async () => {
    const { model, deps } = setup();
    vi.mocked(deps.printHazineReceipt).mockRejectedValue(new NoPrinterError());
    await model.load();
    model.onAmountChange('7000');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی' });
    await model.submit();
    expect(model.unprinted()).not.toBeNull();
    // Refused, as the form is empty: the notice is now the refusal's.
    await model.submit();
    expect(model.unprinted()).toBeNull();

    model.onAmountChange('8000');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی' });
    await model.submit();
    expect(model.unprinted()?.mablagh).toBe('8000');
    vi.mocked(deps.printHazineReceipt).mockResolvedValue(undefined);
    await model.print(model.today()[0]);
    expect(model.unprinted()).toBeNull();
  });

  it('a store failure shows a line and keeps the form; an audit failure is ignored', async () => {
    const { model, deps } = setup({ autoPrint: false });
    vi.mocked(deps.enqueueHazine).mockRejectedValueOnce(new Error('QuotaExceeded'));
    vi.mocked(deps.audit).mockRejectedValue(new Error('audit down'));
    await model.load();
    model.onAmountChange('7000');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی' });
    await model.submit();
    expect(model.error()).toBe(SAVE_FAILED);
    expect([model.form().mablagh, model.hasCustomer(), model.busy()]).toEqual(['7000', true, false]);

    await model.submit();
    expect(model.error()).toBe('');
    expect(model.form().mablagh).toBe('0');
  });

  it('ignores a second press while the first save runs', async () => {
    const { model, deps } = setup({ autoPrint: false });
    await model.load();
    model.onAmountChange('1');
    model.onPicked({ id: 'c1', clientUuid: null, label: 'علی' });
    const first = model.submit();
    await model.submit();
    await first;
    expect(deps.enqueueHazine).toHaveBeenCalledTimes(1);
  });
});

describe('HazinePageModel choices', () => {
  it('turns a cheque into cash on "pardakht", refuses a cheque payment, and picks no terminal among two', async () => {
    const { model } = setup({ terminals: [{ id: 't1', name: 'یک' }, { id: 't2', name: 'دو' }] });
    model.selectNoe('chek');
    model.selectType('pardakht');
    expect(model.form().noe).toBe('naghd');
    model.selectNoe('chek');
    expect(model.form().noe).toBe('naghd');
    model.selectNoe('pos');
    expect(model.form().posDeviceId).toBeNull();
  });

  it('takes a party made in the picker with both its ids as they are', async () => {
    const { model, deps } = setup();
    await model.load();
    model.openPicker();
    await model.onCreateCustomer({ name: 'نرگس', mobile: '09120000000' });
    expect(deps.createLocalCustomer).toHaveBeenCalledWith({ name: 'نرگس', mobile: '09120000000' });
    expect(model.form()).toMatchObject({ customerId: null, customerClientUuid: 'local-1' });
    expect([model.customerLabel(), model.hasCustomer(), model.pickerOpen()]).toEqual(['نرگس', true, false]);
    expect(model.customers().map((c) => c.clientUuid)).toContain('local-1');
  });
});

describe('receipt labels and the day list', () => {
  const parties = [makeCustomer('c1', { name: 'علی' }), makeCustomer('u2', { id: null, name: 'محلی' })];

  it.each([
    [{ customerId: 'c1', customerClientUuid: null }, 'علی'],
    [{ customerId: null, customerClientUuid: 'u2' }, 'محلی'],
    [{ customerId: 'gone', customerClientUuid: null }, 'برچسب انتخاب'],
    [{ customerId: null, customerClientUuid: null }, NO_PARTY_LABEL],
  ])('names %j as %s', (doc, label) => {
    expect(partyLabel(doc, parties, 'برچسب انتخاب')).toBe(label);
  });

  it('joins the account parts that are there, and knows no account it has not loaded', () => {
    const accounts = [{ id: 'h1', name: 'جاری', bankName: '', shomareHesab: '42' }];
    expect(hesabBankiLabel('h1', accounts)).toBe('جاری · 42');
    expect(hesabBankiLabel('h9', accounts)).toBe('');
    expect(hesabBankiLabel(undefined, accounts)).toBe('');
  });

  it('lists the documents of the local day, however far from UTC the day starts', () => {
    const at = (d: number, h: number, m: number) => makeHazine({ tarikh: new Date(2026, 10, d, h, m).toISOString() });
    const docs = [at(2, 0, 0), at(1, 23, 59), at(1, 0, 30), at(1, 0, 0), at(0, 23, 59)];
    expect(todayList(docs, new Date(2026, 10, 1, 12, 0))).toEqual([docs[1], docs[2], docs[3]]);
  });
});
