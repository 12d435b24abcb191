import { ChangeDetectionStrategy, Component, computed, input, output, signal } from '@angular/core';

import { KeyLabelComponent } from '../../ui/key-label';
import { GENERIC_CUSTOMER_LABEL } from '../../sale-core/cart.service';
import {
  MoneyInputDirective,
  figureCss,
  figureRefusal,
  figureWidth,
  formatMoneyInput,
  formatRial,
  readTypedMoney,
  toFa,
} from '../../text';
import type { Totals } from '../../sale-core/totals';
import { isZeroPrice, panelLineAmount, panelPayBlocked, panelQtyText } from './cart-panel-rules';
import { revealChangedLines } from './line-reveal';
import type { WidgetLine } from './widget-line';

/** The header discount field as the panel labels it. */
export const HEADER_DISCOUNT_FIELD = 'تخفیف کل';

/** The figures of the cart's totals that the panel shows. */
export type PanelTotals = Pick<Totals, 'mablaghKolBedoneTakhfif' | 'maliat' | 'mablaghKol' | 'headerTakhfifValid'>;

/** A compact cart: its lines with their fields, the summary and the action buttons. */
@Component({
  selector: 'app-cart-panel',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [KeyLabelComponent, MoneyInputDirective],
  templateUrl: './cart-panel.html',
  styleUrl: './cart-panel.css',
})
export class CartPanelComponent<L extends WidgetLine = WidgetLine> {
  readonly lines = input<readonly L[]>([]);
  readonly totals = input.required<PanelTotals>();
  readonly customerLabel = input(GENERIC_CUSTOMER_LABEL);
  readonly headerDiscount = input('0');
  /** Why the header discount last typed was not taken (the cart's), or null. */
  readonly headerDiscountRefusal = input<string | null>(null);
  readonly stockWarnings = input<ReadonlySet<string>>(new Set());
  readonly showHold = input(true);
  readonly showHeaderDiscount = input(true);
  readonly showCancel = input(true);
  readonly payLabel = input('پرداخت (Enter)');

  readonly increment = output<L>();
  readonly decrement = output<L>();
  readonly removeLine = output<L>();
  readonly qtyChange = output<{ line: L; teadad: string }>();
  readonly priceChange = output<{ line: L; mablaghVahed: string }>();
  readonly discountChange = output<{ line: L; takhfif: string }>();
  readonly noteChange = output<{ line: L; tozihat: string }>();
  readonly headerDiscountChange = output<string>();
  /** A typed header discount that is no whole amount, as its refusal naming the field. */
  readonly headerDiscountRefused = output<string>();
  readonly pickCustomer = output<void>();
  readonly hold = output<void>();
  readonly clear = output<void>();
  readonly pay = output<void>();

  /** Lines whose note field is open; the panel's own, forgotten with it. */
  private readonly openNotes = signal<ReadonlySet<string>>(new Set());

  constructor() {
    // A line added or raised (a scan, a tile) is scrolled into sight in the panel's list.
    revealChangedLines(this.lines);
  }

  protected readonly empty = computed(() => this.lines().length === 0);
  protected readonly missingPrice = computed(() => this.lines().some((line) => isZeroPrice(line.mablaghVahed)));
  protected readonly payBlocked = computed(
    () => panelPayBlocked(this.lines(), this.totals()) || this.headerDiscountRefusal() !== null,
  );

  protected readonly zeroPrice = isZeroPrice;
  protected readonly formatRial = formatRial;
  protected readonly formatMoneyInput = formatMoneyInput;

  /** The room a field's figure needs, for its width: a figure of any length shows whole. */
  protected need(text: string): string {
    return figureCss(figureWidth(text));
  }

  protected amountText(line: L): string {
    return formatRial(panelLineAmount(line));
  }

  protected qtyText(line: L): string {
    return toFa(line.teadad);
  }

  protected priceText(line: L): string {
    return isZeroPrice(line.mablaghVahed) ? '' : formatRial(line.mablaghVahed);
  }

  protected noteOpen(line: L): boolean {
    return this.openNotes().has(line.clientUuid);
  }

  protected toggleNote(line: L): void {
    this.openNotes.update((open) => {
      const next = new Set(open);
      if (!next.delete(line.clientUuid)) next.add(line.clientUuid);
      return next;
    });
  }

  protected onQtyChange(event: Event, line: L): void {
    const teadad = panelQtyText(this.changed(event, this.qtyText(line)));
    this.qtyChange.emit({ line, teadad });
  }

  /** A price or discount goes out as typed: the page reads it and refuses one that is no whole amount, naming the item. */
  protected onPriceChange(event: Event, line: L): void {
    const mablaghVahed = this.changed(event, this.priceText(line));
    this.priceChange.emit({ line, mablaghVahed });
  }

  protected onDiscountChange(event: Event, line: L): void {
    const takhfif = this.changed(event, formatMoneyInput(line.takhfif));
    this.discountChange.emit({ line, takhfif });
  }

  protected onNoteChange(event: Event, line: L): void {
    this.noteChange.emit({ line, tozihat: (event.target as HTMLInputElement).value });
  }

  /** The header discount as typed; one that is no whole amount goes out as its refusal, by the field's name. */
  protected onHeaderDiscountChange(event: Event): void {
    const reading = readTypedMoney(this.changed(event, formatMoneyInput(this.headerDiscount())));
    if (reading.ok) this.headerDiscountChange.emit(reading.value);
    else this.headerDiscountRefused.emit(figureRefusal(HEADER_DISCOUNT_FIELD, reading.problem));
  }

  /**
   * The typed text of a changed field. The field goes back to the text it showed, so a value the
   * page refuses does not stay on screen; one it takes arrives through the binding.
   */
  private changed(event: Event, shown: string): string {
    const field = event.target as HTMLInputElement;
    const typed = field.value;
    field.value = shown;
    return typed;
  }
}
