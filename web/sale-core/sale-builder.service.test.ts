import { TestBed } from '@angular/core/testing';

import { Dastgah, SalePayment } from '../store';
import { makeShift } from '../store/testing/fixtures';
import { toFaktorPayload } from '../sync';
import {
  DELETE_ONLY_MOVAGHAT,
  EDIT_NOT_FINAL,
  EDIT_NO_VOID,
  EDIT_ONLY_SALES,
  NO_OPERATOR_MESSAGE,
  SETTLE_NEEDS_OPEN_SHIFT,
} from './sale-builder.service';
import { SaleNumberingService, formatShomareDastgah } from './sale-numbering.service';
import { SaleBuilderBed, cartLine, cartOf, cash, makeSaleBuilderBed } from './testing/sale-builder-bed';

const D1: Dastgah = { id: '1', code: 'D1', name: 'صندوق' };

describe('SaleNumberingService', () => {
  let bed: SaleBuilderBed | null = null;
  afterEach(async () => {
    await bed?.dispose();
    bed = null;
  });

  it('numbers with the device code, or P0 without one, padded to six digits', async () => {
    const cases: [Dastgah | null, string[]][] = [
      [D1, ['D1-000001', 'D1-000002']],
      [null, ['P0-000001']],
      [{ ...D1, code: ' ' }, ['P0-000001']],
    ];
    for (const [dastgah, expected] of cases) {
      bed = await makeSaleBuilderBed(dastgah);
      const numbering = TestBed.inject(SaleNumberingService);
      const got: string[] = [];
      for (const _ of expected) got.push(await numbering.nextShomareDastgah());
      expect(got).toEqual(expected);
      await bed.dispose();
      bed = null;
    }
    expect(formatShomareDastgah('D1', 1_000_000)).toBe('D1-1000000');
  });
});

