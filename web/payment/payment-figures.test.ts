import { figureRefusal, type FigureProblem } from '../text';
import type { PaymentNoe, RaveshPardakht } from '../store';
import { PaymentDialogModel, type DialogNoe } from './dialog/payment-dialog.model';
import { PaymentPanelModel } from './panel/payment-panel.model';

// Every amount of the panel and the dialog as a cashier types or pastes it: a decimal point (also
// the Persian one) is no rial amount and never 125, a scanned code or 16 digits no amount the
// server or the terminal takes, an exponent or a sign no plain figure. Taken figures keep the
// canonical digits card charges are matched by.
const TYPED: [string, string, string | FigureProblem, string | FigureProblem][] = [
  ['12.5 pasted', '12.5', 'fraction', 'fraction'],
  ['the Persian decimal separator', '۱۲٫۵', 'fraction', 'fraction'],
  ['16 digits', '1234567890123456', 'tooLong', 'tooLong'],
  ['a scanned code of 13 digits', '6260100000011', '6260100000011', '6260100000011'],
  ['15 digits', '999999999999999', '999999999999999', '999999999999999'],
  ['an exponent', '1e21', 'notPlain', 'notPlain'],
  ['a sign', '-500', 'notPlain', 'notPlain'],
  ['a word', 'ریال', 'notPlain', 'notPlain'],
  ['Persian digits', '۱۲۵۰۰۰', '125000', '125000'],
  ['Arabic-Indic digits', '\u0661\u0662\u0665', '125', '125'],
  ['thousands separators', '1,250,000', '1250000', '1250000'],
  ['the Arabic thousands separator', '۱۲۵٬۰۰۰', '125000', '125000'],
  ['leading zeros', '۰۰۷', '7', '7'],
  ['blank', '', '0', ''],
];

/** One amount field: what it held before, how a text is typed into it and what it holds then. */
interface Field {
  readonly label: string;
  readonly cash: boolean;
  /** The field as the page labels it, for its refusal. */
  readonly name: string;
  /** The figure the field held before the text was typed, and its text as the field shows it. */
  readonly before: string;
  open(): {
    type(text: string): void;
    value(): string;
    refusal(): string | null;
    /** The message of every way the page asks for the payments; null for each that went through. */
    submit(): (string | null)[];
  };
}

const TRANSFER: RaveshPardakht = { id: 'e1', name: 'انتقال', noe: 'enteghal', faal: true, tartib: 1 } as RaveshPardakht;

function panel(): PaymentPanelModel {
  return new PaymentPanelModel(
    {
      mablaghKol: () => '1000000',
      headerTakhfifValid: () => true,
      posDevices: () => [{ id: 't1', name: 'ملت' }],
      hasRealCustomer: () => true,
      raveshPardakhtList: () => [TRANSFER],
      tanzimat: () => ({}),
      terminalConnected: () => true,
    },
    { nasieAmountChange: () => {}, focusAmount: () => {} },
  );
}

function panelRow(noe: PaymentNoe, name: string): Field {
  return {
    label: `the panel's ${noe} row`,
    cash: false,
    name,
    before: '1000000',
    open() {
      const model = panel();
      model.selectMethod(noe);
      return {
        type: (text) => model.onAmountInput(noe, text),
        value: () => model.rowOf(noe)!.mablagh,
        refusal: () => model.amountRefusal(model.rowOf(noe)!),
        submit: () => [model.getPayments() ? null : model.error()],
      };
    },
  };
}

function dialog(): PaymentDialogModel {
  const model = new PaymentDialogModel({
    mablaghKol: () => '1000000',
    posDevices: () => [{ id: 't1', name: 'ملت' }],
    hasRealCustomer: () => true,
  });
  model.start();
  return model;
}

function dialogRow(noe: DialogNoe, name: string): Field {
  return {
    label: `the dialog's ${noe} row`,
    cash: false,
    name,
    before: '1000000',
    open() {
      const model = dialog();
      model.setNoe(0, noe);
      return {
        type: (text) => model.setAmount(0, text),
        value: () => model.rows()[0].mablagh,
        refusal: () => model.amountRefusal(model.rows()[0]),
        submit: () => [model.confirm() ? null : model.error()],
      };
    },
  };
}

const FIELDS: Field[] = [
  panelRow('naghd', 'مبلغ نقد'),
  panelRow('pos', 'مبلغ کارت'),
  panelRow('enteghal', 'مبلغ کارتبهکارت/انتقال'),
  panelRow('nasie', 'مبلغ نسیه / طرف حساب'),
  {
    label: "the panel's cash received",
    cash: true,
    name: 'وجه نقد دریافتی از مشتری',
    before: '1500000',
    open() {
      const model = panel();
      model.onCashReceivedInput('1500000');
      return {
        type: (text) => model.onCashReceivedInput(text),
        value: () => model.cashReceived(),
        refusal: () => model.cashRefusal(),
        // Without rows the page pays the whole amount in cash; with rows it asks for them.
        submit: () => {
          const whole = model.tryAutoAssignCash() ? null : model.error();
          model.selectMethod('naghd');
          return [whole, model.getPayments() ? null : model.error()];
        },
      };
    },
  },
  dialogRow('naghd', 'مبلغ نقد'),
  dialogRow('pos', 'مبلغ کارتخوان'),
  dialogRow('nasie', 'مبلغ نسیه'),
  {
    label: "the dialog's cash received",
    cash: true,
    name: 'دریافتی نقد',
    before: '1500000',
    open() {
      const model = dialog();
      model.setCashReceived('1500000');
      return {
        type: (text) => model.setCashReceived(text),
        value: () => model.cashReceived(),
        refusal: () => model.cashRefusal(),
        submit: () => [model.confirm() ? null : model.error()],
      };
    },
  },
];

const PROBLEMS: readonly string[] = ['fraction', 'tooLong', 'notPlain'];

describe('typed payment amounts', () => {
  describe.each(FIELDS)('$label', (field) => {
    it.each(TYPED)('%s (%j)', (_label, text, asRow, asCash) => {
      const expected = field.cash ? asCash : asRow;
      const typed = field.open();
      typed.type(text);
      if (!PROBLEMS.includes(expected)) {
        expect(typed.value()).toBe(expected);
        expect(typed.refusal()).toBeNull();
        return;
      }
      // Refused by the field's name, the figure before kept, and nothing handed over while it stands.
      expect(typed.value()).toBe(field.before);
      const message = figureRefusal(field.name, expected as FigureProblem);
      expect(typed.refusal()).toBe(message);
      const refused = typed.submit();
      expect(refused).toEqual(refused.map(() => message));
      // Typed again as a whole amount, even the same one, the refusal goes.
      typed.type(field.before);
      expect([typed.value(), typed.refusal(), typed.submit()[0]]).toEqual([field.before, null, null]);
    });
  });
});
