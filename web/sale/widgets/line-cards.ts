import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import { formatRial, toFa } from '../../text';
import { isZeroPrice } from './cart-panel-rules';
import { quantityAsNumber } from './quantity-text';
import type { WidgetLine } from './widget-line';

/** The cart's lines as cards, for the phone. */
@Component({
  selector: 'app-line-cards',
  changeDetection: ChangeDetectionStrategy.OnPush,
  templateUrl: './line-cards.html',
  styleUrls: ['./stepper.css', './line-cards.css'],
})
export class LineCardsComponent<L extends WidgetLine = WidgetLine> {
  readonly lines = input<readonly L[]>([]);
  /** The money text of each line's total, by line index. */
  readonly lineTotals = input<readonly string[]>([]);
  readonly stockWarnings = input<ReadonlySet<string>>(new Set());
  readonly showDiscount = input(true);

  readonly increment = output<L>();
  readonly decrement = output<L>();
  readonly edit = output<L>();

  protected readonly zeroPrice = isZeroPrice;

  protected priceText(line: L): string {
    return isZeroPrice(line.mablaghVahed) ? '' : formatRial(line.mablaghVahed);
  }

  protected discountChip(line: L): string | null {
    return this.showDiscount() && Number(line.takhfif) > 0 ? 'تخفیف ' + formatRial(line.takhfif) : null;
  }

  protected qtyText(line: L): string {
    return toFa(quantityAsNumber(line.teadad) ?? line.teadad);
  }

  protected totalText(index: number): string {
    return formatRial(this.lineTotals()[index] ?? '0');
  }
}