describe('SaleBuilderService', () => {
  let bed: SaleBuilderBed;
  const line = (teadad: string, price: string, fields = {}) => cartLine('301', teadad, price, fields);

  async function start(dastgah: Dastgah | null = D1): Promise<void> {
    bed = await makeSaleBuilderBed(dastgah);
  }
  afterEach(async () => {
    await bed?.dispose();
  });

  it('validates lines, header discount and payments against fresh totals', async () => {
    await start();
    const pos = (fields: Partial<SalePayment>): SalePayment => ({ ...cash('1000'), noe: 'pos', ...fields });
    const one = [line('1', '1000')];
    const named = (reason: string) => `فروش ثبت نشد؛ ردیف «کالا 301» را اصلاح کنید: ${reason}.`;
    const cases: [string, Parameters<typeof bed.builder.validateCart>, string | null][] = [
      ['no lines', [cartOf([]), [], 'movaghat'], 'INVALID_CART'],
      ['four decimals', [cartOf([line('1.2345', '1000')]), [], 'movaghat'], 'INVALID_CART'],
      ['zero quantity', [cartOf([line('0.000', '1000')]), [], 'movaghat'], 'INVALID_CART'],
      ['negative quantity', [cartOf([line('-1', '1000')]), [], 'movaghat'], named('تعداد آن عدد درستی نیست')],
      ['Persian digits', [cartOf([line('۱', '1000')]), [], 'movaghat'], named('تعداد آن عدد درستی نیست')],
      ['a price kept as "1e+21"', [cartOf([line('1', '1e+21')]), [], 'movaghat'], named('قیمت آن عدد درستی نیست')],
      ['price of 0', [cartOf([line('1', '0')]), [], 'movaghat'], 'INVALID_CART'],
      ['fractional price', [cartOf([line('1', '10.5')]), [], 'movaghat'], 'INVALID_CART'],
      ['empty line discount', [cartOf([line('1', '1000', { takhfif: '' })]), [], 'movaghat'], 'INVALID_CART'],
      ['tax percent not a number', [cartOf([line('1', '1000', { darsadeMaliat: 'x' })]), [], 'movaghat'], named('درصد مالیات آن باید از ۰ تا ۱۰۰ باشد')],
      ['tax percent of 1000', [cartOf([line('1', '1000', { darsadeMaliat: '1000' })]), [], 'movaghat'], named('درصد مالیات آن باید از ۰ تا ۱۰۰ باشد')],
      ['16-digit price', [cartOf([line('1', '1000000000000000')]), [], 'movaghat'], named('مبلغ آن از ۱۵ رقم بیشتر میشود')],
      ['line past 15 digits', [cartOf([line('2', '600000000000000')]), [], 'movaghat'], named('مبلغ آن از ۱۵ رقم بیشتر میشود')],
      ['13-digit quantity', [cartOf([line('1234567890123.000', '1000000')]), [], 'movaghat'], named('مبلغ آن از ۱۵ رقم بیشتر میشود')],
      [
        'payable past 15 digits, naming the line that takes it there',
        [cartOf([cartLine('302', '1', '600000000000000'), line('1', '600000000000000')]), [], 'movaghat'],
        named('جمع کل از ۱۵ رقم بیشتر میشود'),
      ],
      ['15-digit payable', [cartOf([line('1', '999999999999999')]), [], 'movaghat'], null],
      ['header above the lines', [cartOf(one, { takhfif: '1001' }), [], 'movaghat'], 'INVALID_CART'],
      ['header not a number', [cartOf(one, { takhfif: '1,0' }), [], 'movaghat'], 'INVALID_CART'],
      ['negative header', [cartOf(one, { takhfif: '-500' }), [], 'movaghat'], 'INVALID_CART'],
      ['fractional header', [cartOf(one, { takhfif: '10.7' }), [], 'movaghat'], 'INVALID_CART'],
      ['header in Persian digits with blanks', [cartOf(one, { takhfif: ' ۳۰۰ ' }), [cash('700')], 'ghatei'], null],
      ['three decimals', [cartOf([line('0.001', '1000000')]), [cash('1000')], 'ghatei'], null],
      ['provisional with a payment', [cartOf(one), [cash('1000')], 'movaghat'], 'INVALID_PAYMENT'],
      ['provisional without', [cartOf(one), [], 'movaghat'], null],
      ['amount with a separator', [cartOf(one), [cash('1,000')], 'ghatei'], 'INVALID_PAYMENT'],
      ['sum short', [cartOf(one), [cash('999')], 'ghatei'], 'INVALID_PAYMENT'],
      ['split cash and card', [cartOf(one), [cash('400'), pos({ mablagh: '600', posDeviceId: 'p1' })], 'ghatei'], null],
      ['card without terminal or method', [cartOf(one), [pos({})], 'ghatei'], 'INVALID_PAYMENT'],
      ['card with a method only', [cartOf(one), [pos({ raveshPardakhtId: 'r1' })], 'ghatei'], null],
      ['transfer without method', [cartOf(one), [pos({ noe: 'enteghal', posDeviceId: 'p1' })], 'ghatei'], 'INVALID_PAYMENT'],
      ['credit without a party', [cartOf(one), [{ ...cash('1000'), noe: 'nasie' }], 'ghatei'], 'INVALID_PAYMENT'],
      ['credit to a local party', [cartOf(one, { customerClientUuid: 'u1' }), [{ ...cash('1000'), noe: 'nasie' }], 'ghatei'], null],
      ['fully discounted, nothing paid', [cartOf(one, { takhfif: '1000' }), [], 'ghatei'], null],
    ];
    for (const [label, args, error] of cases) {
      const run = () => bed.builder.validateCart(...args);
      if (error) expect(run, label).toThrowError(error);
      else expect(run, label).not.toThrow();
    }
    const { lines } = bed.builder.validateCart(cartOf([line('2', '500', { tozihat: 'note' })]), [cash('1000')], 'ghatei');
    expect(Object.keys(lines[0])).toEqual(['clientUuid', 'kalaId', 'teadad', 'mablaghVahed', 'takhfif', 'darsadeMaliat', 'aslClientUuid']);
  });

  it.each([
    ['without rounding', '0', '300', '1700'],
    ['with rounding to 1000', '1000', '1000', '1000'],
  ])('a header discount typed " ۳۰۰ " is stored as the digits the amounts were computed with (%s)', async (_name, unit, takhfif, mablaghKol) => {
    await start({ ...D1, gerdKardan: unit });
    const sale = await bed.builder.finalizeSale(cartOf([line('1', '2000')], { takhfif: ' ۳۰۰ ' }), [cash(mablaghKol)]);
    expect([sale.takhfif, sale.mablaghKolBedoneTakhfif, sale.mablaghKol]).toEqual([takhfif, '2000', mablaghKol]);
  });

  it('validates with the device tax flag and rounding unit', async () => {
    await start({ ...D1, baMaliat: true, gerdKardan: '1000' });
    const cart = cartOf([line('3', '12345', { darsadeMaliat: '9' })]);
    const { totals } = bed.builder.validateCart(cart, [cash('40000')], 'ghatei');
    expect([totals.mablaghKol, totals.effectiveTakhfifKol]).toEqual(['40000', totals.roundingAmount]);
    expect(() => bed.builder.validateCart(cart, [cash('40368')], 'ghatei')).toThrowError('INVALID_PAYMENT');
  });

  it('records the sale with its row in one go, stamped with operator and shift, then asks for a push', async () => {
    await start({ ...D1, gerdKardan: '1000' });
    const shift = makeShift({ clientUuid: 'shift-1' });
    bed.fakes.shift.set(shift);
    const cart = cartOf([line('1.5', '999'), cartLine('302', '1', '10000')], {
      customerId: '101',
      mizName: 'میز ۱',
      takhfif: '100',
      tozihat: 'بیرونبر',
    });
    const sale = await bed.builder.finalizeSale(cart, [cash('11000')]);
    expect(sale).toMatchObject({
      shomareDastgah: 'D1-000001',
      noe: 'forosh',
      vaziat: 'ghatei',
      aslClientUuid: null,
      karbarId: 'k1',
      customerId: '101',
      mizName: 'میز ۱',
      takhfif: '498',
      tozihat: 'بیرونبر',
      mablaghKolBedoneTakhfif: '11498',
      mablaghKol: '11000',
      syncStatus: 'pending',
      shiftClientUuid: 'shift-1',
      taeedKonandeKarbarId: null,
    });
    expect(sale.tarikh).toBe(sale.createdAt);
    expect(await bed.store.getSale(sale.id)).toEqual(sale);
    const rows = await bed.store.listOutbox();
    expect(rows).toEqual([
      {
        id: rows[0].id,
        kind: 'faktor',
        clientUuid: sale.clientUuid,
        payload: toFaktorPayload(sale),
        status: 'pending',
        message: null,
        attempts: 0,
        createdAt: sale.createdAt,
        updatedAt: sale.createdAt,
      },
    ]);
    expect(bed.fakes.calls).toEqual(['refreshCounts', 'pushOutbox']);

    // The second line paid 10,000 less its 433 + 1 of the header discount: 9,566, rounded down to 9,000.
    const back = cartOf([cartLine('302', '1', '10000', { aslClientUuid: sale.kalaList[1].clientUuid })], { takhfif: '434' });
    const options = { noe: 'bargasht', aslClientUuid: sale.clientUuid, taeedKonandeKarbarId: 'm1' } as const;
    const refund = await bed.builder.finalizeSale(back, [cash('9000')], options);
    expect(refund).toMatchObject({
      shomareDastgah: 'D1-000002', noe: 'bargasht', aslClientUuid: sale.clientUuid, taeedKonandeKarbarId: 'm1',
      takhfif: '434', mablaghKolBedoneTakhfif: '10000', mablaghKol: '9000',
    });
    // The builder reads the sale's returns as stored: the same return again finds nothing left.
    await expect(bed.builder.finalizeSale(back, [cash('9000')], options)).rejects.toThrowError('INVALID_CART');
    await expect(bed.builder.finalizeSale(back, [cash('9000')], { ...options, aslClientUuid: 'no-such-sale' })).rejects.toThrowError('INVALID_CART');
    expect((await bed.store.allSales()).length).toBe(2);
  });

  it('two returns of one line at once, each checked against the returns read before either was stored: one is stored', async () => {
    await start();
    const sale = await bed.builder.finalizeSale(cartOf([line('1', '10000')]), [cash('10000')]);
    const back = cartOf([line('1', '10000', { aslClientUuid: sale.kalaList[0].clientUuid })]);
    const options = { noe: 'bargasht', aslClientUuid: sale.clientUuid } as const;
    // Both returns have read the sale's returns (none yet) before either is stored, as two tabs
    // on one store may; only what is read inside the storing transaction can refuse the second.
    const read = bed.store.returnsOfSale.bind(bed.store);
    let arrived = 0;
    let bothRead!: () => void;
    const barrier = new Promise<void>((resolve) => (bothRead = resolve));
    vi.spyOn(bed.store, 'returnsOfSale').mockImplementation(async (uuid) => {
      const returns = await read(uuid);
      if (++arrived <= 2) {
        if (arrived === 2) bothRead();
        await barrier;
      }
      return returns;
    });
    const results = await Promise.allSettled([
      bed.builder.finalizeSale(back, [cash('10000')], options),
      bed.builder.finalizeSale(back, [cash('10000')], options),
    ]);
    expect(results.map((r) => r.status).sort()).toEqual(['fulfilled', 'rejected']);
    expect(results.find((r) => r.status === 'rejected')).toMatchObject({ reason: new Error('INVALID_CART') });
    expect(await bed.store.returnsOfSale(sale.clientUuid)).toHaveLength(1);
    expect((await bed.store.listOutbox()).length).toBe(2);
  });

  it('a refused or failed recording stores nothing and takes no number', async () => {
    await start();
    const cart = cartOf([line('1', '1000')]);
    await expect(bed.builder.finalizeSale(cart, [cash('1')])).rejects.toThrowError('INVALID_PAYMENT');

    bed.fakes.karbarId.set(null);
    await expect(bed.builder.finalizeSale(cart, [cash('1000')])).rejects.toThrowError(NO_OPERATOR_MESSAGE);

    bed.fakes.karbarId.set('k2');
    // The store fails after the sale is numbered and its row is built, inside the transaction.
    const save = bed.store.saveNumberedSaleWithOutbox.bind(bed.store);
    vi.spyOn(bed.store, 'saveNumberedSaleWithOutbox').mockImplementation((sale, numberOf, makeRow, slipCode) =>
      save(sale, numberOf, (numbered) => {
        makeRow(numbered);
        throw new Error('disk full');
      }, slipCode),
    );
    await expect(bed.builder.finalizeSale(cart, [cash('1000')])).rejects.toThrowError('disk full');

    expect(await bed.store.allSales()).toEqual([]);
    expect(await bed.store.listOutbox()).toEqual([]);
    expect(await bed.store.nextCounter('faktor')).toBe(1);
    expect(bed.fakes.calls).toEqual([]);
  });

  it('gives an exit-slip number only to final sales in the mode of one slip per sale', async () => {
    await start({ ...D1, code: ' D1 ', havaleMode: 'ruzane', havaleModeEmruz: 'harForosh' });
    const codes = [
      bed.builder.slipDastgahCode('forosh', 'ghatei'),
      bed.builder.slipDastgahCode('forosh', 'movaghat'),
      bed.builder.slipDastgahCode('bargasht', 'ghatei'),
    ];
    expect(codes).toEqual(['D1', undefined, undefined]);
    const cart = cartOf([line('1', '1000')]);
    const final = await bed.builder.finalizeSale(cart, [cash('1000')]);
    const provisional = await bed.builder.finalizeSale(cart, [], { noe: 'forosh', vaziat: 'movaghat' });
    const backCart = cartOf([line('1', '1000', { aslClientUuid: final.kalaList[0].clientUuid })]);
    const back = await bed.builder.finalizeSale(backCart, [cash('1000')], { noe: 'bargasht', aslClientUuid: final.clientUuid });
    expect([final.shomareGhabzDastgah, provisional.shomareGhabzDastgah, back.shomareGhabzDastgah]).toEqual(['D1-1', undefined, undefined]);
    expect((await bed.store.listOutbox())[0].payload['shomareGhabzDastgah']).toBe('D1-1');

    bed.fakes.shift.set(makeShift({ clientUuid: 'shift-1' }));
    const settled = await bed.builder.editSale(provisional, cart, [cash('1000')], 'ghatei');
    expect(settled.shomareGhabzDastgah).toBe('D1-2');
    expect(await bed.store.getSale(provisional.id)).toMatchObject({ vaziat: 'ghatei', shomareGhabzDastgah: 'D1-2' });


    for (const dastgah of [
      { ...D1, havaleMode: 'ruzane' as const },
      { ...D1, code: '  ', havaleMode: 'harForosh' as const },
    ]) {
      await bed.dispose();
      await start(dastgah);
      expect(bed.builder.slipDastgahCode('forosh', 'ghatei')).toBeUndefined();
      expect((await bed.builder.finalizeSale(cart, [cash('1000')])).shomareGhabzDastgah).toBeUndefined();
    }
  });

  describe('settling a provisional sale', () => {
    const cart = () => cartOf([line('1', '1000')]);
    /** A provisional sale recorded in yesterday's shift, which has been closed since. */
    async function fromClosedShift() {
      const yesterday = makeShift({ clientUuid: 'shift-yesterday', karbarId: 'k1' });
      yesterday.id = await bed.store.saveShift(yesterday);
      bed.fakes.shift.set(yesterday);
      const sale = await bed.builder.finalizeSale(cart(), [], { noe: 'forosh', vaziat: 'movaghat' });
      await bed.store.updateShift(yesterday.id, { closedAt: '2026-01-01T20:00:00.000Z', mablaghShomaresh: '0' });
      bed.fakes.shift.set(null);
      return sale;
    }
    const stored = async (id: number | undefined) => [
      (await bed.store.getSale(id))?.shiftClientUuid,
      (await bed.store.listOutbox())[0].payload['shiftClientUuid'],
    ];

    it("goes into the operator's open shift when its own has closed, so today's cash is counted today", async () => {
      await start();
      const sale = await fromClosedShift();
      const today = makeShift({ clientUuid: 'shift-today', karbarId: 'k1' });
      today.id = await bed.store.saveShift(today);
      bed.fakes.shift.set(today);
      const settled = await bed.builder.editSale(sale, cart(), [cash('1000')], 'ghatei');
      expect(settled.shiftClientUuid).toBe('shift-today');
      expect(await stored(sale.id)).toEqual(['shift-today', 'shift-today']);
    });

    it('is refused without an open shift, and changes nothing', async () => {
      await start();
      const sale = await fromClosedShift();
      await expect(bed.builder.editSale(sale, cart(), [cash('1000')], 'ghatei')).rejects.toThrowError(SETTLE_NEEDS_OPEN_SHIFT);
      expect(await bed.store.getSale(sale.id)).toEqual(sale);
      // Edited but still provisional, it takes no money and stays where it was.
      const edited = await bed.builder.editSale(sale, cartOf([line('2', '1000')]), [], 'movaghat');
      expect(await stored(edited.id)).toEqual(['shift-yesterday', 'shift-yesterday']);
    });

    it('stays in its own shift while that is open', async () => {
      await start();
      const own = makeShift({ clientUuid: 'shift-own', karbarId: 'k2' });
      own.id = await bed.store.saveShift(own);
      bed.fakes.shift.set(own);
      const sale = await bed.builder.finalizeSale(cart(), [], { noe: 'forosh', vaziat: 'movaghat' });
      bed.fakes.shift.set(makeShift({ clientUuid: 'shift-mine', karbarId: 'k1' }));
      const settled = await bed.builder.editSale(sale, cart(), [cash('1000')], 'ghatei');
      expect(settled.shiftClientUuid).toBe('shift-own');
    });
  });

  it('refuses to edit or delete what is not a provisional sale', async () => {
    await start();
    const cart = cartOf([line('1', '1000')]);
    const final = await bed.builder.finalizeSale(cart, [cash('1000')]);
    const provisional = await bed.builder.finalizeSale(cart, [], { noe: 'forosh', vaziat: 'movaghat' });
    const { id: _unsaved, ...unsaved } = provisional;
    const cases: [Promise<unknown>, string][] = [
      [bed.builder.editSale(unsaved, cart, [], 'movaghat'), EDIT_ONLY_SALES],
      [bed.builder.editSale({ ...provisional, noe: 'bargasht' }, cart, [], 'movaghat'), EDIT_ONLY_SALES],
      [bed.builder.editSale(final, cart, [], 'movaghat'), EDIT_NOT_FINAL],
      [bed.builder.editSale({ ...provisional, vaziat: undefined as never }, cart, [], 'movaghat'), EDIT_NOT_FINAL],
      [bed.builder.editSale(provisional, cart, [], 'batel'), EDIT_NO_VOID],
      [bed.builder.editSale(provisional, cart, [cash('1000')], 'movaghat'), 'INVALID_PAYMENT'],
      [bed.builder.deleteMovaghat(final), DELETE_ONLY_MOVAGHAT],
      [bed.builder.deleteMovaghat(unsaved), DELETE_ONLY_MOVAGHAT],
    ];
    for (const [call, message] of cases) await expect(call).rejects.toThrowError(message);
    expect(await bed.store.getSale(provisional.id)).toEqual(provisional);
  });
});
