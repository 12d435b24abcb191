import { inject } from '@angular/core';

import { ManagerApprovalService } from '../../access';
import {
  formatMoneyInput,
  formatRial,
  quantityText,
  readQuantity,
  refusalText,
  toFa,
  typedLineMoney,
  type CartLine,
  type LineEdit,
} from '../../sale-core';
import type { ServerId } from '../../store';
import { AuditService } from '../../sync';
import type { ShortcutAction } from '../shortcuts';
import { LINE_NOT_CHANGED, QTY_NOT_POSITIVE_MESSAGE, quantityAsNumber } from '../widgets';
import type { SalePageContext, SaleTableOrders } from './context';
import { findKala, positiveQuantity, stepQuantity, tableQtyVerdict } from './line-rules';

export const DELETE_SENT_LINE_REASON = 'حذف ردیفِ ارسالشده به آشپزخانه';

export interface LineEditorDeps {
  requireApproval(reason: string): Promise<{ id: ServerId } | null>;
  log(
    action: string,
    entity: string,
    entityClientUuid: string | null,
    before: Record<string, unknown> | null,
    after: Record<string, unknown> | null,
    approverId: ServerId | null,
  ): Promise<unknown>;
  matches(event: KeyboardEvent, action: ShortcutAction): boolean;
}

/** The cells of the items table whose keys type as usual even when they are bound to a row action. */
const TYPING_CELLS = new Set(['price', 'discount']);

/** The quantity a cell shows: the stored quantity as a number, in Persian digits. */
export function shownQuantity(teadad: string): string {
  return toFa(quantityAsNumber(teadad) ?? teadad);
}

/**
 * Editing and removing the cart's lines from every layout: the items table's cells and row keys,
 * the tile panel's fields, the steppers, and the manager's approval for a line the kitchen has.
 * Every change goes through the cart's gate (`SaleSubmission.changeLines`), which decides at once
 * whether it asks first: a change that asks nothing is in the cart before the handler returns, so
 * a key pressed in a field (F12, the hold key) acts on what the field shows.
 */
export class SaleLineEditor {
  constructor(
    private readonly page: SalePageContext,
    private readonly table: Pick<SaleTableOrders, 'tableMode' | 'tableSentQty'>,
    private readonly deps: LineEditorDeps,
  ) {}

  /** Removals that wait for a manager run one after another, each on the cart the last one left. */
  private turn: Promise<unknown> = Promise.resolve();

  incrementLine(line: CartLine): void {
    const now = this.current(line);
    if (now) this.change(now, { teadad: quantityText(stepQuantity(now.teadad, 1n)) });
  }

  /** One unit less; the last unit removes the line (see `confirmRemoveLine`). */
  decrementLine(line: CartLine): Promise<void> {
    const now = this.current(line);
    if (!now) return Promise.resolve();
    const next = stepQuantity(now.teadad, -1n);
    if (next <= 0n) return this.confirmRemoveLine(now);
    this.change(now, { teadad: quantityText(next) });
    return Promise.resolve();
  }

  /**
   * Removes the line; one the kitchen already has needs a manager, and the removal is audited. A
   * line a card charge of the cart was made for, and the cart's last line while it carries a
   * charge, go only once the cashier agrees (the gate); the emptied cart lets its card reference
   * go. Every button that removes a line (the delete buttons and key, a quantity stepped to 0, the
   * line sheet's delete) comes here. Resolves once the line is gone or kept.
   */
  confirmRemoveLine(line: CartLine): Promise<void> {
    const now = this.current(line);
    if (!now) return Promise.resolve();
    return new Promise((resolve) => {
      this.page.submission.changeLines(
        { kind: 'remove', clientUuid: now.clientUuid },
        () => void this.inTurn(() => this.removeNow(now)).finally(resolve),
        resolve,
      );
    });
  }

  private async removeNow(line: CartLine): Promise<void> {
    const { cart, submission } = this.page;
    if (!this.current(line)) return;
    const sentText = this.table.tableMode() ? this.table.tableSentQty()[line.clientUuid] : undefined;
    const sent = sentText === undefined ? null : readQuantity(sentText);
    if (sent !== null && sent > 0n) {
      const approver = await this.deps.requireApproval(DELETE_SENT_LINE_REASON);
      if (!approver) return;
      try {
        await this.deps.log('delete_sent_line', 'cartLine', line.clientUuid, { sentQty: Number(sentText) }, null, approver.id);
      } catch (err) {
        console.warn('[sale] auditing a removed sent line failed', err);
      }
    }
    const had = cart.lineCount();
    try {
      cart.removeLine(line.clientUuid);
    } catch (err) {
      // A charge came to the line while the manager looked: the line stays, and the gate asks next time.
      this.page.pageError.set(refusalText(err, LINE_NOT_CHANGED));
      return;
    }
    if (had > 0 && cart.lineCount() === 0) submission.cartEmptied();
  }

  /** The line as the cart holds it now, or undefined once it is gone. */
  private current(line: CartLine): CartLine | undefined {
    return this.page.cart.lines().find((l) => l.clientUuid === line.clientUuid);
  }

  private inTurn(work: () => Promise<void>): Promise<void> {
    const run = this.turn.then(work);
    this.turn = run.catch(() => undefined);
    return run;
  }

