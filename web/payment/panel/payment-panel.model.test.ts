import { signal } from '@angular/core';

import { figureRefusal } from '../../text';
import type { PaymentNoe, PosDevice, RaveshPardakht } from '../../store';
import {
  CASH_BELOW_SHARE,
  CASH_RECEIVED_FIELD,
  HEADER_DISCOUNT_INVALID,
  NASIE_NEEDS_CUSTOMER,
  POS_DEVICE_MISSING,
  POS_TERMINAL_OR_CODE,
  PaymentPanelModel,
  TRANSFER_METHOD_MISSING,
} from './payment-panel.model';

const ONE_TERMINAL: PosDevice[] = [{ id: 't1', name: 'ملت' }];
const TWO_TERMINALS: PosDevice[] = [
  { id: 't1', name: 'ملت' },
  { id: 't2', name: 'سامان' },
];

function ravesh(id: string, noe: 'pos' | 'enteghal', tartib: number, faal = true): RaveshPardakht {
  return { id, name: id, noe, faal, tartib } as RaveshPardakht;
}

interface Setup {
  mablaghKol?: string;
  headerTakhfifValid?: boolean;
  posDevices?: PosDevice[];
  hasRealCustomer?: boolean;
  raveshPardakhtList?: RaveshPardakht[];
  tanzimat?: Record<string, boolean>;
  terminalConnected?: boolean;
}

function panel(setup: Setup = {}) {
  const mablaghKol = signal(setup.mablaghKol ?? '1000000');
  const nasie: string[] = [];
  const focused: PaymentNoe[] = [];
  const model = new PaymentPanelModel(
    {
      mablaghKol,
      headerTakhfifValid: () => setup.headerTakhfifValid ?? true,
      posDevices: () => setup.posDevices ?? [],
      hasRealCustomer: () => setup.hasRealCustomer ?? false,
      raveshPardakhtList: () => setup.raveshPardakhtList ?? [],
      tanzimat: () => setup.tanzimat ?? {},
      terminalConnected: () => setup.terminalConnected ?? false,
    },
    { nasieAmountChange: (amount) => nasie.push(amount), focusAmount: (noe) => focused.push(noe) },
  );
  return { model, mablaghKol, nasie, focused };
}

function amounts(model: PaymentPanelModel): string[] {
  return model.rows().map((row) => `${row.noe}:${row.mablagh}`);
}

