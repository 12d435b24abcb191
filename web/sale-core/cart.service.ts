import { Injectable, computed, signal } from '@angular/core';

import { CartCharge, CartLine, CartSnapshot, Kala, ServerId, uuid7 } from '../store';
import { AmountText, parseMoney, parseQty } from '../text/amount-parse';
import { quantityText, readQuantity } from './cart-quantity';
import { chargedLineIds, givenUp } from './charge-rule';
import {
  Figure,
  LineProblem,
  addRefusal,
  editRefusal,
  itemProblem,
  lineProblem,
  listPrice,
  plainFigure,
  sumsGrewPast,
  taxPercentText,
} from './line-figures';
import { Totals, TotalsLine, computeTotalsWithRounding, toTotalsLines } from './totals';

/** The label of a cart without a party: the generic walk-in customer. */
export const GENERIC_CUSTOMER_LABEL = 'مشتری عمومی';

/** What the line sheet types for a line that is added as it stands. */
export interface CartLineDraft {
  teadad: string;
  mablaghVahed: string;
  takhfif: string;
  tozihat?: string;
}

/** The fields of a line that an edit may change. */
export type LineEdit = Partial<Pick<CartLine, 'teadad' | 'mablaghVahed' | 'takhfif' | 'tozihat'>>;

/** A change of one of the cart's lines, as the gate weighs it. */
export type LineChange = { kind: 'edit'; clientUuid: string; edit: LineEdit } | { kind: 'remove'; clientUuid: string };

/** The cart's refusal of a change no one asked the cashier about, that would give up a card charge's lines. */
export const CHARGED_LINE_UNASKED = 'این ردیف با کارتخوان پرداخت شده است و بیپرسش تغییر نمیکند.';

/**
 * The figures an item comes into the cart with, read as typed or as the pull stored them: the
 * quantity scaled by 10^6 (Persian digits and "٫" read), the unit price and the discount in whole
 * rials. Anything that is no plain number without a sign is refused, naming the item.
 */
function enteringFigures(item: Kala, quantity: AmountText, price: Figure, takhfif: AmountText = '0') {
  const refuse = (problem: LineProblem) => new Error(addRefusal(item.name, problem));
  const problem = itemProblem(item);
  if (problem) throw refuse(problem);
  const scaled = readQuantity(quantity);
  if (scaled === null || scaled < 0n) throw refuse('quantity');
  const rials = (figure: string | null, problem: LineProblem) => {
    if (figure === null) throw refuse(problem);
    return parseMoney(figure).toString();
  };
  return {
    teadad: quantityText(scaled),
    scaled,
    mablaghVahed: rials(plainFigure(price), 'price'),
    takhfif: rials(plainFigure(takhfif), 'discount'),
  };
}

function readable(read: (text: AmountText) => bigint, text: AmountText): boolean {
  try {
    read(text);
    return true;
  } catch {
    return false;
  }
}

/**
 * The totals of lines whose texts the totals engine may not be able to read (a cart kept from
 * before its figures were checked: a held cart, a table's order, a provisional sale): every
 * unreadable value counts as 0, so the totals stay line for line with the cart and the sale
 * builder is what refuses the cart.
 */
function lenientTotals(lines: readonly TotalsLine[], takhfifKol: string, baMaliat: boolean, unit: string): Totals {
  try {
    return computeTotalsWithRounding({ lines, takhfifKol, baMaliat }, unit);
  } catch {
    const money = (text: AmountText) => (readable(parseMoney, text) ? text : '0');
    const clean = lines.map((line) => ({
      teadad: readable(parseQty, line.teadad) ? line.teadad : '0',
      mablaghVahed: money(line.mablaghVahed),
      takhfif: money(line.takhfif),
      darsadeMaliat: money(line.darsadeMaliat),
    }));
    return computeTotalsWithRounding({ lines: clean, takhfifKol: money(takhfifKol), baMaliat }, unit);
  }
}

/**
 * The cart the cashier is building and its totals. One instance serves the sale screen (its
 * tabs, held carts and table orders go through `snapshot` and `restore`); a page that needs a
 * cart of its own provides its own instance. Every change replaces the list of lines and the
 * changed line, so an earlier snapshot never changes.
 */
