import { computed, signal } from '@angular/core';

import { figureRefusal, formatRial, type FigureProblem } from '../../text';
import type { PaymentNoe, PosDevice, RaveshPardakht, SalePayment, ServerId } from '../../store';
import { amountValue, atLeastZero, readCashReceived, readPaymentAmount, sumAmounts } from '../fields';
import { PAYMENT_METHODS, paymentMethod, type PaymentMethod } from './payment-methods';

export interface PanelRow {
  readonly noe: PaymentNoe;
  /** Canonical digit text. */
  readonly mablagh: string;
  readonly posDeviceId: ServerId | null;
  readonly codeRahgiri: string | null;
  readonly raveshPardakhtId: ServerId | null;
  /** Why the amount last typed into the row was not taken; the row keeps `mablagh` meanwhile. */
  readonly refused?: FigureProblem;
}

/** What the panel reads of its page; the getters may read signals. */
export interface PanelInputs {
  mablaghKol(): string;
  headerTakhfifValid(): boolean;
  posDevices(): readonly PosDevice[];
  hasRealCustomer(): boolean;
  raveshPardakhtList(): readonly RaveshPardakht[];
  /** Display settings; an absent key counts as shown. */
  tanzimat(): Readonly<Record<string, boolean>>;
  /** A terminal of the device is connected to the program: a card row is charged on the terminal it names. */
  terminalConnected(): boolean;
}

export interface PanelEffects {
  /** The credit row's amount, "0" once that row is gone. */
  nasieAmountChange(amount: string): void;
  focusAmount(noe: PaymentNoe): void;
}

export const HEADER_DISCOUNT_INVALID = 'تخفیف کل از جمع قابلتخفیف ردیفها بیشتر است.';
export const CASH_BELOW_SHARE = 'وجه نقد دریافتی کمتر از سهم نقد است.';
export const POS_DEVICE_MISSING = 'کارتخوان را برای پرداخت پوز انتخاب کنید.';
export const POS_TERMINAL_OR_CODE =
  'کارتخوان ردیف کارت را انتخاب کنید تا مبلغ به آن فرستاده شود، یا کد رهگیری پرداختی را که روی کارتخوان زده شده بنویسید.';
export const TRANSFER_METHOD_MISSING = 'روش کارتبهکارت/انتقال را انتخاب کنید.';
export const NASIE_NEEDS_CUSTOMER = 'برای نسیه باید یک مشتری (غیر از مشتری عمومی) انتخاب کنید.';

/** The cash-received field as the panel labels it. */
export const CASH_RECEIVED_FIELD = 'وجه نقد دریافتی از مشتری';

/** A row's amount field, named by its method as the row is headed. */
function amountField(noe: PaymentNoe): string {
  return 'مبلغ ' + paymentMethod(noe).name;
}

/** A card row to record that names neither a terminal nor the tracking code of a charge made by hand. */
export function needsTerminalOrCode(row: PanelRow): boolean {
  return amountValue(row.mablagh) > 0n && !row.posDeviceId && !(row.codeRahgiri ?? '').trim();
}

/** The payment rows of one cart and every rule about them; the panel component only renders it. */
export class PaymentPanelModel {
  readonly rows = signal<readonly PanelRow[]>([]);
  readonly error = signal<string | null>(null);
  /** Digit text; empty when not given. */
  readonly cashReceived = signal('');
  /** Why the cash received last typed was not taken; `cashReceived` keeps the figure before. */
  readonly cashRefusal = signal<string | null>(null);
  readonly lastMethod = signal<PaymentNoe | null>(null);

  readonly totalEntered = computed(() => sumAmounts(this.rows().map((row) => row.mablagh)));
  readonly mande = computed(() => amountValue(this.inputs.mablaghKol()) - this.totalEntered());
  readonly naghdTotal = computed(() => {
    const rows = this.rows();
    if (rows.length === 0) return amountValue(this.inputs.mablaghKol());
    return sumAmounts(rows.filter((row) => row.noe === 'naghd').map((row) => row.mablagh));
  });
  /** Change owed (positive) or cash short (negative); null while no cash figure is given. */
  readonly baghiePool = computed(() => {
    const cash = this.cashReceived();
    return cash === '' ? null : amountValue(cash) - this.naghdTotal();
  });

  constructor(
    private readonly inputs: PanelInputs,
    private readonly effects: PanelEffects,
  ) {}

  methodsFor(noe: PaymentNoe): RaveshPardakht[] {
    return this.inputs
      .raveshPardakhtList()
      .filter((method) => method.faal && method.noe === noe)
      .sort((a, b) => a.tartib - b.tartib);
  }

  defaultRaveshPardakhtId(noe: PaymentNoe): ServerId | null {
    const methods = this.methodsFor(noe);
    return methods.length === 1 ? methods[0].id : null;
  }

  show(key: string): boolean {
    return this.inputs.tanzimat()[key] !== false;
  }