  onRowKeydown(event: KeyboardEvent, line: CartLine): void {
    if (this.deps.matches(event, 'deleteLine')) {
      event.preventDefault();
      void this.confirmRemoveLine(line);
      return;
    }
    const inc = this.deps.matches(event, 'qtyInc');
    if (!inc && !this.deps.matches(event, 'qtyDec')) return;
    const cell = (event.target as Element | null)?.closest?.('[data-cell]')?.getAttribute('data-cell');
    if (cell && TYPING_CELLS.has(cell)) return;
    event.preventDefault();
    if (inc) this.incrementLine(line);
    else void this.decrementLine(line);
  }

  /**
   * A quantity typed into the items table: taken at once, or asked about first when a card charge
   * of the cart was made for the line; the field shows the line's quantity again when it is not taken.
   */
  onTableQtyChange(event: Event, line: CartLine): void {
    const field = event.target as HTMLInputElement;
    const now = this.current(line) ?? line;
    const kala = findKala(this.page.kalaList(), now.kalaId);
    const verdict = tableQtyVerdict(field.value, kala?.vazni ?? false);
    const shown = () => (field.value = shownQuantity(this.current(line)?.teadad ?? now.teadad));
    if (!verdict.ok) {
      this.page.pageError.set(verdict.message);
      shown();
      return;
    }
    this.change(now, { teadad: verdict.teadad }, shown);
  }

  /** A refused price shows the line's own again; a taken one arrives through the binding. */
  onTablePriceChange(event: Event, line: CartLine): void {
    const field = event.target as HTMLInputElement;
    const now = this.current(line) ?? line;
    this.editMoney(now, 'price', field.value, () => (field.value = formatRial(this.current(line)?.mablaghVahed ?? now.mablaghVahed)));
  }

  onTableDiscountChange(event: Event, line: CartLine): void {
    const field = event.target as HTMLInputElement;
    const now = this.current(line) ?? line;
    this.editMoney(now, 'discount', field.value, () => (field.value = formatMoneyInput(this.current(line)?.takhfif ?? now.takhfif)));
  }

  onTableNoteChange(event: Event, line: CartLine): void {
    this.page.cart.updateLineTozihat(line.clientUuid, (event.target as HTMLInputElement).value);
  }

  /**
   * The tile panel takes any quantity above 0, with no whole-number rule; what it does not take
   * its field shows again as stored.
   */
  onQtyChange({ line, teadad }: { line: CartLine; teadad: string }): void {
    const scaled = readQuantity(teadad);
    if (scaled === null || scaled <= 0n) return;
    const stored = positiveQuantity(teadad);
    if (stored === null) return this.page.pageError.set(QTY_NOT_POSITIVE_MESSAGE);
    const now = this.current(line);
    if (now) this.change(now, { teadad: stored });
  }

  onPriceChange({ line, mablaghVahed }: { line: CartLine; mablaghVahed: string }): void {
    const now = this.current(line);
    if (now) this.editMoney(now, 'price', mablaghVahed);
  }

  onDiscountChange({ line, takhfif }: { line: CartLine; takhfif: string }): void {
    const now = this.current(line);
    if (now) this.editMoney(now, 'discount', takhfif);
  }

  onNoteChange({ line, tozihat }: { line: CartLine; tozihat: string }): void {
    this.page.cart.updateLineTozihat(line.clientUuid, tozihat);
  }

  /**
   * A price or discount as typed: one that is no whole amount (a pasted "12.5" included) is said
   * on the page, naming the item, and the line stays as it was (`shown` puts the field back).
   */
  private editMoney(line: CartLine, field: 'price' | 'discount', typed: string, shown?: () => void): void {
    const reading = typedLineMoney(line.kalaName, field, typed);
    if (!reading.ok) {
      this.page.pageError.set(reading.message);
      shown?.();
      return;
    }
    this.change(line, field === 'price' ? { mablaghVahed: reading.value } : { takhfif: reading.value }, shown);
  }

  /**
   * The edit through the cart's gate: at once when it gives up no card charge, else once the
   * cashier agrees. One the cart refuses (a figure it cannot hold, such as one that would take the
   * line or the cart past 15 digits) is said on the page, naming the item, and the line stays as it
   * was; `shown` then puts the field back, as it does when the cashier keeps the charge.
   */
  private change(line: CartLine, fields: LineEdit, shown?: () => void): void {
    this.page.submission.changeLines(
      { kind: 'edit', clientUuid: line.clientUuid, edit: fields },
      () => {
        try {
          this.page.cart.editLine(line.clientUuid, fields);
        } catch (err) {
          this.page.pageError.set(refusalText(err, LINE_NOT_CHANGED));
        }
        shown?.();
      },
      shown,
    );
  }
}

/** The editor for a page, with the root approval, audit and shortcut services. */
export function injectLineEditor(
  page: SalePageContext,
  table: Pick<SaleTableOrders, 'tableMode' | 'tableSentQty'>,
  matches: LineEditorDeps['matches'],
): SaleLineEditor {
  const approval = inject(ManagerApprovalService);
  const audit = inject(AuditService);
  return new SaleLineEditor(page, table, {
    requireApproval: (reason) => approval.requireApproval(reason),
    log: (...args) => audit.log(...args),
    matches,
  });
}
