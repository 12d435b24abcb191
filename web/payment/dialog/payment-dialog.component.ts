import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  inject,
  input,
  OnInit,
  output,
} from '@angular/core';

import { ModalFocusDirective, enterBelongsToControl } from '../../ui/modal-focus';
import { MoneyFieldComponent, type MoneyTake } from '../../ui/money-field';
import { formatRial } from '../../text';
import type { Money, PosDevice } from '../../store';
import { absoluteDigits, PosDeviceSelectComponent, signOf } from '../fields';
import { PaymentDialogModel, type DialogNoe, type DialogPayment } from './payment-dialog.model';

/** The tile layout's payment dialog for one submission. */
@Component({
  selector: 'app-payment-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective, MoneyFieldComponent, PosDeviceSelectComponent],
  host: { '(document:keydown)': 'onKeydown($event)' },
  templateUrl: './payment-dialog.component.html',
  styleUrl: './payment-dialog.component.css',
})
export class PaymentDialogComponent implements OnInit {
  readonly mablaghKol = input<Money>('0');
  readonly posDevices = input<readonly PosDevice[]>([]);
  readonly hasRealCustomer = input(false);

  readonly close = output<void>();
  readonly confirmed = output<DialogPayment[]>();

  protected readonly model = new PaymentDialogModel({
    mablaghKol: this.mablaghKol,
    posDevices: this.posDevices,
    hasRealCustomer: this.hasRealCustomer,
  });

  protected readonly formatRial = formatRial;
  protected readonly sign = signOf;
  protected readonly absolute = absoluteDigits;

  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef);

  constructor() {
    afterNextRender(() =>
      this.host.nativeElement.querySelector<HTMLInputElement>('[data-payment-amount]')?.focus(),
    );
  }

  ngOnInit(): void {
    this.model.start();
  }

  addRow(): void {
    this.model.addRow();
  }

  removeRow(index: number): void {
    this.model.removeRow(index);
  }

  onRowNoeChange(index: number, event: Event): void {
    this.model.setNoe(index, (event.target as HTMLSelectElement).value as DialogNoe);
  }

  /** The takes of the rows' amount fields, one for each row so that a row's field keeps its own. */
  private readonly rowTakes: MoneyTake[] = [];

  /** A row's amount as typed: a figure refused leaves the row its amount and names the refusal. */
  protected rowAmount(index: number): MoneyTake {
    return (this.rowTakes[index] ??= (typed) =>
      this.model.setAmount(index, typed) ? (this.model.rows()[index]?.mablagh ?? '0') : null);
  }

  protected readonly takeCashReceived: MoneyTake = (typed) =>
    this.model.setCashReceived(typed) ? this.model.cashReceived() : null;

  protected readonly onCancel = () => this.close.emit();

  onKeydown(event: KeyboardEvent): void {
    if (event.key !== 'Enter') return;
    // A button's Enter is that button's click (cancel, remove, add), never a confirmation.
    if (enterBelongsToControl(event, this.host.nativeElement)) return;
    event.preventDefault();
    if (!event.repeat) this.confirm();
  }

  confirm(): void {
    const payments = this.model.confirm();
    if (payments) this.confirmed.emit(payments);
  }

  protected onCodeRahgiriChange(index: number, event: Event): void {
    this.model.setCodeRahgiri(index, (event.target as HTMLInputElement).value);
  }
}
