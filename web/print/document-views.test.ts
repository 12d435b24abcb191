import type { Hazine, SalePayment } from '../store';
import { makeGhabz, makeHavaleBaz, makePishFaktor, makeSale } from '../store/testing/fixtures';
import { exitSlipFromGhabz, exitSlipFromSale } from './exit-slip-view';
import { hazineReceiptView, pishFaktorView } from './money-document-views';
import { paymentLabel, saleReceiptView } from './sale-receipt-view';
import { makeContext } from './testing/print-fixtures';

const line = (kalaId: string, teadad: string, mablaghVahed: string, takhfif = '0') => ({
  clientUuid: `l-${kalaId}`,
  kalaId,
  teadad,
  mablaghVahed,
  takhfif,
  darsadeMaliat: '0',
  aslClientUuid: null,
});

const payment = (fields: Partial<SalePayment>): SalePayment => ({
  noe: 'naghd',
  mablagh: '1000',
  posDeviceId: null,
  codeRahgiri: null,
  raveshPardakhtId: null,
  ...fields,
});

describe('saleReceiptView', () => {
  it('names each line from the context and keeps the exact decimal total', () => {
    const sale = makeSale({
      kalaList: [line('k1', '1.500', '999'), line('gone', '2.000', '1500', '500')],
    });
    expect(saleReceiptView(sale, makeContext()).lines).toEqual([
      {
        kalaName: 'نان',
        vahedName: 'عدد',
        teadad: '1.500',
        mablaghVahed: '999',
        takhfif: '0',
        total: '1498.5',
      },
      {
        kalaName: 'gone',
        vahedName: '',
        teadad: '2.000',
        mablaghVahed: '1500',
        takhfif: '500',
        total: '2500',
      },
    ]);
  });

  it.each<[string, Partial<SalePayment>, string]>([
    [
      'a card with reference and trace',
      { noe: 'pos', codeRahgiri: ' 601234567890 ', traceNumber: ' 998877 ' },
      // Persian digits, parted by a comma: a middle dot beside a Persian digit reads as a zero.
      'کارتخوان (مرجع ۶۰۱۲۳۴۵۶۷۸۹۰، پیگیری ۹۹۸۸۷۷)',
    ],
    [
      'a card with a blank reference',
      { noe: 'pos', codeRahgiri: '  ', traceNumber: 'T9' },
      'کارتخوان (پیگیری T۹)',
    ],
    [
      'a transfer, whose trace is not shown',
      { noe: 'enteghal', codeRahgiri: 'R5', traceNumber: 'T9' },
      'کارتبهکارت/انتقال (مرجع R۵)',
    ],
    ['cash, whose reference is not shown', { noe: 'naghd', codeRahgiri: 'R5' }, 'نقد'],
    ['credit', { noe: 'nasie' }, 'نسیه'],
    ['an unknown method', { noe: 'crypto' as SalePayment['noe'] }, 'نسیه'],
  ])('labels %s', (_, fields, label) => {
    expect(paymentLabel(payment(fields))).toBe(label);
  });

  it.each([
    [{ vaziat: 'batel' as const, batelElat: 'اشتباه' }, true, 'اشتباه'],
    [{ vaziat: 'batel' as const }, true, null],
    [{ vaziat: 'ghatei' as const }, false, null],
  ])('marks a voided sale and its reason (%o)', (fields, voided, reason) => {
    const view = saleReceiptView(makeSale(fields), makeContext());
    expect([view.voided, view.voidReason]).toEqual([voided, reason]);
  });
});

describe('exit slip views', () => {
  it('from a sale names the invoice, the device warehouse and leaves the receiver empty', () => {
    const sale = makeSale({
      shomareDastgah: 'D1-000007',
      shomareGhabzDastgah: 'D1-3',
      kalaList: [line('k2', '0.750', '1')],
    });
    const view = exitSlipFromSale(sale, makeContext({ anbarName: '' }));
    expect(view).toMatchObject({
      anbarName: 'صندوق ۱',
      shomareGhabz: 'D1-3',
      shomareFaktor: 'D1-000007',
      tahvilGirandeName: '',
      lines: [{ kalaName: 'پنیر', vahedName: 'کیلو', teadad: '0.750' }],
    });
  });

  it('from a slip takes names from its draft, no unit names, and an empty name for a line the draft lacks', () => {
    const ghabz = makeGhabz(
      'h1',
      [
        ['a', '2'],
        ['missing', '1.5'],
      ],
      {
        shomareDastgah: 'D1-4',
        tahvilGirandeName: 'رضا',
      },
    );
    const draft = makeHavaleBaz('h1', [['a', 5]]);
    const view = exitSlipFromGhabz(ghabz, draft, makeContext({ anbarName: 'انبار مرکزی' }));
    expect(view).toMatchObject({
      anbarName: 'انبار مرکزی',
      shomareGhabz: 'D1-4',
      shomareFaktor: null,
      tahvilGirandeName: 'رضا',
    });
    expect(view.lines).toEqual([
      { kalaName: 'کالا', vahedName: '', teadad: '2' },
      { kalaName: '', vahedName: '', teadad: '1.5' },
    ]);
    expect(exitSlipFromGhabz(ghabz, null, makeContext()).lines.map((l) => l.kalaName)).toEqual([
      '',
      '',
    ]);
  });
});

describe('hazineReceiptView', () => {
  it('turns absent method fields into empty texts and an absent due date into null', () => {
    const hazine = {
      type: 'daryaft',
      noe: 'naghd',
      mablagh: '5000',
      tarikh: 't',
      tozihat: '',
    } as Hazine;
    expect(hazineReceiptView(hazine, makeContext())).toMatchObject({
      hesabBankiLabel: '',
      bankName: '',
      kodPeygiri: '',
      shomareCheck: '',
      shomareSayadi: '',
      pardakhtKonandeName: '',
      sarresidDate: null,
    });
  });
});

describe('pishFaktorView', () => {
  const lines = [
    { kalaId: 'k1', teadad: '1.5', gheymat: '999', takhfif: '0' },
    { kalaId: 'k2', teadad: '1', gheymat: '1000', takhfif: '1500' },
  ];

  it('floors each line total, never below 0, and sums them when the order has no total', () => {
    const view = pishFaktorView(makePishFaktor({ kalaList: lines }), makeContext());
    expect(view.lines.map((l) => l.total)).toEqual(['1498', '0']);
    expect(view).toMatchObject({
      mablaghKol: '1498',
      shomare: null,
      statusLine: 'پیشفاکتور — قطعی نیست',
    });
  });

  it("keeps the server's total and number when it has them", () => {
    const view = pishFaktorView(
      makePishFaktor({ kalaList: lines, mablaghKol: '1400', shomare: '88' }),
      makeContext(),
    );
    expect(view).toMatchObject({ mablaghKol: '1400', shomare: '88' });
  });
});