  visibleMethods(): PaymentMethod[] {
    return PAYMENT_METHODS.filter(
      (method) =>
        method.id !== 'nasie' &&
        this.show(method.setting) &&
        (method.id !== 'enteghal' || this.methodsFor('enteghal').length > 0),
    );
  }

  isActive(noe: PaymentNoe): boolean {
    return this.rows().some((row) => row.noe === noe);
  }

  rowOf(noe: PaymentNoe): PanelRow | undefined {
    return this.rows().find((row) => row.noe === noe);
  }

  toggleMethod(noe: PaymentNoe): void {
    // A transfer row names one of the server's transfer methods; without any it could never be paid.
    if (noe === 'enteghal' && this.methodsFor('enteghal').length === 0) return;
    this.error.set(null);
    if (!this.isActive(noe)) this.change(() => this.appendRow(noe));
    this.lastMethod.set(noe);
    this.effects.focusAmount(noe);
  }

  /** One row of that method for the whole payable amount. */
  selectMethod(noe: PaymentNoe): void {
    this.change(() => this.rows.set([]));
    this.lastMethod.set(null);
    this.toggleMethod(noe);
  }

  mixed(): void {
    if (!this.isActive('naghd')) this.toggleMethod('naghd');
    if (!this.isActive('pos')) this.toggleMethod('pos');
  }

  removeMethod(noe: PaymentNoe): void {
    this.change(() => this.rows.update((rows) => rows.filter((row) => row.noe !== noe)));
    if (this.lastMethod() === noe) this.lastMethod.set(null);
  }

  /** Settles the balance on the method last worked on: a shortfall is added, an excess taken off. */
  payFull(): void {
    this.error.set(null);
    const mande = this.mande();
    if (mande === 0n) return;
    const rows = this.rows();
    const target = this.lastMethod() ?? rows.at(-1)?.noe ?? 'naghd';
    this.change(() => {
      if (!this.isActive(target)) this.appendRow(target);
      else
        this.patchRow(target, (row) => ({
          mablagh: atLeastZero(amountValue(row.mablagh) + mande).toString(),
        }));
    });
    this.lastMethod.set(target);
  }

  /**
   * The row's amount as typed; false when it was refused (a pasted "12.5", a sign, an exponent,
   * more than 15 digits): the row keeps its amount and names the refusal until a whole amount is
   * typed or the panel sets the row's amount itself.
   */
  onAmountInput(noe: PaymentNoe, text: string): boolean {
    const reading = readPaymentAmount(text);
    if (!reading.ok) {
      this.patchRow(noe, () => ({ refused: reading.problem }));
      return false;
    }
    this.change(() => this.patchRow(noe, () => ({ mablagh: reading.value, refused: undefined })));
    this.lastMethod.set(noe);
    return true;
  }

  /** The refusal of the amount last typed into the row, naming its field, or null. */
  amountRefusal(row: PanelRow): string | null {
    return row.refused ? figureRefusal(amountField(row.noe), row.refused) : null;
  }

  onPosDeviceChange(noe: PaymentNoe, id: ServerId | null): void {
    this.patchRow(noe, () => ({ posDeviceId: id || null }));
  }

  onRaveshPardakhtChange(noe: PaymentNoe, id: ServerId | null): void {
    this.patchRow(noe, () => ({ raveshPardakhtId: id || null }));
  }

  onCodeRahgiriChange(noe: PaymentNoe, text: string): void {
    const code = text.trim();
    this.patchRow(noe, () => ({ codeRahgiri: code === '' ? null : code }));
  }

  /** Each press adds one note to the cash received, which the field then shows in place of a refused text. */
  onQuickCash(amount: string): void {
    this.cashReceived.update((cash) => (amountValue(cash) + amountValue(amount)).toString());
    this.cashRefusal.set(null);
  }

  /** The cash received as typed; false when it was refused, as a row's amount is (`onAmountInput`). */
  onCashReceivedInput(text: string): boolean {
    const reading = readCashReceived(text);
    this.cashRefusal.set(reading.ok ? null : figureRefusal(CASH_RECEIVED_FIELD, reading.problem));
    if (reading.ok) this.cashReceived.set(reading.value);
    return reading.ok;
  }

  canSubmit(): boolean {
    return this.missingMessage() === null;
  }

