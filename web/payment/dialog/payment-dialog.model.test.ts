import { figureRefusal } from '../../text';
import type { PosDevice } from '../../store';
import {
  DIALOG_AMOUNT_OVER,
  DIALOG_AMOUNT_SHORT,
  DIALOG_NASIE_NEEDS_CUSTOMER,
  DIALOG_POS_DEVICE_MISSING,
  PaymentDialogModel,
} from './payment-dialog.model';

const ONE_TERMINAL: PosDevice[] = [{ id: 't1', name: 'ملت' }];
const TWO_TERMINALS: PosDevice[] = [...ONE_TERMINAL, { id: 't2', name: 'سامان' }];

function dialog(
  setup: { mablaghKol?: string; posDevices?: PosDevice[]; hasRealCustomer?: boolean } = {},
) {
  const model = new PaymentDialogModel({
    mablaghKol: () => setup.mablaghKol ?? '1000000',
    posDevices: () => setup.posDevices ?? TWO_TERMINALS,
    hasRealCustomer: () => setup.hasRealCustomer ?? false,
  });
  model.start();
  return model;
}

describe('PaymentDialogModel confirm', () => {
  const cash = (mablagh: string) => ({
    noe: 'naghd',
    mablagh,
    posDeviceId: null,
    codeRahgiri: null,
  });
  it.each([
    {
      name: 'the first row takes the whole amount',
      act: () => {},
      error: null,
      payments: [cash('1000000')],
    },
    {
      name: 'credit without a party of its own is named before a card without a terminal',
      act: (m: PaymentDialogModel) => {
        m.setNoe(0, 'pos');
        m.addRow();
        m.setNoe(1, 'nasie');
      },
      error: DIALOG_NASIE_NEEDS_CUSTOMER,
    },
    {
      name: 'credit for a party of its own',
      setup: { hasRealCustomer: true },
      act: (m: PaymentDialogModel) => m.setNoe(0, 'nasie'),
      error: null,
      payments: [{ noe: 'nasie', mablagh: '1000000', posDeviceId: null, codeRahgiri: null }],
    },
    {
      name: 'a card row needs a terminal',
      act: (m: PaymentDialogModel) => m.setNoe(0, 'pos'),
      error: DIALOG_POS_DEVICE_MISSING,
    },
    {
      name: 'a card row of 0 is dropped, terminal or not',
      act: (m: PaymentDialogModel) => {
        m.addRow();
        m.setNoe(1, 'pos');
      },
      error: null,
      payments: [cash('1000000')],
    },
    {
      name: 'a card row with a terminal and a tracking code',
      act: (m: PaymentDialogModel) => {
        m.setAmount(0, '۶۰۰,۰۰۰');
        m.addRow();
        m.setNoe(1, 'pos');
        m.setPosDevice(1, 't2');
        m.setCodeRahgiri(1, ' 4411 ');
        m.setAmount(1, '400000');
      },
      error: null,
      payments: [
        cash('600000'),
        { noe: 'pos', mablagh: '400000', posDeviceId: 't2', codeRahgiri: '4411' },
      ],
    },
    {
      name: 'a row turned back to cash sheds its terminal and code, an empty code is null',
      act: (m: PaymentDialogModel) => {
        m.setNoe(0, 'pos');
        m.setPosDevice(0, 't1');
        m.setCodeRahgiri(0, '99');
        m.setAmount(0, '500000');
        m.setNoe(0, 'naghd');
        m.addRow();
        m.setNoe(1, 'pos');
        m.setPosDevice(1, 't1');
        m.setCodeRahgiri(1, '  ');
        m.setAmount(1, '500000');
      },
      error: null,
      payments: [
        cash('500000'),
        { noe: 'pos', mablagh: '500000', posDeviceId: 't1', codeRahgiri: null },
      ],
    },
    {
      name: 'less than the payable amount',
      act: (m: PaymentDialogModel) => m.setAmount(0, '999999'),
      error: DIALOG_AMOUNT_SHORT,
    },
    {
      name: 'more than the payable amount',
      act: (m: PaymentDialogModel) => m.setAmount(0, '1000001'),
      error: DIALOG_AMOUNT_OVER,
    },
  ])('$name', ({ setup, act, error, payments }) => {
    const model = dialog(setup);
    act(model);
    const got = model.confirm();
    expect(model.error()).toBe(error);
    expect(got).toEqual(error === null ? payments : null);
  });

  it('clears an earlier refusal once the rows are right', () => {
    const model = dialog();
    model.setAmount(0, '1');
    model.confirm();
    model.setAmount(0, '1000000');
    expect(model.confirm()).toEqual([cash('1000000')]);
    expect(model.error()).toBeNull();
  });
});

describe('PaymentDialogModel rows', () => {
  it('keeps a fresh cash row of 0 when the last row is removed', () => {
    const model = dialog();
    model.setNoe(0, 'nasie');
    model.removeRow(0);
    expect(model.rows()).toEqual([
      { noe: 'naghd', mablagh: '0', posDeviceId: null, codeRahgiri: '' },
    ]);
  });

  it('leaves a typed first amount alone when it starts again', () => {
    const model = dialog();
    model.setAmount(0, '5');
    model.start();
    expect(model.rows()[0].mablagh).toBe('5');
  });

  it('picks the only terminal for a card row and clears the refusal', () => {
    const model = dialog({ posDevices: ONE_TERMINAL });
    model.setNoe(0, 'pos');
    model.setPosDevice(0, null);
    model.setAmount(0, '1');
    model.confirm();
    model.setNoe(0, 'naghd');
    expect(model.error()).toBeNull();
    model.setNoe(0, 'pos');
    expect(model.rows()[0].posDeviceId).toBe('t1');
  });

  it('a refused amount stays with its row, named by its method, and the cash refusal with the cash field', () => {
    const model = dialog();
    model.addRow();
    expect(model.setAmount(1, '12.5')).toBe(false);
    model.removeRow(0);
    model.setNoe(0, 'pos');
    expect(model.amountRefusal(model.rows()[0])).toBe(figureRefusal('مبلغ کارتخوان', 'fraction'));
    model.setNoe(0, 'naghd');
    model.setCashReceived('1e21');
    // The last cash row turned to card takes the cash field, and its refusal, away.
    model.setNoe(0, 'pos');
    expect(model.cashRefusal()).toBeNull();
  });

  it('works out the change from the cash rows only', () => {
    const model = dialog();
    model.setAmount(0, '700000');
    model.addRow();
    model.setNoe(1, 'pos');
    model.setAmount(1, '300000');
    model.setCashReceived('۱,۰۰۰,۰۰۰');
    expect(model.change()).toBe(300000n);
    model.setCashReceived('');
    expect([model.cashReceived(), model.change()]).toEqual(['', -700000n]);
  });
});
