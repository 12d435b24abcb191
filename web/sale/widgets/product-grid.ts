import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  booleanAttribute,
  computed,
  input,
  output,
  signal,
  viewChild,
} from '@angular/core';

import { figureCss, listPriceText, toFa, widestFigure } from '../../text';
import type { Kala, KalaGroup } from '../../store';
import { PictureComponent } from '../pictures';
import { KALA_ACCESSORS, buildProductIndex } from '../search/product-index';
import type { TypeaheadPick } from '../search/product-typeahead';
import { parseQtyPrefix } from '../search/qty-prefix';
import { gridEnterCode, gridTiles, groupEntries } from './product-grid-rules';

/** The product tiles of the tile layout, with group chips and a search field. */
@Component({
  selector: 'app-product-grid',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PictureComponent],
  templateUrl: './product-grid.html',
  styleUrl: './product-grid.css',
  host: { '[class.compact]': 'compact()', '[style.--price-w]': 'priceWidth()' },
})
export class ProductGridComponent {
  readonly kalaList = input<readonly Kala[] | null | undefined>([]);
  readonly groups = input<readonly KalaGroup[] | null | undefined>([]);
  readonly compact = input(false, { transform: booleanAttribute });

  /** A tapped tile with the armed quantity, or null. */
  readonly pick = output<TypeaheadPick>();
  /** The code typed into the field, for the page's code lookup. */
  readonly barcode = output<string>();

  /** The chosen group's id; null shows every group. */
  readonly activeGroup = signal<string | null>(null);
  readonly query = signal('');
  readonly armedQty = signal<string | null>(null);

  private readonly searchBox = viewChild<ElementRef<HTMLInputElement>>('searchBox');

  // Built when the page hands over a new list, and per group only when the chip changes, so a
  // keystroke searches an index that already exists.
  private readonly index = computed(() => buildProductIndex(this.kalaList() ?? [], KALA_ACCESSORS));
  private readonly entries = computed(() => groupEntries(this.index(), this.activeGroup()));
  protected readonly tiles = computed(() => gridTiles(this.entries(), this.query()));
  /** The room the widest price of the tiles shown needs: no tile is narrower. */
  protected readonly priceWidth = computed(() =>
    figureCss(widestFigure(this.tiles().map((kala) => this.priceText(kala) ?? ''))),
  );
  protected readonly armedChip = computed(() => {
    const qty = this.armedQty();
    return qty === null ? null : 'تعداد بعدی: ' + toFa(qty);
  });

  focusSearch(): void {
    this.searchBox()?.nativeElement.focus();
  }

  protected chooseGroup(id: string | null): void {
    this.activeGroup.set(id);
  }

  protected onInput(event: Event): void {
    const text = (event.target as HTMLInputElement).value;
    this.query.set(text);
    this.armedQty.set(parseQtyPrefix(text)?.qty ?? null);
  }

  protected onKeydown(event: KeyboardEvent): void {
    if (event.key !== 'Enter') return;
    // Enter here is the field's own; the page's Enter (paying) must not also run.
    event.preventDefault();
    event.stopPropagation();
    const code = gridEnterCode(this.query(), this.armedQty());
    if (code === null) return;
    // The field itself is emptied at once: its binding follows only at the next render, and a
    // scanner's next code, typed a few milliseconds later, would be appended to this one.
    (event.target as HTMLInputElement).value = '';
    this.query.set('');
    this.armedQty.set(null);
    this.barcode.emit(code);
  }

  protected onTap(kala: Kala): void {
    const qty = this.armedQty();
    this.armedQty.set(null);
    this.pick.emit({ kala, qty });
  }

  protected priceText(kala: Kala): string | null {
    return Number(kala.sellPrice ?? 0) > 0 ? listPriceText(kala.sellPrice) : null;
  }

  protected outOfStock(kala: Kala): boolean {
    return !!kala.controlMojodi && !(Number(kala.mojodi ?? 0) > 0);
  }
}