@Injectable({ providedIn: 'root' })
export class CartService {
  private readonly linesState = signal<readonly CartLine[]>([]);
  private readonly customerIdState = signal<ServerId | null>(null);
  private readonly customerClientUuidState = signal<string | null>(null);
  private readonly customerLabelState = signal(GENERIC_CUSTOMER_LABEL);
  private readonly mizNameState = signal<string | null>(null);
  private readonly takhfifState = signal('0');
  private readonly tozihatState = signal('');
  private readonly baMaliatState = signal(false);
  private readonly roundingUnitState = signal('0');
  private readonly headerDiscountRefusalState = signal<string | null>(null);
  private readonly chargesState = signal<readonly CartCharge[]>([]);

  readonly lines = this.linesState.asReadonly();
  readonly customerId = this.customerIdState.asReadonly();
  readonly customerClientUuid = this.customerClientUuidState.asReadonly();
  readonly customerLabel = this.customerLabelState.asReadonly();
  readonly mizName = this.mizNameState.asReadonly();
  /** The header discount. */
  readonly takhfif = this.takhfifState.asReadonly();
  readonly tozihat = this.tozihatState.asReadonly();
  readonly baMaliat = this.baMaliatState.asReadonly();
  readonly roundingUnit = this.roundingUnitState.asReadonly();
  /**
   * Why the header discount last typed was not taken, naming its field; null once a discount is
   * taken or the cart is emptied or replaced. While it is set the cart keeps the discount before,
   * and the cart is not stored: it would be stored with a discount other than the one on screen.
   * It belongs to the screen, not to the cart: no snapshot carries it.
   */
  readonly headerDiscountRefusal = this.headerDiscountRefusalState.asReadonly();
  /**
   * The card charges the cart carries (open, in doubt, or paid and taken by no sale), each with the
   * lines it was made for. Those lines keep what they had when the terminal was asked: a scan or
   * pick of their item adds a line of its own, and a change to one of them goes only through the
   * gate (`givesUp`), once the cashier lets the charge go. They travel with the cart in its snapshot.
   */
  readonly charges = this.chargesState.asReadonly();
  /** The lines a charge the cart carries was made for. */
  readonly chargedLines = computed(() => chargedLineIds(this.chargesState()));

  readonly totals = computed(() =>
    lenientTotals(toTotalsLines(this.linesState()), this.takhfifState() || '0', this.baMaliatState(), this.roundingUnitState()),
  );
  readonly lineCount = computed(() => this.linesState().length);

  /**
   * Adds the item: onto its sale line of the same unit price unless it is sold by weight or a card
   * charge of the cart was made for that line, else as a new line. The price is the one given,
   * else the item's list price. Figures the register cannot take are refused with a Persian
   * message naming the item.
   */
  addKala(item: Kala, quantity: string = '1', price?: string | null): void {
    const { scaled: added, teadad, mablaghVahed } = enteringFigures(item, quantity, price ?? listPrice(item));
    const lines = this.linesState();
    const charged = this.chargedLines();
    const index = lines.findIndex(
      (line) =>
        sameId(line.kalaId, item.id) && !line.aslClientUuid && line.mablaghVahed === mablaghVahed && !charged.has(line.clientUuid),
    );
    const onLine = index >= 0 && !item.vazni ? readQuantity(lines[index].teadad) : null;
    if (onLine !== null) {
      const merged = [...lines];
      merged[index] = { ...lines[index], teadad: quantityText(onLine + added) };
      this.takeLines(merged, index, addRefusal);
      return;
    }
    this.takeLines([...lines, this.newLine(item, teadad, mablaghVahed, '0')], lines.length, addRefusal);
  }

  /** Appends a line as the line sheet typed it; gives its identity. */
  addLine(item: Kala, draft: CartLineDraft): string {
    const { teadad, mablaghVahed, takhfif } = enteringFigures(item, draft.teadad, draft.mablaghVahed, draft.takhfif);
    const line = this.newLine(item, teadad, mablaghVahed, takhfif);
    if (draft.tozihat) line.tozihat = draft.tozihat;
    const lines = this.linesState();
    this.takeLines([...lines, line], lines.length, addRefusal);
    return line.clientUuid;
  }

