import { Injectable, inject } from '@angular/core';

import { holdsChargedLines } from '../../sale-core/charge-rule';
import { toFa } from '../../text';
import {
  POS_STORE,
  readCardOrderRefs,
  readCartTabs,
  uuid7,
  type CardTxn,
  type CartSnapshot,
  type HeldOrder,
  type MetaLike,
  type Sale,
  type TableOrder,
} from '../../store';

/** What names a cart for its card charges: the sale being edited, the table, the active tab. */
export interface CartKeyParts {
  editClientUuid: string | null;
  mizName: string | null;
  activeTabId: string | null;
}

/** The tab of a register whose only cart was never given a tab of its own. */
const MAIN_TAB = 'main';

/** The key a cart's order reference is kept under: "edit:…", "miz:…" or "tab:…". */
export function cardOrderKey({ editClientUuid, mizName, activeTabId }: CartKeyParts): string {
  if (editClientUuid) return `edit:${editClientUuid}`;
  if (mizName) return `miz:${mizName}`;
  return `tab:${activeTabId || MAIN_TAB}`;
}

/**
 * One order reference per cart, under which all of the cart's card charges go. Kept in the device
 * record, not in a page: every table opens a new page instance and a restart restores the tabs,
 * and a cart that got a new reference could be charged again while its earlier charge is open.
 */
@Injectable({ providedIn: 'root' })
export class CardOrderRefs {
  private readonly store = inject(POS_STORE);

  /** The cart's reference, made and kept on first use. */
  async refFor(cartKey: string): Promise<string> {
    const known = readCardOrderRefs(await this.store.getMeta())[cartKey];
    if (known) return known;
    const made = uuid7();
    await this.store.setCardOrderRef(cartKey, made);
    return made;
  }

  /** The cart's reference, or null when it has none yet. */
  async peek(cartKey: string): Promise<string | null> {
    return readCardOrderRefs(await this.store.getMeta())[cartKey] ?? null;
  }

  /** Hands a cart's reference to the key it goes on under (a table's order moved to another table). */
  async move(fromKey: string, toKey: string): Promise<void> {
    const known = readCardOrderRefs(await this.store.getMeta())[fromKey];
    if (!known) return;
    await this.store.setCardOrderRef(toKey, known);
    await this.store.setCardOrderRef(fromKey, null);
  }

  /**
   * What the cashier calls the cart that holds the charge (a tab, a table, a held cart, a sale being
   * edited, a provisional sale), or null when no cart holds it now: the cart was sold, emptied,
   * cancelled or closed, or let the charge go when one of its lines changed.
   */
  async cartNameOf(txn: HeldCharge): Promise<string | null> {
    return (await this.cartNamesOf([txn]))[0] ?? null;
  }

  /** `cartNameOf` for each charge, the kept carts read once for all of them. */
  async cartNamesOf(txns: readonly HeldCharge[]): Promise<(string | null)[]> {
    if (txns.length === 0) return [];
    const [meta, held, tables, sales] = await Promise.all([
      this.store.getMeta(),
      this.store.allHeldOrders(),
      this.store.allTableOrders(),
      this.store.salesKeepingCardTxns(txns.map((t) => t.clientUuid)),
    ]);
    const kept: KeptCarts = { meta, held, tables, sales };
    return txns.map((txn) => cartNameOf(kept, txn));
  }

  /** Forgets the cart's reference once the cart is emptied. */
  drop(cartKey: string): Promise<void> {
    return this.store.setCardOrderRef(cartKey, null);
  }
}

/** A charge as far as the carts that may hold it look at it. */
export type HeldCharge = Pick<CardTxn, 'clientUuid' | 'orderRef' | 'cartLines'>;

/** The carts the register keeps: the tabs (in the device record), the held carts, the tables' orders, the provisional sales. */
export interface KeptCarts {
  meta: MetaLike;
  held: readonly HeldOrder[];
  tables: readonly TableOrder[];
  sales: readonly Sale[];
}

/**
 * Whether a kept cart holds the charge. A cart that keeps its charges holds those it lists; one
 * kept before carts kept them holds a charge under its reference (`underRef`) while it holds the
 * charge's lines exactly as they were (any lines, for an attempt that kept none).
 */
export function keptCartHolds(cart: CartSnapshot | undefined, txn: HeldCharge, underRef: boolean): boolean {
  if (!cart) return false;
  if (cart.charges) return cart.charges.some((c) => c.clientUuid === txn.clientUuid);
  if (!underRef) return false;
  const lines = cart.lines ?? [];
  return txn.cartLines ? holdsChargedLines(txn.cartLines, lines) : lines.length > 0;
}

/**
 * The cart that holds the charge, by the name the sale screen shows it under: the tab's label (a
 * tab editing a sale is that sale's), the table, the held cart, the provisional sale. Null when
 * no kept cart holds it.
 */
export function cartNameOf({ meta, held, tables, sales }: KeptCarts, txn: HeldCharge): string | null {
  const refs = readCardOrderRefs(meta);
  const underRef = (key: string) => refs[key] === txn.orderRef;
  const editRef = Object.entries(refs).some(([key, ref]) => key.startsWith('edit:') && ref === txn.orderRef);
  const tabs = readCartTabs(meta);
  const tab = tabs.find((t, i) => {
    const editing = t.editingSaleId != null;
    const own = editing ? editRef : underRef(`tab:${t.id}`) || (i === 0 && underRef(`tab:${MAIN_TAB}`));
    return keptCartHolds(t.cart, txn, own);
  });
  if (tab) return tab.editingSaleId != null ? 'فاکتوری که ویرایش میشد' : tab.label;
  const table = tables.find((o) => keptCartHolds(o.cart, txn, underRef(`miz:${o.mizName}`)));
  if (table) return `میز ${table.mizName}`;
  const parked = held.find((h) => keptCartHolds(h.cart, txn, h.cardOrderRef === txn.orderRef));
  if (parked) return `فاکتور معلق «${toFa(parked.label)}»`;
  const kept = sales.find((s) => s.vaziat === 'movaghat' && (s.cardCharges ?? []).some((c) => c.clientUuid === txn.clientUuid));
  return kept ? `فاکتور موقت ${toFa(kept.shomareDastgah)}` : null;
}
