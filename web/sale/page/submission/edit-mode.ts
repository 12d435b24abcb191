import { computed, signal } from '@angular/core';

import type { CartService } from '../../../sale-core';
import type { CartLine, CartSnapshot, Customer, Kala, Sale } from '../../../store';
import { heldLabel } from '../tables/held-carts';
import * as T from './texts';

/** What edit mode reads and calls outside itself. */
export interface EditDeps {
  cart: Pick<CartService, 'snapshot' | 'restore' | 'lineCount'>;
  pageError: { set(text: string): void };
  readSale(id: number): Promise<Sale | undefined>;
  readSales(): Promise<readonly Sale[]>;
  readKala(): Promise<readonly Kala[]>;
  readCustomers(): Promise<readonly Customer[]>;
  /** Holds the cart with its card order reference; false when another hold is being written. */
  hold(cart: CartSnapshot, label: string): Promise<boolean>;
  /**
   * Before the cart is replaced without being kept (another edit's copy, a table's order): true
   * once it may, asking first when it carries a card charge, which a yes lets go.
   */
  mayReplaceCart(): Promise<boolean>;
  tableMode(): boolean;
  resetPanel(): void;
  focusBarcode(): void;
  openNote(): void;
  /** The active cart tab remembers which sale it edits, so a later page can take the edit up again. */
  markActiveTab(saleId: number | null): void;
  /** The route still carries the sale to edit. */
  routeHasEdit(): boolean;
  navigate(url: string, options: { replaceUrl: boolean }): Promise<unknown>;
}

/**
 * The edited sale as a cart: its lines named from the catalogue, its party's name, and the card
 * charges a provisional sale kept from the cart it was saved from.
 */
export function cartOfSale(sale: Sale, kala: readonly Kala[], customers: readonly Customer[]): CartSnapshot {
  const byId = new Map(kala.map((k) => [String(k.id), k]));
  const lines: CartLine[] = sale.kalaList.map((l) => {
    const item = byId.get(String(l.kalaId));
    return { ...l, kalaName: item?.name ?? String(l.kalaId), vahedName: item?.vahedName ?? '' };
  });
  const party = customers.find(
    (c) =>
      (c.id !== null && sale.customerId !== null && String(c.id) === String(sale.customerId)) ||
      (sale.customerClientUuid !== null && c.clientUuid === sale.customerClientUuid),
  );
  return {
    lines,
    customerId: sale.customerId,
    customerClientUuid: sale.customerClientUuid,
    customerLabel: party?.name ?? '',
    mizName: sale.mizName,
    takhfif: sale.takhfif,
    tozihat: sale.tozihat ?? '',
    ...(sale.cardCharges?.length ? { charges: sale.cardCharges.map((c) => ({ ...c })) } : {}),
  };
}

const saleId = (value: number) => Number.isSafeInteger(value) && value > 0;

/**
 * A provisional sale loaded into the cart to be changed or settled. The page enters it from the
 * route (`startEdit`) or from a cart tab that was editing it (`resumeEditFromDraft`), and leaves it
 * once the edit is saved or dropped.
 */
export class SaleEditModel {
  private readonly saleState = signal<Sale | null>(null);
  /** Bumped by every start, so a slow read never loads a sale the page has moved past. */
  private token = 0;

  readonly sale = this.saleState.asReadonly();
  readonly editing = computed(() => this.saleState() !== null);
  readonly clientUuid = computed(() => this.saleState()?.clientUuid ?? null);

  constructor(private readonly d: EditDeps) {}

  async startEdit(id: number): Promise<void> {
    if (this.saleState()?.id === id) return;
    this.d.pageError.set('');
    const token = ++this.token;
    const [sale, sales, kala, customers] = saleId(id)
      ? await Promise.all([this.d.readSale(id), this.d.readSales(), this.d.readKala(), this.d.readCustomers()])
      : [undefined, [], [], []];
    if (token !== this.token) return;
    if (!sale || sale.noe !== 'forosh') return this.d.pageError.set(T.EDIT_NOT_FOUND);
    if (sales.some((s) => s.noe === 'bargasht' && s.aslClientUuid === sale.clientUuid)) {
      return this.d.pageError.set(T.EDIT_HAS_RETURN);
    }
    // A cart of another edit is that sale's copy and goes, its card charges only once the cashier
    // lets them go; anything else is the cashier's and is kept.
    if (this.d.cart.lineCount() > 0 && !this.editing() && !this.d.tableMode()) {
      const current = this.d.cart.snapshot();
      const held = await this.d.hold(current, heldLabel(current, true));
      if (token !== this.token) return;
      if (!held) return this.d.pageError.set(T.HOLD_BUSY);
    } else if (this.d.cart.lineCount() > 0) {
      const replaced = this.saleState();
      if (!(await this.d.mayReplaceCart())) {
        // The cashier keeps the edit on the page: the route names it again.
        if (token === this.token && replaced?.id !== undefined) await this.d.navigate(`/sale?edit=${replaced.id}`, { replaceUrl: true });
        return;
      }
      if (token !== this.token) return;
    }
    this.d.resetPanel();
    this.d.cart.restore(cartOfSale(sale, kala, customers));
    if (sale.tozihat) this.d.openNote();
    this.enter(sale);
    this.d.focusBarcode();
  }

  /** The active tab was editing this sale when the page last closed; its cart is already loaded. */
  async resumeEditFromDraft(id: number): Promise<void> {
    if (this.d.tableMode()) return;
    const token = ++this.token;
    const sale = saleId(id) ? await this.d.readSale(id) : undefined;
    if (token !== this.token) return;
    if (!sale || sale.noe !== 'forosh') return this.d.pageError.set(T.EDIT_RESUME_FAILED);
    this.enter(sale);
  }

  /** The edit is over; the route loses the sale so a reload or Back does not start it again. */
  async finishEdit(): Promise<void> {
    this.token++;
    if (this.saleState() !== null) {
      this.saleState.set(null);
      if (!this.d.tableMode()) this.d.markActiveTab(null);
    }
    if (this.d.routeHasEdit()) await this.d.navigate('/sale', { replaceUrl: true });
  }

  private enter(sale: Sale): void {
    this.saleState.set(sale);
    if (!this.d.tableMode() && sale.id !== undefined) this.d.markActiveTab(sale.id);
  }
}
