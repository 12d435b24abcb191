import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  afterRenderEffect,
  booleanAttribute,
  computed,
  effect,
  inject,
  input,
  output,
  signal,
  untracked,
  viewChild,
} from '@angular/core';

import { ModalFocusDirective } from '../../ui/modal-focus';
import { listPriceText, toFa } from '../../text';
import type { Kala } from '../../store';
import { PhoneService } from '../phone';
import { KALA_ACCESSORS, buildProductIndex, searchProducts } from './product-index';
import { parseQtyPrefix } from './qty-prefix';
import { decideTypeaheadEnter } from './typeahead-enter';

export interface TypeaheadPick {
  readonly kala: Kala;
  /** The quantity armed by a prefix ("2*..."), or null. */
  readonly qty: string | null;
}

const ROW_LIMIT = 25;

/** The product search box with its drop-down list, quantity prefix and Enter rules. */
@Component({
  selector: 'app-product-typeahead',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective],
  templateUrl: './product-typeahead.html',
  styleUrl: './product-typeahead.css',
  host: {
    '[class.full]': 'full()',
    '(focusout)': 'onFocusOut($event)',
  },
})
export class ProductTypeaheadComponent {
  readonly kalaList = input<readonly Kala[] | null | undefined>([]);
  readonly placeholder = input('جستجوی نام یا کد کالا (F3)');
  readonly phoneFullscreen = input(false, { transform: booleanAttribute });

  readonly pick = output<TypeaheadPick>();
  readonly barcode = output<string>();
  readonly escapePressed = output<void>();
  readonly fullChange = output<boolean>();

  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef);
  private readonly phone = inject(PhoneService);
  private readonly box = viewChild.required<ElementRef<HTMLInputElement>>('box');

  protected readonly query = signal('');
  protected readonly open = signal(false);
  protected readonly highlighted = signal(0);
  protected readonly armedQty = signal<string | null>(null);

  // Rebuilt only when the page hands over a new list, never per keystroke.
  private readonly index = computed(() => buildProductIndex(this.kalaList() ?? [], KALA_ACCESSORS));
  private readonly barcodes = computed(() => new Set((this.kalaList() ?? []).flatMap(KALA_ACCESSORS.barcodes)));

  protected readonly rows = computed(() => {
    const text = this.query();
    return searchProducts(this.index(), parseQtyPrefix(text)?.rest ?? text, ROW_LIMIT);
  });
  protected readonly showList = computed(() => this.open() && this.rows().length > 0);
  protected readonly showEmpty = computed(() => this.open() && this.query() !== '' && this.rows().length === 0);
  /** On a phone the open search fills the screen: an overlay of the page, which Back closes; Escape stays with the box. */
  protected readonly full = computed(() => this.phoneFullscreen() && this.phone.isPhone() && this.open());
  protected readonly qtyChip = computed(() => {
    const qty = this.armedQty();
    return qty === null ? null : 'تعداد بعدی: ' + toFa(qty);
  });

  private wasFull = false;

  constructor() {
    effect(() => {
      const full = this.full();
      untracked(() => this.onFullChange(full));
    });
    afterRenderEffect(() => {
      this.highlighted();
      const row = this.host.nativeElement.querySelector<HTMLElement>('.row.highlighted');
      row?.scrollIntoView?.({ block: 'nearest' });
    });
  }

  /**
   * Focuses the text box with its text selected, the drop-down closed. A box that has the focus
   * already keeps its text unselected: a scanner may be typing the next code into it.
   */
  focus(): void {
    const box = this.box().nativeElement;
    if (box.ownerDocument.activeElement !== box) {
      box.focus();
      box.select();
    }
    this.open.set(false);
  }

  /** Closes the drop-down and takes the focus out of the text box. */
  closeFull(): void {
    this.open.set(false);
    this.box().nativeElement.blur();
  }

  protected readonly cancelFull = (): void => this.closeFull();

  protected onInput(event: Event): void {
    const text = (event.target as HTMLInputElement).value;
    this.query.set(text);
    this.open.set(true);
    this.highlighted.set(0);
    this.armedQty.set(parseQtyPrefix(text)?.qty ?? null);
  }

  protected onFocusOut(event: FocusEvent): void {
    const to = event.relatedTarget;
    if (!(to instanceof Node) || !this.host.nativeElement.contains(to)) this.open.set(false);
  }

  protected onKeydown(event: KeyboardEvent): void {
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        this.open.set(true);
        this.highlighted.update((h) => Math.max(0, Math.min(h + 1, this.rows().length - 1)));
        break;
      case 'ArrowUp':
        event.preventDefault();
        this.highlighted.update((h) => Math.max(0, h - 1));
        break;
      case 'Escape':
        // The page's own Escape (leaving a mode, closing a panel) must not also fire.
        event.preventDefault();
        event.stopPropagation();
        this.reset();
        this.escapePressed.emit();
        break;
      case 'Enter':
        event.preventDefault();
        event.stopPropagation();
        this.onEnter();
        break;
    }
  }

  private onEnter(): void {
    const highlighted = this.showList() ? this.rows()[this.highlighted()] : undefined;
    const action = decideTypeaheadEnter(this.query(), this.armedQty(), highlighted, (code) =>
      this.barcodes().has(code),
    );
    if (action.kind === 'pick') {
      this.choose(action.item);
    } else if (action.kind === 'barcode') {
      this.reset();
      this.barcode.emit(action.text);
    }
  }

  protected choose(kala: Kala): void {
    if (this.full()) this.box().nativeElement.blur();
    const qty = this.armedQty();
    this.reset();
    this.pick.emit({ kala, qty });
  }

  private reset(): void {
    this.query.set('');
    this.box().nativeElement.value = '';
    this.open.set(false);
    this.highlighted.set(0);
    this.armedQty.set(null);
  }

  private onFullChange(full: boolean): void {
    if (full === this.wasFull) return;
    this.wasFull = full;
    this.fullChange.emit(full);
  }

  protected priceText(kala: Kala): string | null {
    return Number(kala.sellPrice ?? 0) > 0 ? listPriceText(kala.sellPrice) : null;
  }

  protected stockText(kala: Kala): string {
    return 'موجودی: ' + toFa(kala.mojodi ?? 0);
  }

  protected stockLow(kala: Kala): boolean {
    return !(Number(kala.mojodi ?? 0) > 0);
  }

  protected codeText(kala: Kala): string {
    return '(' + toFa(kala.code) + ')';
  }
}