  /** The first line of the item that is not a return line and that no card charge of the cart was made for. */
  lineForKala(kalaId: ServerId): CartLine | undefined {
    const charged = this.chargedLines();
    return this.linesState().find((line) => sameId(line.kalaId, kalaId) && !line.aslClientUuid && !charged.has(line.clientUuid));
  }

  /**
   * The gate every change of a line passes, by whichever door: the charges the cart carries that
   * the change would give up (see `givenUp`), decided at once from the cart itself. Empty: the
   * change goes ahead; otherwise it asks first, as cancelling does, and a yes lets those go.
   */
  givesUp(change: LineChange): readonly CartCharge[] {
    const charges = this.chargesState();
    if (charges.length === 0) return [];
    const lines = this.linesState();
    const after =
      change.kind === 'remove'
        ? lines.filter((l) => l.clientUuid !== change.clientUuid)
        : lines.map((l) => (l.clientUuid === change.clientUuid ? { ...l, ...change.edit } : l));
    return givenUp(charges, lines, after);
  }

  /** The cashier let these charges go: their lines are the cart's own again (the charges wait in the review list). */
  letGo(clientUuids: Iterable<string>): void {
    const gone = new Set(clientUuids);
    this.chargesState.update((charges) => charges.filter((c) => !gone.has(c.clientUuid)));
  }

  /** The charges the cart carries, as the card log says (a charge made, one settled elsewhere). */
  setCharges(charges: readonly CartCharge[]): void {
    this.chargesState.set([...charges]);
  }

  updateLineTeadad(clientUuid: string, text: string): void {
    this.editLine(clientUuid, { teadad: text });
  }

  updateLinePrice(clientUuid: string, text: string): void {
    this.editLine(clientUuid, { mablaghVahed: text });
  }

  updateLineDiscount(clientUuid: string, text: string): void {
    this.editLine(clientUuid, { takhfif: text });
  }

  updateLineTozihat(clientUuid: string, text: string): void {
    this.editLine(clientUuid, { tozihat: text });
  }

  /**
   * Sets the fields of a line to the texts given, all of them or none: a quantity, price or
   * discount that is no plain number, or that would take the line or the cart past 15 digits, is
   * refused with a Persian message naming the item, and the line stays as it was. No line with
   * that identity: no change. A change the gate would ask about (`givesUp`) is refused: every
   * door asks through the gate first, and lets the charge go before it changes the line.
   */
  editLine(clientUuid: string, edit: LineEdit): void {
    const lines = [...this.linesState()];
    const index = lines.findIndex((line) => line.clientUuid === clientUuid);
    if (index < 0) return;
    if (this.givesUp({ kind: 'edit', clientUuid, edit }).length > 0) throw new Error(CHARGED_LINE_UNASKED);
    lines[index] = { ...lines[index], ...edit };
    this.takeLines(lines, index, editRefusal);
  }

  /** Removes the line; one the gate would ask about is refused (see `editLine`). */
  removeLine(clientUuid: string): void {
    const lines = this.linesState();
    if (lines.some((line) => line.clientUuid === clientUuid)) {
      if (this.givesUp({ kind: 'remove', clientUuid }).length > 0) throw new Error(CHARGED_LINE_UNASKED);
      this.linesState.set(lines.filter((line) => line.clientUuid !== clientUuid));
    }
  }

  setHeaderDiscount(text: string): void {
    this.takhfifState.set(text || '0');
    this.headerDiscountRefusalState.set(null);
  }

  /** A typed header discount was refused with `message`: the cart keeps the one before, and is not stored meanwhile. */
  refuseHeaderDiscount(message: string): void {
    this.headerDiscountRefusalState.set(message);
  }

  setTozihat(text: string): void {
    this.tozihatState.set(text ?? '');
  }

