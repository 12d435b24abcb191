import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import { toFa } from '../../../text';
import type { HeldOrder } from '../../../store';

/** The tile layout's row of held carts: each one restores, or is dropped, with a click. */
@Component({
  selector: 'app-held-strip',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <div class="strip" role="list" aria-label="فاکتورهای معلق">
      @for (h of held(); track h.clientUuid) {
        <span class="held" role="listitem">
          <button type="button" class="held__restore" (click)="restore.emit(h)">{{ fa(h.label) }} ‹</button>
          <button type="button" class="held__remove" title="حذف نگهداشته" aria-label="حذف نگهداشته" (click)="remove.emit(h)">🗑</button>
        </span>
      }
    </div>
  `,
  styles: `
    .strip {
      display: flex;
      gap: 6px;
      overflow-x: auto;
      padding: 6px 8px;
    }
    .held {
      display: inline-flex;
      flex: none;
      border: 1px solid var(--border, #ccc);
      border-radius: 8px;
    }
    .held button {
      border: none;
      background: none;
      padding: 6px 8px;
      cursor: pointer;
      font: inherit;
    }
  `,
})
export class HeldStripComponent {
  readonly held = input.required<readonly HeldOrder[]>();
  readonly restore = output<HeldOrder>();
  readonly remove = output<HeldOrder>();

  /** The label keeps its count in ASCII digits, as it is stored; it is shown in Persian ones. */
  protected readonly fa = toFa;
}