describe('PaymentPanelModel submission checks', () => {
  interface Case {
    name: string;
    setup?: Setup;
    act: (model: PaymentPanelModel) => void;
    message: string | null;
    payments?: object[];
    change?: string | null;
  }
  const cases: Case[] = [
    {
      name: 'cash received above the cash row gives the change',
      setup: { mablaghKol: '380000' },
      act: (m) => {
        m.selectMethod('naghd');
        m.onCashReceivedInput('500000');
      },
      message: null,
      payments: [
        {
          noe: 'naghd',
          mablagh: '380000',
          posDeviceId: null,
          codeRahgiri: null,
          raveshPardakhtId: null,
        },
      ],
      change: '120000',
    },
    {
      name: 'cash received below the cash row is refused',
      setup: { mablaghKol: '380000' },
      act: (m) => {
        m.selectMethod('naghd');
        m.onCashReceivedInput('300000');
      },
      message: CASH_BELOW_SHARE,
      change: null,
    },
    {
      name: 'short cash is named before an unpaid balance',
      act: (m) => {
        m.selectMethod('naghd');
        m.onAmountInput('naghd', '380000');
        m.onCashReceivedInput('300000');
      },
      message: CASH_BELOW_SHARE,
    },
    {
      name: 'an invalid header discount is named first',
      setup: { headerTakhfifValid: false },
      act: (m) => {
        m.selectMethod('nasie');
        m.onAmountInput('nasie', '5');
      },
      message: HEADER_DISCOUNT_INVALID,
    },
    {
      name: 'an unpaid balance',
      act: (m) => {
        m.selectMethod('naghd');
        m.onAmountInput('naghd', '800000');
      },
      message: 'هنوز ۲۰۰,۰۰۰ ریال از مبلغ قابل پرداخت دریافت نشده است.',
    },
    {
      name: 'rows above the payable amount',
      act: (m) => {
        m.selectMethod('naghd');
        m.onAmountInput('naghd', '1000100');
      },
      message: 'جمع دریافتی ۱۰۰ ریال بیشتر از قابل پرداخت است.',
    },
    {
      name: 'mixed on an empty panel drops the card row of 0',
      setup: { posDevices: ONE_TERMINAL },
      act: (m) => m.mixed(),
      message: null,
      payments: [
        {
          noe: 'naghd',
          mablagh: '1000000',
          posDeviceId: null,
          codeRahgiri: null,
          raveshPardakhtId: null,
        },
      ],
    },
    {
      name: 'a card row without a terminal or a card method',
      setup: { posDevices: TWO_TERMINALS },
      act: (m) => m.selectMethod('pos'),
      message: POS_DEVICE_MISSING,
    },
    {
      name: 'a card row with a card method but no terminal passes',
      setup: { posDevices: TWO_TERMINALS, raveshPardakhtList: [ravesh('r1', 'pos', 1)] },
      act: (m) => {
        m.selectMethod('pos');
        m.onCodeRahgiriChange('pos', ' 77 ');
      },
      message: null,
      payments: [
        {
          noe: 'pos',
          mablagh: '1000000',
          posDeviceId: null,
          codeRahgiri: '77',
          raveshPardakhtId: 'r1',
        },
      ],
    },
    {
      name: 'with a connected terminal, a card row naming neither a terminal nor a tracking code is refused',
      setup: { posDevices: TWO_TERMINALS, raveshPardakhtList: [ravesh('r1', 'pos', 1)], terminalConnected: true },
      act: (m) => {
        m.selectMethod('pos');
        m.onCodeRahgiriChange('pos', '  ');
      },
      message: POS_TERMINAL_OR_CODE,
    },
    {
      name: 'with a connected terminal, the tracking code of a charge made by hand lets the row through',
      setup: { posDevices: TWO_TERMINALS, raveshPardakhtList: [ravesh('r1', 'pos', 1)], terminalConnected: true },
      act: (m) => {
        m.selectMethod('pos');
        m.onCodeRahgiriChange('pos', '77');
      },
      message: null,
      payments: [{ noe: 'pos', mablagh: '1000000', posDeviceId: null, codeRahgiri: '77', raveshPardakhtId: 'r1' }],
    },
    {
      name: 'with a connected terminal, a chosen terminal lets the row through',
      setup: { posDevices: TWO_TERMINALS, raveshPardakhtList: [ravesh('r1', 'pos', 1)], terminalConnected: true },
      act: (m) => {
        m.selectMethod('pos');
        m.onPosDeviceChange('pos', 't2');
      },
      message: null,
      payments: [{ noe: 'pos', mablagh: '1000000', posDeviceId: 't2', codeRahgiri: null, raveshPardakhtId: 'r1' }],
    },
    {
      name: 'with a connected terminal, mixed leaves a card row of 0 without a terminal: no card row is recorded',
      setup: { posDevices: TWO_TERMINALS, raveshPardakhtList: [ravesh('r1', 'pos', 1)], terminalConnected: true },
      act: (m) => m.mixed(),
      message: null,
      payments: [{ noe: 'naghd', mablagh: '1000000', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null }],
    },
    {
      name: 'a transfer row while several methods leave the choice open',
      setup: { raveshPardakhtList: [ravesh('e1', 'enteghal', 1), ravesh('e2', 'enteghal', 2)] },
      act: (m) => m.selectMethod('enteghal'),
      message: TRANSFER_METHOD_MISSING,
    },
    {
      name: 'a transfer row keeps its tracking code, a cash row sheds a chosen terminal',
      setup: {
        posDevices: ONE_TERMINAL,
        raveshPardakhtList: [ravesh('e1', 'enteghal', 1), ravesh('e2', 'enteghal', 2)],
      },
      act: (m) => {
        m.selectMethod('enteghal');
        m.onRaveshPardakhtChange('enteghal', 'e2');
        m.onCodeRahgiriChange('enteghal', 'TR-9');
        m.onAmountInput('enteghal', '400000');
        m.toggleMethod('naghd');
        m.onPosDeviceChange('naghd', 't1');
      },
      message: null,
      payments: [
        {
          noe: 'enteghal',
          mablagh: '400000',
          posDeviceId: null,
          codeRahgiri: 'TR-9',
          raveshPardakhtId: 'e2',
        },
        {
          noe: 'naghd',
          mablagh: '600000',
          posDeviceId: null,
          codeRahgiri: null,
          raveshPardakhtId: null,
        },
      ],
    },
    {
      name: 'credit needs a party of its own',
      act: (m) => m.selectMethod('nasie'),
      message: NASIE_NEEDS_CUSTOMER,
    },
    {
      name: 'credit for a party of its own',
      setup: { hasRealCustomer: true },
      act: (m) => m.selectMethod('nasie'),
      message: null,
      payments: [
        {
          noe: 'nasie',
          mablagh: '1000000',
          posDeviceId: null,
          codeRahgiri: null,
          raveshPardakhtId: null,
        },
      ],
    },
  ];

  it.each(cases)('$name', ({ setup, act, message, payments, change }) => {
    const { model } = panel(setup);
    act(model);
    expect(model.missingMessage()).toBe(message);
    expect(model.canSubmit()).toBe(message === null);
    const got = model.getPayments();
    expect(model.error()).toBe(message);
    if (message === null) expect(got).toEqual(payments);
    else expect(got).toBeNull();
    if (change !== undefined) expect(model.getChangeDue()).toBe(change);
  });

  it('shows short cash as a negative pool and counts the whole amount as cash while there are no rows', () => {
    const { model } = panel({ mablaghKol: '380000' });
    model.onCashReceivedInput('300000');
    expect(model.baghiePool()).toBe(-80000n);
    model.selectMethod('pos');
    expect(model.baghiePool()).toBe(300000n);
  });
});