  setCustomer(customerId: ServerId | null, customerClientUuid: string | null, label: string): void {
    this.customerIdState.set(customerId ?? null);
    this.customerClientUuidState.set(customerClientUuid ?? null);
    this.customerLabelState.set(label || GENERIC_CUSTOMER_LABEL);
  }

  setMiz(name: string | null): void {
    this.mizNameState.set(name ?? null);
  }

  setBaMaliat(value: boolean): void {
    this.baMaliatState.set(value === true);
  }

  setRoundingUnit(text: string): void {
    this.roundingUnitState.set(text || '0');
  }

  /**
   * Empties the cart, its card charges with it; the device's tax flag and rounding unit stay.
   * Called once the cart's end has handed its charges on (a sale, a hold, the cashier's yes).
   */
  clear(): void {
    this.linesState.set([]);
    this.chargesState.set([]);
    this.customerIdState.set(null);
    this.customerClientUuidState.set(null);
    this.customerLabelState.set(GENERIC_CUSTOMER_LABEL);
    this.mizNameState.set(null);
    this.takhfifState.set('0');
    this.tozihatState.set('');
    this.headerDiscountRefusalState.set(null);
  }

  snapshot(): CartSnapshot {
    return {
      lines: [...this.linesState()],
      customerId: this.customerIdState(),
      customerClientUuid: this.customerClientUuidState(),
      customerLabel: this.customerLabelState(),
      mizName: this.mizNameState(),
      takhfif: this.takhfifState(),
      tozihat: this.tozihatState(),
      ...(this.chargesState().length > 0 ? { charges: this.chargesState().map((c) => ({ ...c })) } : {}),
    };
  }

  restore(cart: CartSnapshot): void {
    this.linesState.set([...(cart.lines ?? [])]);
    this.customerIdState.set(cart.customerId ?? null);
    this.customerClientUuidState.set(cart.customerClientUuid ?? null);
    this.customerLabelState.set(cart.customerLabel || GENERIC_CUSTOMER_LABEL);
    this.mizNameState.set(cart.mizName ?? null);
    this.takhfifState.set(cart.takhfif || '0');
    this.tozihatState.set(cart.tozihat || '');
    this.headerDiscountRefusalState.set(null);
    this.chargesState.set([...(cart.charges ?? [])]);
  }

  private newLine(item: Kala, teadad: string, mablaghVahed: string, takhfif: string): CartLine {
    return {
      clientUuid: uuid7(),
      kalaId: item.id,
      kalaName: item.name,
      vahedName: item.vahedName,
      teadad,
      mablaghVahed,
      takhfif,
      darsadeMaliat: taxPercentText(item),
      aslClientUuid: null,
    };
  }

  /**
   * The cart takes the lines with the one at `index` added, raised or edited, unless the register
   * cannot sell with what that brought to the line or the cart: then it refuses with a Persian
   * message naming the item, and the cart stays as it was. Every way of adding an item (a code, a
   * search pick, a tile, a scale label, the line sheet) and of editing a line (the items table,
   * the tile panel, the steppers and row keys, the line sheet) comes through here.
   */
  private takeLines(lines: CartLine[], index: number, refusal: (name: string, problem: LineProblem) => string): void {
    const before = this.linesState();
    const beforeTotals = this.totals();
    const totals = lenientTotals(toTotalsLines(lines), this.takhfifState() || '0', this.baMaliatState(), this.roundingUnitState());
    const line = lines[index];
    const wasIndex = before.findIndex((old) => old.clientUuid === line.clientUuid);
    const was = wasIndex < 0 ? undefined : { line: before[wasIndex], amounts: beforeTotals.lineTotals[wasIndex] };
    const problem =
      lineProblem({ line, amounts: totals.lineTotals[index] }, was) ?? (sumsGrewPast(totals, beforeTotals) ? 'sum' : null);
    if (problem) throw new Error(refusal(line.kalaName, problem));
    this.linesState.set(lines);
  }
}

/** Server ids may reach the cart as numbers; they are compared as text. */
function sameId(a: ServerId | number, b: ServerId | number): boolean {
  return String(a) === String(b);
}
