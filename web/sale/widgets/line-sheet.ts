import { ChangeDetectionStrategy, Component, computed, input, linkedSignal, output } from '@angular/core';

import { ModalFocusDirective } from '../../ui/modal-focus';
import { MoneyInputDirective, SelectOnFocusDirective, formatMoneyInput, formatRial, toFa } from '../../text';
import { isZeroPrice } from './cart-panel-rules';
import {
  checkSheetSave,
  openSheetFields,
  sheetMoneyInput,
  sheetQtyInput,
  sheetTotal,
  stepSheetQty,
  type SheetFields,
} from './line-sheet-rules';
import { quantityAsNumber } from './quantity-text';
import type { LineDraft } from './widget-line';

/**
 * A bottom sheet that adds a line or edits one (phone). Escape, and so the device's Back, cancels it.
 */
@Component({
  selector: 'app-line-sheet',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective, MoneyInputDirective, SelectOnFocusDirective],
  templateUrl: './line-sheet.html',
  styleUrls: ['./stepper.css', './line-sheet.css'],
})
export class LineSheetComponent<D extends LineDraft = LineDraft> {
  readonly draft = input.required<D>();
  readonly showDiscount = input(true);

  /** The draft with its quantity, unit price, discount and note replaced. */
  readonly save = output<D>();
  readonly remove = output<void>();
  readonly cancel = output<void>();

  protected readonly fields = linkedSignal<SheetFields>(() => openSheetFields(this.draft()));
  protected readonly error = linkedSignal({ source: this.draft, computation: () => '' });
  protected readonly totalText = computed(() => formatRial(sheetTotal(this.fields())));
  protected readonly stockText = computed(() => {
    const { mojodi, vahedName } = this.draft();
    if (mojodi === null || mojodi === undefined || mojodi === '') return null;
    return 'موجودی ' + toFa(quantityAsNumber(mojodi) ?? String(mojodi)) + ' ' + vahedName;
  });

  protected readonly toFa = toFa;
  protected readonly zeroPrice = isZeroPrice;

  protected moneyText(digits: string): string {
    return isZeroPrice(digits) ? '' : formatMoneyInput(digits);
  }

  protected onQtyInput(event: Event): void {
    const qty = sheetQtyInput((event.target as HTMLInputElement).value);
    this.fields.update((f) => ({ ...f, qty }));
  }

  protected onPriceInput(event: Event): void {
    const price = sheetMoneyInput((event.target as HTMLInputElement).value);
    this.fields.update((f) => ({ ...f, price }));
  }

  protected onDiscountInput(event: Event): void {
    const discount = sheetMoneyInput((event.target as HTMLInputElement).value);
    this.fields.update((f) => ({ ...f, discount }));
  }

  protected onNoteInput(event: Event): void {
    const note = (event.target as HTMLInputElement).value;
    this.fields.update((f) => ({ ...f, note }));
  }

  protected step(step: 1 | -1): void {
    this.error.set('');
    const qty = stepSheetQty(this.fields().qty, step, this.draft().vazni);
    if (qty !== null) this.fields.update((f) => ({ ...f, qty }));
  }

  protected onSave(): void {
    const result = checkSheetSave(this.fields(), this.draft().vazni);
    if (!result.ok) {
      this.error.set(result.error);
      return;
    }
    this.save.emit({ ...this.draft(), ...result.values });
  }

  protected onRemove(): void {
    this.remove.emit();
  }

  protected readonly cancelSheet = () => this.onCancel();

  protected onCancel(): void {
    this.cancel.emit();
  }

  protected onBackdrop(event: MouseEvent): void {
    if (event.target === event.currentTarget) this.onCancel();
  }
}