describe('PaymentPanelModel rows', () => {
  it('keeps one row per method in the order added, and the chip and keys never remove one', () => {
    const { model, focused } = panel({ posDevices: ONE_TERMINAL });
    model.toggleMethod('pos');
    model.onAmountInput('pos', '300000');
    model.toggleMethod('naghd');
    model.toggleMethod('pos');
    expect(amounts(model)).toEqual(['pos:300000', 'naghd:700000']);
    expect(model.rows()[0].posDeviceId).toBe('t1');
    expect(model.lastMethod()).toBe('pos');
    expect(focused).toEqual(['pos', 'naghd', 'pos']);
    model.selectMethod('naghd');
    expect(amounts(model)).toEqual(['naghd:1000000']);
  });

  it('the transfer key adds a transfer row only while the server offers a transfer method', () => {
    const none = panel();
    none.model.toggleMethod('enteghal');
    expect([amounts(none.model), none.focused]).toEqual([[], []]);

    const offered = panel({ raveshPardakhtList: [ravesh('e1', 'enteghal', 1)] });
    offered.model.toggleMethod('enteghal');
    expect(amounts(offered.model)).toEqual(['enteghal:1000000']);
    expect(offered.model.rows()[0].raveshPardakhtId).toBe('e1');
  });

  it('takes the only active method of a kind as the default, none when there are several', () => {
    const { model } = panel({
      raveshPardakhtList: [
        ravesh('p2', 'pos', 2),
        ravesh('p1', 'pos', 1),
        ravesh('e1', 'enteghal', 1),
        ravesh('e0', 'enteghal', 0, false),
      ],
    });
    expect(model.methodsFor('pos').map((m) => m.id)).toEqual(['p1', 'p2']);
    expect(model.defaultRaveshPardakhtId('pos')).toBeNull();
    expect(model.defaultRaveshPardakhtId('enteghal')).toBe('e1');
    expect(model.defaultRaveshPardakhtId('naghd')).toBeNull();
  });

  it.each([
    { name: 'no transfer methods', setup: {}, shown: ['naghd', 'pos'] },
    {
      name: 'only an inactive transfer method',
      setup: { raveshPardakhtList: [ravesh('e', 'enteghal', 1, false)] },
      shown: ['naghd', 'pos'],
    },
    {
      name: 'an active transfer method',
      setup: { raveshPardakhtList: [ravesh('e', 'enteghal', 1)] },
      shown: ['naghd', 'pos', 'enteghal'],
    },
    {
      name: 'card hidden by the display settings',
      setup: { tanzimat: { 'ravesh.pos': false, 'ravesh.naghd': true } },
      shown: ['naghd'],
    },
  ])('offers the methods with $name', ({ setup, shown }) => {
    expect(
      panel(setup)
        .model.visibleMethods()
        .map((m) => m.id),
    ).toEqual(shown);
  });

  it('quick cash adds one note per press', () => {
    const { model } = panel();
    model.onQuickCash('100000');
    model.onQuickCash('100000');
    expect(model.cashReceived()).toBe('200000');
    model.onCashReceivedInput('۵۰۰,۰۰۰');
    expect(model.cashReceived()).toBe('500000');
    // A refused text stays in the field until a press puts the new figure there.
    model.onCashReceivedInput('ریال');
    expect(model.cashRefusal()).toBe(figureRefusal(CASH_RECEIVED_FIELD, 'notPlain'));
    model.onQuickCash('100000');
    expect([model.cashReceived(), model.cashRefusal()]).toEqual(['600000', null]);
  });

  it('a refused amount stops the rows until the panel or the cashier puts a whole amount in its field', () => {
    const { model, nasie } = panel({ posDevices: ONE_TERMINAL, hasRealCustomer: true });
    model.mixed();
    model.onAmountInput('pos', '300000');
    expect(model.onAmountInput('pos', '12.5')).toBe(false);
    expect([amounts(model), model.lastMethod()]).toEqual([['naghd:1000000', 'pos:300000'], 'pos']);
    // Pay in full settles on the card row: its field shows the new amount, the refusal goes.
    model.payFull();
    expect([amounts(model), model.amountRefusal(model.rowOf('pos')!)]).toEqual([['naghd:1000000', 'pos:0'], null]);
    // A refused credit amount is not reported as the party's credit; the refusal goes with its row.
    model.toggleMethod('nasie');
    model.onAmountInput('nasie', '1e21');
    expect(model.missingMessage()).toBe(figureRefusal('مبلغ نسیه / طرف حساب', 'notPlain'));
    model.removeMethod('nasie');
    model.onCashReceivedInput('-5');
    expect(model.missingMessage()).toBe(figureRefusal(CASH_RECEIVED_FIELD, 'notPlain'));
    model.reset();
    expect([model.cashRefusal(), nasie]).toEqual([null, ['0', '0']]);
  });

  it('resets to an empty panel', () => {
    const { model } = panel();
    model.selectMethod('pos');
    model.onCashReceivedInput('5');
    model.getPayments();
    model.reset();
    expect([model.rows(), model.error(), model.cashReceived(), model.lastMethod()]).toEqual([
      [],
      null,
      '',
      null,
    ]);
  });
});

