import { Injectable, inject } from '@angular/core';

import { toFa } from '../../text';
import { POS_STORE, readCardOrderRefs, readCartTabs, uuid7, type MetaLike } from '../../store';

/** What names a cart for its card charges: the sale being edited, the table, the active tab. */
export interface CartKeyParts {
  editClientUuid: string | null;
  mizName: string | null;
  activeTabId: string | null;
}

/** The tab of a register whose only cart was never given a tab of its own. */
const MAIN_TAB = 'main';

/** The key a cart's order reference is kept under: "edit:…", "miz:…" or "tab:…"; `cartNameOf` reads it back. */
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
   * What the cashier calls the cart a charge was made for (a held cart included), or null when no
   * cart holds its reference now: the cart was sold, emptied, cancelled or closed.
   */
  async cartNameOf(orderRef: string): Promise<string | null> {
    const named = cartNameOf(await this.store.getMeta(), orderRef);
    if (named) return named;
    const held = (await this.store.allHeldOrders()).find((h) => h.cardOrderRef === orderRef);
    return held ? `فاکتور معلق «${toFa(held.label)}»` : null;
  }

  /** Forgets the cart's reference once the cart is emptied. */
  drop(cartKey: string): Promise<void> {
    return this.store.setCardOrderRef(cartKey, null);
  }
}

/**
 * The cart that holds `orderRef` by the name the sale screen shows it under: the table, the tab's
 * label, or the sale being edited. Null when no cart holds it (the cart was sold or emptied).
 */
export function cartNameOf(meta: MetaLike, orderRef: string): string | null {
  const key = Object.entries(readCardOrderRefs(meta)).find(([, ref]) => ref === orderRef)?.[0];
  if (!key) return null;
  const [kind, ...rest] = key.split(':');
  const id = rest.join(':');
  if (kind === 'miz') return `میز ${id}`;
  if (kind === 'edit') return 'فاکتوری که ویرایش میشد';
  if (kind !== 'tab') return null;
  const tabs = readCartTabs(meta);
  return (tabs.find((t) => t.id === id) ?? (id === MAIN_TAB ? tabs[0] : undefined))?.label ?? null;
}
