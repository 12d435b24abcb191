import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import type { CartTab } from '../../../store';

/** The open invoices as tabs; the page decides what a click may do. */
@Component({
  selector: 'app-cart-tabs-bar',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="tabs" role="tablist" aria-label="فاکتورهای باز">
      @for (tab of tabs(); track tab.id) {
        <span class="tab" [class.is-active]="tab.id === activeId()">
          <button type="button" role="tab" class="tab__label" [attr.aria-selected]="tab.id === activeId()"
                  (click)="switchTab.emit(tab.id)">{{ tab.label }}</button>
          @if (tabs().length > 1) {
            <button type="button" class="tab__close" title="بستن فاکتور" aria-label="بستن فاکتور"
                    (click)="closeTab.emit({ event: $event, id: tab.id })">✕</button>
          }
        </span>
      }
      @if (canAdd()) {
        <button type="button" class="tab-add" title="فاکتور تازه" aria-label="فاکتور تازه" (click)="addTab.emit()">+</button>
      }
    </div>
  `,
  styles: `
    .tabs {
      display: flex;
      flex-wrap: wrap;
      gap: 4px;
      padding: 4px 8px 0;
    }
    .tab {
      display: inline-flex;
      align-items: center;
      border: 1px solid var(--border, #ccc);
      border-bottom: none;
      border-radius: 8px 8px 0 0;
      background: var(--surface-2, #f3f3f3);
    }
    .tab.is-active {
      background: var(--surface, #fff);
      font-weight: 700;
    }
    .tab button,
    .tab-add {
      border: none;
      background: none;
      padding: 6px 10px;
      cursor: pointer;
      font: inherit;
    }
    .tab__close {
      padding-inline: 6px;
      color: var(--muted, #777);
    }
  `,
})
export class CartTabsBarComponent {
  readonly tabs = input.required<readonly CartTab[]>();
  readonly activeId = input<string | null>(null);
  readonly canAdd = input(false);

  readonly switchTab = output<string>();
  readonly closeTab = output<{ event: Event; id: string }>();
  readonly addTab = output<void>();
}