describe('PaymentPanelModel pay in full', () => {
  it.each([
    {
      name: 'raises the last edited card row to the whole amount',
      act: (m: PaymentPanelModel) => {
        m.selectMethod('pos');
        m.onAmountInput('pos', '300000');
      },
      rows: ['pos:1000000'],
    },
    {
      name: 'lowers the last used row by an excess',
      act: (m: PaymentPanelModel) => {
        m.mixed();
        m.onAmountInput('pos', '400100');
        m.onAmountInput('naghd', '600000');
      },
      rows: ['naghd:599900', 'pos:400100'],
    },
    {
      name: 'takes off no more than the row holds',
      act: (m: PaymentPanelModel) => {
        m.mixed();
        m.onAmountInput('naghd', '1000500');
        m.onAmountInput('pos', '200');
      },
      rows: ['naghd:1000500', 'pos:0'],
    },
    {
      name: 'falls back to the last row when no method was last used',
      act: (m: PaymentPanelModel) => {
        m.toggleMethod('naghd');
        m.onAmountInput('naghd', '100');
        m.toggleMethod('pos');
        m.onAmountInput('pos', '100');
        m.toggleMethod('nasie');
        m.removeMethod('nasie');
      },
      rows: ['naghd:100', 'pos:999900'],
    },
    { name: 'adds a cash row to an empty panel', act: () => {}, rows: ['naghd:1000000'] },
  ])('$name', ({ act, rows }) => {
    const { model } = panel({ posDevices: ONE_TERMINAL });
    act(model);
    model.payFull();
    expect(amounts(model)).toEqual(rows);
  });
});

describe('PaymentPanelModel credit amount', () => {
  it('reports every change of the credit row and "0" whenever it goes', () => {
    const { model, nasie } = panel({ hasRealCustomer: true });
    model.toggleMethod('naghd');
    model.onAmountInput('naghd', '600000');
    model.toggleMethod('nasie');
    model.onAmountInput('nasie', '300000');
    model.payFull();
    model.removeMethod('nasie');
    model.selectMethod('nasie');
    model.selectMethod('naghd');
    model.selectMethod('nasie');
    model.reset();
    model.selectMethod('nasie');
    model.tryAutoAssignCash();
    expect(nasie).toEqual([
      '400000',
      '300000',
      '400000',
      '0',
      '1000000',
      '0',
      '1000000',
      '0',
      '1000000',
      '0',
    ]);
  });
});

describe('PaymentPanelModel cash for a panel without rows', () => {
  it.each([
    {
      name: 'an invalid header discount',
      setup: { headerTakhfifValid: false },
      cash: '',
      error: HEADER_DISCOUNT_INVALID,
      result: null,
    },
    {
      name: 'cash received below the payable amount',
      setup: {},
      cash: '500000',
      error: 'وجه نقد دریافتی (۵۰۰,۰۰۰) کمتر از مبلغ قابل پرداخت (۱,۰۰۰,۰۰۰) است.',
      result: null,
    },
    {
      name: 'a payable amount of 0',
      setup: { mablaghKol: '0' },
      cash: '',
      error: null,
      result: [],
    },
    {
      name: 'exactly enough cash',
      setup: {},
      cash: '1000000',
      error: null,
      result: [
        {
          noe: 'naghd',
          mablagh: '1000000',
          posDeviceId: null,
          codeRahgiri: null,
          raveshPardakhtId: null,
        },
      ],
    },
  ])('$name', ({ setup, cash, error, result }) => {
    const { model } = panel(setup);
    model.onCashReceivedInput(cash);
    expect(model.tryAutoAssignCash()).toEqual(result);
    expect(model.error()).toBe(error);
    if (result?.length)
      expect([amounts(model), model.lastMethod()]).toEqual([['naghd:1000000'], 'naghd']);
  });
});