  /** The first reason the rows cannot be recorded, or null. */
  missingMessage(): string | null {
    // A field showing a figure it did not take would record the figure before it.
    const refused = this.refusal();
    if (refused !== null) return refused;
    if (!this.inputs.headerTakhfifValid()) return HEADER_DISCOUNT_INVALID;
    const pool = this.baghiePool();
    if (pool !== null && pool < 0n) return CASH_BELOW_SHARE;
    const mande = this.mande();
    if (mande > 0n)
      return 'هنوز ' + formatRial(mande.toString()) + ' ریال از مبلغ قابل پرداخت دریافت نشده است.';
    if (mande < 0n)
      return 'جمع دریافتی ' + formatRial((-mande).toString()) + ' ریال بیشتر از قابل پرداخت است.';
    const rows = this.rows();
    if (rows.some((row) => row.noe === 'pos' && !row.posDeviceId && !row.raveshPardakhtId))
      return POS_DEVICE_MISSING;
    // Where a terminal is connected, a card row that names none would be recorded as paid by card
    // with nothing charged: it names the terminal, or the tracking code of a charge made by hand.
    if (this.inputs.terminalConnected() && rows.some((row) => row.noe === 'pos' && needsTerminalOrCode(row)))
      return POS_TERMINAL_OR_CODE;
    if (rows.some((row) => row.noe === 'enteghal' && !row.raveshPardakhtId))
      return TRANSFER_METHOD_MISSING;
    if (rows.some((row) => row.noe === 'nasie') && !this.inputs.hasRealCustomer())
      return NASIE_NEEDS_CUSTOMER;
    return null;
  }

  /** The rows to record, or null with the reason in `error`. */
  getPayments(): SalePayment[] | null {
    const missing = this.missingMessage();
    this.error.set(missing);
    if (missing !== null) return null;
    return this.rows()
      .filter((row) => amountValue(row.mablagh) > 0n)
      .map((row) => ({
        noe: row.noe,
        mablagh: row.mablagh,
        posDeviceId: row.noe === 'pos' ? row.posDeviceId : null,
        codeRahgiri: row.noe === 'pos' || row.noe === 'enteghal' ? row.codeRahgiri : null,
        raveshPardakhtId: row.raveshPardakhtId,
      }));
  }

  /** The whole payable amount as one cash payment, for a panel the cashier left without rows. */
  tryAutoAssignCash(): SalePayment[] | null {
    const refused = this.cashRefusal();
    if (refused !== null) {
      this.error.set(refused);
      return null;
    }
    if (!this.inputs.headerTakhfifValid()) {
      this.error.set(HEADER_DISCOUNT_INVALID);
      return null;
    }
    const payable = amountValue(this.inputs.mablaghKol());
    const cash = this.cashReceived();
    if (cash !== '' && amountValue(cash) < payable) {
      this.error.set(
        'وجه نقد دریافتی (' +
          formatRial(cash) +
          ') کمتر از مبلغ قابل پرداخت (' +
          formatRial(payable.toString()) +
          ') است.',
      );
      return null;
    }
    this.error.set(null);
    if (payable <= 0n) {
      this.change(() => this.rows.set([]));
      return [];
    }
    const row: PanelRow = {
      noe: 'naghd',
      mablagh: payable.toString(),
      posDeviceId: null,
      codeRahgiri: null,
      raveshPardakhtId: this.defaultRaveshPardakhtId('naghd'),
    };
    this.change(() => this.rows.set([row]));
    this.lastMethod.set('naghd');
    return [{ ...row }];
  }

  /** Change owed to the customer as digit text, or null. */
  getChangeDue(): string | null {
    const pool = this.baghiePool();
    return pool !== null && pool > 0n ? pool.toString() : null;
  }

  reset(): void {
    this.change(() => this.rows.set([]));
    this.error.set(null);
    this.cashReceived.set('');
    this.cashRefusal.set(null);
    this.lastMethod.set(null);
  }

  private appendRow(noe: PaymentNoe): void {
    const devices = this.inputs.posDevices();
    const row: PanelRow = {
      noe,
      mablagh: atLeastZero(this.mande()).toString(),
      posDeviceId: noe === 'pos' && devices.length === 1 ? devices[0].id : null,
      codeRahgiri: null,
      raveshPardakhtId: this.defaultRaveshPardakhtId(noe),
    };
    this.rows.update((rows) => [...rows, row]);
  }

  /** The first refused figure still standing, rows in order and then the cash received, or null. */
  private refusal(): string | null {
    for (const row of this.rows()) if (row.refused) return this.amountRefusal(row);
    return this.cashRefusal();
  }

  /**
   * Changes the method's row. An amount the panel sets itself (pay in full) is what the field shows
   * from then on, so a refusal of the text typed before it goes.
   */
  private patchRow(noe: PaymentNoe, patch: (row: PanelRow) => Partial<PanelRow>): void {
    this.rows.update((rows) =>
      rows.map((row) => {
        if (row.noe !== noe) return row;
        const changes = patch(row);
        const shown = changes.mablagh !== undefined && changes.mablagh !== row.mablagh;
        return { ...row, ...changes, ...(shown ? { refused: undefined } : {}) };
      }),
    );
  }

  /**
   * Runs a change of the rows and tells the page about the credit row afterwards, whichever way it
   * changed; a credit warning computed from an amount the panel no longer holds would mislead.
   */
  private change(mutate: () => void): void {
    const before = this.rowOf('nasie');
    mutate();
    const after = this.rowOf('nasie');
    if (before === after) return;
    if (before?.mablagh === after?.mablagh && !before === !after) return;
    this.effects.nasieAmountChange(after?.mablagh ?? '0');
  }
}
