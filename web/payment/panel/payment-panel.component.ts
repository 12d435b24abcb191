import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  Injector,
  inject,
  input,
  output,
} from '@angular/core';

import { figureRefusal, formatRial, readTypedMoney } from '../../text';
import type { Totals } from '../../sale-core';
import type { Money, PaymentNoe, PosDevice, RaveshPardakht, SalePayment } from '../../store';
import { MoneyFieldComponent, type MoneyTake } from '../../ui/money-field';
import {
  absoluteDigits,
  amountValue,
  PosDeviceSelectComponent,
  signOf,
  sumAmounts,
} from '../fields';
import { PAYMENT_SHORTCUT_KEYS } from './cash-received-key';
import { paymentMethod } from './payment-methods';
import { PaymentPanelModel } from './payment-panel.model';

/** The header discount field as the panel labels it. */
export const HEADER_DISCOUNT_FIELD = 'تخفیف کل فاکتور';

/** The settlement column of the table layout: totals, method chips, payment rows and cash received. */
@Component({
  selector: 'app-payment-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MoneyFieldComponent, PosDeviceSelectComponent],
  templateUrl: './payment-panel.component.html',
  styleUrl: './payment-panel.component.css',
})
export class PaymentPanelComponent {
  readonly totals = input.required<Totals>();
  readonly headerDiscount = input<Money>('0');
  /** Why the header discount last typed was not taken (the cart's), or null. */
  readonly headerDiscountRefusal = input<string | null>(null);
  /** The device charges tax: the tax line stands between the discounts and the payable, so the figures add up. */
  readonly baMaliat = input(false);
  readonly posDevices = input<readonly PosDevice[]>([]);
  readonly hasRealCustomer = input(false);
  readonly tanzimat = input<Readonly<Record<string, boolean>>>({});
  readonly raveshPardakhtList = input<readonly RaveshPardakht[]>([]);
  readonly naghdSari = input<readonly Money[]>([]);
  readonly creditWarning = input<string | null>(null);
  /** A terminal of the device is connected to the program (see `PanelInputs.terminalConnected`). */
  readonly terminalConnected = input(false);

  readonly headerDiscountChange = output<string>();
  /** A typed header discount that is no whole amount, as its refusal naming the field. */
  readonly headerDiscountRefused = output<string>();
  readonly submitRequested = output<void>();
  readonly nasieAmountChange = output<string>();

  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef);
  private readonly injector = inject(Injector);
  protected readonly shortcuts = inject(PAYMENT_SHORTCUT_KEYS);

  protected readonly model = new PaymentPanelModel(
    {
      mablaghKol: () => this.totals().mablaghKol,
      headerTakhfifValid: () => this.totals().headerTakhfifValid,
      posDevices: this.posDevices,
      hasRealCustomer: this.hasRealCustomer,
      raveshPardakhtList: this.raveshPardakhtList,
      tanzimat: this.tanzimat,
      terminalConnected: this.terminalConnected,
    },
    {
      nasieAmountChange: (amount) => this.nasieAmountChange.emit(amount),
      focusAmount: (noe) => this.focusLater(`[data-payment-amount="${noe}"]`, '.pay-row'),
    },
  );

  protected readonly formatRial = formatRial;
  protected readonly sign = signOf;
  protected readonly absolute = absoluteDigits;
  protected readonly methodName = (noe: PaymentNoe) => paymentMethod(noe).name;

  // Operations the sale page calls.
  readonly rows = this.model.rows;
  canSubmit = () => this.model.canSubmit();
  getPayments = (): SalePayment[] | null => this.model.getPayments();
  tryAutoAssignCash = (): SalePayment[] | null => this.model.tryAutoAssignCash();
  getChangeDue = () => this.model.getChangeDue();
  /** Empties the panel for the next sale, with its methods scrolled back to the top. */
  reset = () => {
    this.model.reset();
    const methods = this.host.nativeElement.querySelector('.pay-scroll');
    if (methods) methods.scrollTop = 0;
  };
  toggleMethod = (noe: PaymentNoe) => this.model.toggleMethod(noe);

  focusDiscount(): void {
    this.focusNow('#pay-takhfif-kol');
  }

  focusCashReceived(): void {
    this.focusNow('#pay-vajh-daryafti');
  }

  protected rowDiscountSum(): string {
    const lines = this.totals().lineTotals;
    return (
      sumAmounts(lines.map((line) => line.gross)) - sumAmounts(lines.map((line) => line.net))
    ).toString();
  }

  protected roundingAmount(): bigint {
    return amountValue(this.totals().roundingAmount || '0');
  }

  /** The takes of the rows' amount fields, one for each method so that a row's field keeps its own. */
  private readonly rowTakes = new Map<PaymentNoe, MoneyTake>();

  /** A row's amount as typed: a figure refused leaves the row its amount and names the refusal. */
  protected rowAmount(noe: PaymentNoe): MoneyTake {
    let take = this.rowTakes.get(noe);
    if (!take) {
      take = (typed) =>
        this.model.onAmountInput(noe, typed) ? (this.model.rowOf(noe)?.mablagh ?? '0') : null;
      this.rowTakes.set(noe, take);
    }
    return take;
  }

  protected readonly takeCashReceived: MoneyTake = (typed) =>
    this.model.onCashReceivedInput(typed) ? this.model.cashReceived() : null;

  /**
   * The header discount as typed: one that is no whole amount (a pasted "12.5", an exponent, more
   * than 15 digits) is refused by its name and stays as typed, and the cart keeps the one before.
   */
  protected readonly takeHeaderDiscount: MoneyTake = (typed) => {
    const reading = readTypedMoney(typed);
    if (!reading.ok) {
      this.headerDiscountRefused.emit(figureRefusal(HEADER_DISCOUNT_FIELD, reading.problem));
      return null;
    }
    this.headerDiscountChange.emit(reading.value);
    return reading.value;
  };

  protected onCashReceivedEnter(event: Event): void {
    event.preventDefault();
    this.submitRequested.emit();
  }

  protected selected(event: Event): string | null {
    return (event.target as HTMLSelectElement).value || null;
  }

  protected text(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }

  /** Focuses the field and, when `whole` names a box around it, brings all of that box into view. */
  private focusNow(selector: string, whole?: string): void {
    const field = this.host.nativeElement.querySelector<HTMLElement>(selector);
    field?.focus();
    if (whole) field?.closest(whole)?.scrollIntoView?.({ block: 'nearest' });
  }

  /** A new row's field exists only after the next render. */
  private focusLater(selector: string, whole?: string): void {
    if (this.host.nativeElement.querySelector(selector)) this.focusNow(selector, whole);
    else afterNextRender(() => this.focusNow(selector, whole), { injector: this.injector });
  }
}
