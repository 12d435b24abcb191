import { computed, signal } from '@angular/core';

import { figureRefusal, type FigureProblem } from '../../text';
import type { PosDevice, ServerId } from '../../store';
import { amountValue, atLeastZero, readCashReceived, readPaymentAmount, sumAmounts } from '../fields';

export type DialogNoe = 'naghd' | 'pos' | 'nasie';

export interface DialogRow {
  readonly noe: DialogNoe;
  /** Canonical digit text. */
  readonly mablagh: string;
  readonly posDeviceId: ServerId | null;
  readonly codeRahgiri: string;
  /** Why the amount last typed into the row was not taken; the row keeps `mablagh` meanwhile. */
  readonly refused?: FigureProblem;
}

/** A payment as the dialog hands it over: the sale page fills in the rest. */
export interface DialogPayment {
  noe: DialogNoe;
  mablagh: string;
  posDeviceId: ServerId | null;
  codeRahgiri: string | null;
}

export interface DialogInputs {
  mablaghKol(): string;
  posDevices(): readonly PosDevice[];
  hasRealCustomer(): boolean;
}

export const DIALOG_NASIE_NEEDS_CUSTOMER =
  'برای نسیه باید یک مشتری (غیر از مشتری عمومی) انتخاب کنید.';
export const DIALOG_POS_DEVICE_MISSING = 'کارتخوان را برای پرداخت پوز انتخاب کنید.';
export const DIALOG_AMOUNT_SHORT = 'مبلغ واردشده کمتر از مبلغ قابل پرداخت است.';
export const DIALOG_AMOUNT_OVER = 'مبلغ واردشده بیشتر از مبلغ قابل پرداخت است.';

/** The methods as the row's select names them. */
const METHOD_NAMES: Readonly<Record<DialogNoe, string>> = { naghd: 'نقد', pos: 'کارتخوان', nasie: 'نسیه' };

/** The cash-received field as the dialog labels it. */
export const DIALOG_CASH_FIELD = 'دریافتی نقد';

function freshRow(): DialogRow {
  return { noe: 'naghd', mablagh: '0', posDeviceId: null, codeRahgiri: '' };
}

/** The rows of one payment in the tile layout's dialog and the checks before they are handed over. */
export class PaymentDialogModel {
  readonly rows = signal<readonly DialogRow[]>([freshRow()]);
  readonly error = signal<string | null>(null);
  /** Digit text; empty when not given. */
  readonly cashReceived = signal('');
  /** Why the cash received last typed was not taken; `cashReceived` keeps the figure before. */
  readonly cashRefusal = signal<string | null>(null);

  readonly totalEntered = computed(() => sumAmounts(this.rows().map((row) => row.mablagh)));
  readonly remaining = computed(() => amountValue(this.inputs.mablaghKol()) - this.totalEntered());
  readonly naghdTotal = computed(() =>
    sumAmounts(
      this.rows()
        .filter((row) => row.noe === 'naghd')
        .map((row) => row.mablagh),
    ),
  );
  readonly change = computed(() => amountValue(this.cashReceived()) - this.naghdTotal());
  readonly hasNaghd = computed(() => this.rows().some((row) => row.noe === 'naghd'));
  readonly hasNasie = computed(() => this.rows().some((row) => row.noe === 'nasie'));

  constructor(private readonly inputs: DialogInputs) {}

  /** The first row starts as the whole payable amount. */
  start(): void {
    const rows = this.rows();
    if (rows.length === 1 && rows[0].mablagh === '0') {
      this.patch(0, { mablagh: atLeastZero(amountValue(this.inputs.mablaghKol())).toString() });
    }
  }

  addRow(): void {
    this.rows.update((rows) => [...rows, freshRow()]);
  }

  removeRow(index: number): void {
    const rows = this.rows().filter((_, at) => at !== index);
    this.rows.set(rows.length > 0 ? rows : [freshRow()]);
    this.dropHiddenCashRefusal();
  }

  setNoe(index: number, noe: DialogNoe): void {
    this.error.set(null);
    const row = this.rows()[index];
    if (!row) return;
    const devices = this.inputs.posDevices();
    const onlyTerminal =
      noe === 'pos' && !row.posDeviceId && devices.length === 1 ? devices[0].id : row.posDeviceId;
    this.patch(index, { noe, posDeviceId: onlyTerminal });
    this.dropHiddenCashRefusal();
  }

  /**
   * The row's amount as typed; false when it was refused (a pasted "12.5", a sign, an exponent,
   * more than 15 digits): the row keeps its amount and names the refusal until a whole amount is
   * typed into it.
   */
  setAmount(index: number, text: string): boolean {
    const reading = readPaymentAmount(text);
    this.patch(index, reading.ok ? { mablagh: reading.value, refused: undefined } : { refused: reading.problem });
    return reading.ok;
  }

  /** The refusal of the amount last typed into the row, naming its field by the row's method, or null. */
  amountRefusal(row: DialogRow): string | null {
    return row.refused ? figureRefusal('مبلغ ' + METHOD_NAMES[row.noe], row.refused) : null;
  }

  setPosDevice(index: number, id: ServerId | null): void {
    this.patch(index, { posDeviceId: id || null });
  }

  setCodeRahgiri(index: number, text: string): void {
    this.patch(index, { codeRahgiri: text });
  }

  /** The cash received as typed; false when it was refused, as a row's amount is (`setAmount`). */
  setCashReceived(text: string): boolean {
    const reading = readCashReceived(text);
    this.cashRefusal.set(reading.ok ? null : figureRefusal(DIALOG_CASH_FIELD, reading.problem));
    if (reading.ok) this.cashReceived.set(reading.value);
    return reading.ok;
  }

  /** The payments to hand over, or null with the reason in `error`. */
  confirm(): DialogPayment[] | null {
    this.error.set(null);
    // A field showing a figure it did not take would hand over the figure before it.
    const refused = this.rows().find((row) => row.refused);
    if (refused) return this.refuse(this.amountRefusal(refused)!);
    const cashRefused = this.cashRefusal();
    if (cashRefused !== null) return this.refuse(cashRefused);
    if (this.hasNasie() && !this.inputs.hasRealCustomer())
      return this.refuse(DIALOG_NASIE_NEEDS_CUSTOMER);
    const kept = this.rows().filter((row) => amountValue(row.mablagh) > 0n);
    if (kept.some((row) => row.noe === 'pos' && !row.posDeviceId))
      return this.refuse(DIALOG_POS_DEVICE_MISSING);
    const remaining = this.remaining();
    if (remaining > 0n) return this.refuse(DIALOG_AMOUNT_SHORT);
    if (remaining < 0n) return this.refuse(DIALOG_AMOUNT_OVER);
    return kept.map((row) => {
      const code = row.codeRahgiri.trim();
      return {
        noe: row.noe,
        mablagh: row.mablagh,
        posDeviceId: row.noe === 'pos' ? row.posDeviceId : null,
        codeRahgiri: row.noe === 'pos' && code !== '' ? code : null,
      };
    });
  }

  /**
   * The cash field goes with the last cash row, and comes back showing the figure it holds: a
   * refusal of the text typed into it before goes with it.
   */
  private dropHiddenCashRefusal(): void {
    if (!this.hasNaghd()) this.cashRefusal.set(null);
  }

  private refuse(message: string): null {
    this.error.set(message);
    return null;
  }

  private patch(index: number, patch: Partial<DialogRow>): void {
    this.rows.update((rows) => rows.map((row, at) => (at === index ? { ...row, ...patch } : row)));
  }
}
