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
import { findKala, lowersLine as lowers, positiveQuantity, stepQuantity, tableQtyVerdict } from './line-rules';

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
 */
export class SaleLineEditor {
  constructor(
    private readonly page: SalePageContext,
    private readonly table: Pick<SaleTableOrders, 'tableMode' | 'tableSentQty'>,
    private readonly deps: LineEditorDeps,
  ) {}

  /** Changes of lines that may ask first run one after another, each on the cart the last one left. */
  private turn: Promise<unknown> = Promise.resolve();

  incrementLine(line: CartLine): void {
    this.edit(line, { teadad: quantityText(stepQuantity(line.teadad, 1n)) });
  }

  decrementLine(line: CartLine): Promise<void> {
    return this.inTurn(async () => {
      const now = this.current(line);
      if (!now) return;
      const next = stepQuantity(now.teadad, -1n);
      if (next <= 0n) return this.removeNow(now);
      if (await this.mayChange(now, quantityText(next))) this.page.cart.updateLineTeadad(now.clientUuid, quantityText(next));
    });
  }

  /**
   * Removes the line; one the kitchen already has needs a manager, and the removal is audited. A
   * line a card charge of the cart was made for, and the cart's last line while it carries a
   * charge, go only once the cashier agrees (see `mayChangeLines`); the emptied cart lets its card
   * reference go. Every button that removes a line (the delete buttons and key, a quantity stepped
   * to 0, the line sheet's delete) comes here.
   */
  confirmRemoveLine(line: CartLine): Promise<void> {
    return this.inTurn(() => this.removeNow(line));
  }

  /**
   * Before the line takes `teadad` (null: it is removed): a change that lowers or removes it asks
   * first when a card charge needs it. True once it may go ahead.
   */
  mayChange(line: CartLine, teadad: string | null): Promise<boolean> {
    if (teadad !== null && !lowers(line, teadad)) return Promise.resolve(true);
    const lines = this.page.cart.lines();
    const after =
      teadad === null ? lines.filter((l) => l.clientUuid !== line.clientUuid) : lines.map((l) => (l.clientUuid === line.clientUuid ? { ...l, teadad } : l));
    return this.page.submission.mayChangeLines(after);
  }

  private async removeNow(line: CartLine): Promise<void> {
    const { cart, submission } = this.page;
    const now = this.current(line);
    if (!now || !(await this.mayChange(now, null))) return;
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
    cart.removeLine(line.clientUuid);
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

  /** A quantity that lowers the line may ask first (see `mayChange`); any other is taken at once. */
  onTableQtyChange(event: Event, line: CartLine): void {
    const field = event.target as HTMLInputElement;
    const kala = findKala(this.page.kalaList(), line.kalaId);
    const verdict = tableQtyVerdict(field.value, kala?.vazni ?? false);
    if (!verdict.ok) {
      this.page.pageError.set(verdict.message);
      field.value = shownQuantity(line.teadad);
      return;
    }
    const apply = (now: CartLine) => (field.value = shownQuantity(this.edit(now, { teadad: verdict.teadad }) ? verdict.teadad : now.teadad));
    if (!lowers(line, verdict.teadad)) return void apply(line);
    void this.inTurn(async () => {
      const now = this.current(line);
      if (now && (await this.mayChange(now, verdict.teadad))) apply(now);
      else field.value = shownQuantity(now?.teadad ?? line.teadad);
    });
  }

  /** A refused price shows the line's own again; a taken one arrives through the binding. */
  onTablePriceChange(event: Event, line: CartLine): void {
    const field = event.target as HTMLInputElement;
    if (!this.editMoney(line, 'price', field.value)) field.value = formatRial(line.mablaghVahed);
  }

  onTableDiscountChange(event: Event, line: CartLine): void {
    const field = event.target as HTMLInputElement;
    if (!this.editMoney(line, 'discount', field.value)) field.value = formatMoneyInput(line.takhfif);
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
    if (!lowers(line, stored)) {
      this.edit(line, { teadad: stored });
      return;
    }
    void this.inTurn(async () => {
      const now = this.current(line);
      if (now && (await this.mayChange(now, stored))) this.edit(now, { teadad: stored });
    });
  }

  onPriceChange({ line, mablaghVahed }: { line: CartLine; mablaghVahed: string }): void {
    this.editMoney(line, 'price', mablaghVahed);
  }

  onDiscountChange({ line, takhfif }: { line: CartLine; takhfif: string }): void {
    this.editMoney(line, 'discount', takhfif);
  }

  onNoteChange({ line, tozihat }: { line: CartLine; tozihat: string }): void {
    this.page.cart.updateLineTozihat(line.clientUuid, tozihat);
  }

  /**
   * A price or discount as typed: one that is no whole amount (a pasted "12.5" included) is said
   * on the page, naming the item, and the line stays as it was. Gives whether the edit was taken.
   */
  private editMoney(line: CartLine, field: 'price' | 'discount', typed: string): boolean {
    const reading = typedLineMoney(line.kalaName, field, typed);
    if (!reading.ok) {
      this.page.pageError.set(reading.message);
      return false;
    }
    return this.edit(line, field === 'price' ? { mablaghVahed: reading.value } : { takhfif: reading.value });
  }

  /**
   * Applies an edit to the line; one the cart refuses (a figure it cannot hold, such as one that
   * would take the line or the cart past 15 digits) is said on the page, naming the item, and the
   * line stays as it was. Gives whether the edit was taken.
   */
  private edit(line: CartLine, fields: LineEdit): boolean {
    try {
      this.page.cart.editLine(line.clientUuid, fields);
      return true;
    } catch (err) {
      this.page.pageError.set(refusalText(err, LINE_NOT_CHANGED));
      return false;
    }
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
