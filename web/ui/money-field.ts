import {
  booleanAttribute,
  ChangeDetectionStrategy,
  Component,
  computed,
  effect,
  ElementRef,
  inject,
  input,
  type OnInit,
  TemplateRef,
  untracked,
  viewChild,
  ViewContainerRef,
} from '@angular/core';

import { figureCss, figureWidth, formatMoneyInput, MoneyInputDirective } from '../text';
import { showAmount } from './show-amount';

/**
 * Takes the text typed into a money field: reads it by the typed-figure rule, keeps the amount or
 * the refusal, and answers the amount it now holds, or null when the figure was refused.
 */
export type MoneyTake = (typed: string) => string | null;

/**
 * A money field: a label around its caption (the element's content) and its figure, which shows
 * the amount its owner holds with live thousands separators and hands every edit to the owner's
 * `take`. A figure taken is shown as read ("007" as ۷), at once or when the field is committed
 * (`showRead`); a refused one stays as typed, and the owner's refusal stands under the label as
 * its alert, outside the label so that it is no part of the field's name. Every edit is taken, not
 * only the commit: an engine that does not move the focus to a clicked button (WebKit) fires no
 * change event before that button's click, and the figure last typed would be left out.
 *
 * The element is the label itself, so its user lays the caption and the figure out with its own
 * classes. The figure is left to right and left aligned; with `fit` it is never narrower than the
 * amount it holds (the width its digits need, as `--need` and, with padding and border,
 * `--field-min` on the label), nor wider than `--money-field-max` (12rem) for a shorter one. A
 * user may also set `--money-field-min-height` and `--money-field-padding-block` on the label for
 * a low field, and `--money-field-refusal-order` on the box around it to put the refusal after the
 * box's other parts (a refusal always takes a line of its own).
 */
@Component({
  selector: 'label[appMoneyField]',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [MoneyInputDirective],
  host: {
    '[class.fits]': 'fit()',
    '[style.--need]': 'need()',
  },
  template: `
    <ng-content />
    <input
      #field
      class="pos-input amount"
      [class]="fieldClass()"
      appMoneyInput
      inputmode="numeric"
      dir="ltr"
      autocomplete="off"
      [attr.name]="name()"
      [attr.id]="fieldId()"
      [attr.placeholder]="placeholder()"
      [attr.aria-invalid]="refusal() !== null"
      [value]="shown()"
      (input)="onEdit()"
      (change)="onCommit()"
    />
    <ng-template #refusalLine>
      @if (refusal(); as refused) {
        <p class="field-error" [class]="refusalClass()" role="alert">{{ refused }}</p>
      }
    </ng-template>
  `,
  styles: `
    :host(.fits) {
      --field-min: calc(var(--need, 0px) + 26px);
    }
    .amount {
      direction: ltr;
      text-align: left;
      min-height: var(--money-field-min-height, var(--touch));
      padding-block: var(--money-field-padding-block, 8px);
    }
    :host(.fits) .amount {
      min-width: var(--field-min);
      max-width: max(var(--money-field-max, 12rem), var(--field-min));
    }
    .field-error {
      grid-column: 1 / -1;
      order: var(--money-field-refusal-order, 0);
      width: 100%;
      margin: 0;
      color: var(--danger);
    }
  `,
})
export class MoneyFieldComponent implements OnInit {
  /** The amount the owner holds, in ASCII digits; the empty text for none given. */
  readonly value = input.required<string>();
  readonly take = input.required<MoneyTake>();
  /** Why the figure last typed was not taken, naming the field; null when nothing is refused. */
  readonly refusal = input<string | null>(null);
  /**
   * When a figure taken replaces the text typed: `commit` when the field is left or Enter is
   * pressed; `edit` at every edit, the caret kept, for a field whose sums follow the typing.
   */
  readonly showRead = input<'commit' | 'edit'>('commit');
  readonly fit = input(false, { transform: booleanAttribute });
  readonly name = input<string | null>(null);
  readonly fieldId = input<string | null>(null);
  readonly placeholder = input<string | null>(null);
  /** Classes of the figure besides its own, by which its page finds or styles it. */
  readonly fieldClass = input('');
  readonly refusalClass = input('');
  /** Data attributes of the figure by which its page finds it, as `dataset` names them. */
  readonly data = input<Readonly<Record<string, string>>>({});

  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');
  private readonly refusalLine = viewChild.required<TemplateRef<unknown>>('refusalLine');
  private readonly container = inject(ViewContainerRef);

  protected readonly shown = computed(() => formatMoneyInput(this.value()));
  protected readonly need = computed(() =>
    this.fit() ? figureCss(figureWidth(this.shown())) : null,
  );

  /** The last edit was taken: a refusal it cleared was this field's own doing. */
  private tookLast = false;

  constructor() {
    let applied: string[] = [];
    effect(() => {
      const dataset = this.field().nativeElement.dataset;
      const data = this.data();
      for (const key of applied) if (!Object.hasOwn(data, key)) delete dataset[key];
      Object.assign(dataset, data);
      applied = Object.keys(data);
    });
    // A refusal the owner drops with no figure taken (the cart emptied, another one loaded)
    // leaves the field with the amount the owner holds in place of the refused text.
    let refused = false;
    effect(() => {
      const now = this.refusal() !== null;
      if (refused && !now && !this.tookLast)
        untracked(() => showAmount(this.field().nativeElement, this.value()));
      refused = now;
    });
  }

  ngOnInit(): void {
    // Beside the label, not in it: the refusal lies in the layout of the label's own box.
    this.container.createEmbeddedView(this.refusalLine());
  }

  protected onEdit(): void {
    const amount = this.takeTyped();
    if (amount !== null && this.showRead() === 'edit')
      showAmount(this.field().nativeElement, amount);
  }

  protected onCommit(): void {
    if (this.showRead() !== 'commit') return;
    const amount = this.takeTyped();
    if (amount !== null) showAmount(this.field().nativeElement, amount);
  }

  private takeTyped(): string | null {
    const amount = this.take()(this.field().nativeElement.value);
    this.tookLast = amount !== null;
    return amount;
  }
}
