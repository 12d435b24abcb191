import { Injectable, computed, signal } from '@angular/core';

import { CartLine, CartSnapshot, Kala, ServerId, uuid7 } from '../store';
import { AmountText, parseMoney, parseQty } from './text/amount-parse';
import { quantityText, readQuantity } from './cart-quantity';
import { addedLineRefusal } from './sale-validation';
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

type LineField = 'teadad' | 'mablaghVahed' | 'takhfif' | 'tozihat';

/** The item's tax percent as the line keeps it. */
function taxPercentText(item: Kala): string {
  const percent = item.darsadeMaliat;
  return percent === null || percent === undefined || String(percent).trim() === '' ? '0' : String(percent);
}

/** The quantity scaled by 10^6; a quantity that is not a number is refused with a Persian message. */
function requireQuantity(text: AmountText): bigint {
  const scaled = readQuantity(text);
  if (scaled === null) throw new Error('تعداد نامعتبر است.');
  return scaled;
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
 * The totals of lines whose texts the totals engine may not be able to read (a cell being typed
 * into): every unreadable value counts as 0, so the totals stay line for line with the cart and
 * the sale builder is what refuses the cart.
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

  readonly totals = computed(() =>
    lenientTotals(toTotalsLines(this.linesState()), this.takhfifState() || '0', this.baMaliatState(), this.roundingUnitState()),
  );
  readonly lineCount = computed(() => this.linesState().length);

  /**
   * Adds the item: onto its sale line of the same unit price unless it is sold by weight, else as
   * a new line. The price is the one given, else the item's list price.
   */
  addKala(item: Kala, quantity: string = '1', price?: string | null): void {
    const added = requireQuantity(quantity);
    const mablaghVahed = String(price ?? item.sellPrice ?? '0');
    const lines = this.linesState();
    const index = lines.findIndex(
      (line) => sameId(line.kalaId, item.id) && !line.aslClientUuid && line.mablaghVahed === mablaghVahed,
    );
    const onLine = index >= 0 && !item.vazni ? readQuantity(lines[index].teadad) : null;
    if (onLine !== null) {
      const merged = [...lines];
      merged[index] = { ...lines[index], teadad: quantityText(onLine + added) };
      this.takeLines(merged, index);
      return;
    }
    this.takeLines([...lines, this.newLine(item, quantityText(added), mablaghVahed, '0')], lines.length);
  }

  /** Appends a line as the line sheet typed it; gives its identity. */
  addLine(item: Kala, draft: CartLineDraft): string {
    const line = this.newLine(item, quantityText(requireQuantity(draft.teadad)), draft.mablaghVahed, draft.takhfif);
    if (draft.tozihat) line.tozihat = draft.tozihat;
    const lines = this.linesState();
    this.takeLines([...lines, line], lines.length);
    return line.clientUuid;
  }

  /** The first line of the item that is not a return line. */
  lineForKala(kalaId: ServerId): CartLine | undefined {
    return this.linesState().find((line) => sameId(line.kalaId, kalaId) && !line.aslClientUuid);
  }

  updateLineTeadad(clientUuid: string, text: string): void {
    this.updateLine(clientUuid, 'teadad', text);
  }

  updateLinePrice(clientUuid: string, text: string): void {
    this.updateLine(clientUuid, 'mablaghVahed', text);
  }

  updateLineDiscount(clientUuid: string, text: string): void {
    this.updateLine(clientUuid, 'takhfif', text);
  }

  updateLineTozihat(clientUuid: string, text: string): void {
    this.updateLine(clientUuid, 'tozihat', text);
  }

  removeLine(clientUuid: string): void {
    const lines = this.linesState();
    if (lines.some((line) => line.clientUuid === clientUuid)) {
      this.linesState.set(lines.filter((line) => line.clientUuid !== clientUuid));
    }
  }

  setHeaderDiscount(text: string): void {
    this.takhfifState.set(text || '0');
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

  /** Empties the cart; the device's tax flag and rounding unit stay. */
  clear(): void {
    this.linesState.set([]);
    this.customerIdState.set(null);
    this.customerClientUuidState.set(null);
    this.customerLabelState.set(GENERIC_CUSTOMER_LABEL);
    this.mizNameState.set(null);
    this.takhfifState.set('0');
    this.tozihatState.set('');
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
   * The cart takes the lines with the one at `index` added or raised, unless the register cannot
   * sell with that line's figures: then it refuses with a Persian message naming the item, and
   * the cart stays as it was. Every way of adding an item (a code, a search pick, a tile, a scale
   * label, the line sheet) comes through here.
   */
  private takeLines(lines: CartLine[], index: number): void {
    const totals = lenientTotals(toTotalsLines(lines), this.takhfifState() || '0', this.baMaliatState(), this.roundingUnitState());
    const refusal = addedLineRefusal(lines, index, totals);
    if (refusal) throw new Error(refusal);
    this.linesState.set(lines);
  }

  private replaceLine(index: number, line: CartLine): void {
    const lines = [...this.linesState()];
    lines[index] = line;
    this.linesState.set(lines);
  }

  private updateLine(clientUuid: string, field: LineField, text: string): void {
    const index = this.linesState().findIndex((line) => line.clientUuid === clientUuid);
    if (index >= 0) this.replaceLine(index, { ...this.linesState()[index], [field]: text });
  }
}

/** Server ids may reach the cart as numbers; they are compared as text. */
function sameId(a: ServerId | number, b: ServerId | number): boolean {
  return String(a) === String(b);
}
