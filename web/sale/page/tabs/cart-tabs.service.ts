import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';

import { CartService, GENERIC_CUSTOMER_LABEL, toFa } from '../../../sale-core';
import { POS_STORE, readCartTabs, uuid7, type CartSnapshot, type CartTab, type DeviceMeta } from '../../../store';

export const MAX_CART_TABS = 5;
/** Quiet time after the last cart change before the tabs are written. */
export const TAB_STORE_DELAY_MS = 150;

export function emptyTabCart(): CartSnapshot {
  return {
    lines: [],
    customerId: null,
    customerClientUuid: null,
    customerLabel: GENERIC_CUSTOMER_LABEL,
    mizName: null,
    takhfif: '0',
    tozihat: '',
  };
}

function newTab(count: number): CartTab {
  return { id: uuid7(), label: `فاکتور ${toFa(count)}`, cart: emptyTabCart(), editingSaleId: null, updatedAt: new Date().toISOString() };
}

/**
 * The ordinary carts the cashier keeps side by side, stored in the device record so they come back
 * after a restart. Every cart change is captured into the active tab and written once the cart has
 * been quiet for a moment; operations that change which tab is active write at once, so a restart
 * right after one loses nothing. A table's order is never captured: it has a record of its own.
 */
@Injectable({ providedIn: 'root' })
export class CartTabsService {
  private readonly store = inject(POS_STORE);
  private readonly cart = inject(CartService);
  private readonly tabsState = signal<readonly CartTab[]>([]);
  private readonly activeState = signal<string | null>(null);
  private readonly loadedState = signal(false);
  private readonly storeFailedState = signal(false);
  private pendingEdit: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly ready: Promise<void>;

  readonly tabs = this.tabsState.asReadonly();
  readonly activeTabId = this.activeState.asReadonly();
  readonly loaded = this.loadedState.asReadonly();
  readonly canAddTab = computed(() => this.tabsState().length < MAX_CART_TABS);
  /** The last write of the tabs failed; cleared by the next one that succeeds. */
  readonly storeFailed = this.storeFailedState.asReadonly();

  constructor() {
    effect(() => {
      const cart = this.cart.snapshot();
      if (!this.loadedState() || cart.mizName) return;
      untracked(() => {
        this.capture(cart);
        this.schedule();
      });
    });
    this.ready = this.load();
  }

  /** Resolves once `load` has ended, whether or not the tabs could be read. */
  whenLoaded(): Promise<void> {
    return this.ready;
  }

  /**
   * Reads the stored tabs and loads the active one's cart. A tab's lines that a stored sale holds
   * are never offered again (the register stopped between storing a sale and emptying its tab): they
   * are left out, and a tab left with none holds an empty cart. When the device record or the sales
   * cannot be read the tabs stay unloaded: writing a fresh tab list then would wipe the stored carts.
   */
  async load(): Promise<void> {
    if (this.loadedState()) return;
    try {
      const meta = await this.store.getMeta();
      const stored = readCartTabs(meta).slice(0, MAX_CART_TABS);
      const read = stored.length > 0 ? stored : [newTab(1)];
      const tabs = await Promise.all(read.map((tab) => this.withoutSold(tab)));
      const active = tabs.find((t) => t.id === meta.activeCartTabId) ?? tabs[0];
      this.pendingEdit = active.editingSaleId ?? null;
      this.tabsState.set(tabs);
      this.activeState.set(active.id);
      if (!this.cart.mizName()) this.cart.restore(active.cart);
      this.loadedState.set(true);
      if (tabs.some((tab, i) => tab !== read[i])) await this.flushNow();
    } catch (err) {
      console.error('[tabs] reading the cart tabs failed', err);
    }
  }

  /**
   * The tab without the lines a stored sale holds; the same tab when it has none of them. The
   * provisional sale a tab edits holds the tab's lines as long as it is provisional.
   */
  private async withoutSold(tab: CartTab): Promise<CartTab> {
    const lines = tab.cart?.lines ?? [];
    if (lines.length === 0) return tab;
    const edited = tab.editingSaleId == null ? undefined : await this.store.getSale(tab.editingSaleId);
    const except = edited?.vaziat === 'movaghat' ? (edited.id ?? null) : null;
    const sold = await this.store.soldLineUuids(lines.map((l) => l.clientUuid), except);
    if (sold.size === 0) return tab;
    console.warn('[tabs] a tab held lines of a stored sale; they are left out', tab.id);
    const left = lines.filter((l) => !sold.has(l.clientUuid));
    const cart = left.length > 0 ? { ...tab.cart, lines: left } : emptyTabCart();
    return { ...tab, cart, editingSaleId: left.length > 0 ? tab.editingSaleId : null };
  }

  /** The edit mark the active tab had at start-up, once. */
  consumePendingEdit(): number | null {
    const edit = this.pendingEdit;
    this.pendingEdit = null;
    return edit;
  }

  addTab(): Promise<void> {
    const tabs = this.tabsState();
    if (!this.loadedState() || tabs.length >= MAX_CART_TABS) return Promise.resolve();
    this.captureCurrent();
    const tab = newTab(tabs.length + 1);
    this.tabsState.set([...this.tabsState(), tab]);
    this.activeState.set(tab.id);
    this.cart.restore(tab.cart);
    return this.flushNow();
  }

  switchTo(id: string): Promise<void> {
    if (!this.loadedState() || id === this.activeState()) return Promise.resolve();
    this.captureCurrent();
    const tab = this.tabsState().find((t) => t.id === id);
    if (tab) {
      this.activeState.set(tab.id);
      this.cart.restore(tab.cart);
    }
    return this.flushNow();
  }

  /** Drops the tab and its cart; when it was active, the tab before it takes over. */
  closeTab(id: string): Promise<void> {
    const tabs = this.tabsState();
    const index = tabs.findIndex((t) => t.id === id);
    if (!this.loadedState() || tabs.length <= 1 || index < 0) return Promise.resolve();
    const rest = tabs.filter((t) => t.id !== id);
    this.tabsState.set(rest);
    if (this.activeState() === id) {
      const next = rest[Math.max(0, index - 1)];
      this.activeState.set(next.id);
      this.cart.restore(next.cart);
    }
    return this.flushNow();
  }

  setEditingForActive(saleId: number | null): Promise<void> {
    const active = this.activeTab();
    if (!active || active.editingSaleId === saleId) return Promise.resolve();
    this.updateActive({ editingSaleId: saleId });
    return this.flushNow();
  }

  /**
   * A stored sale took the tab's cart (its stored copy is emptied already): the tab takes the cart
   * as it is now when it is the active one and holds an ordinary cart, else an empty cart, and
   * loses its edit mark.
   */
  emptied(id: string): Promise<void> {
    if (!this.loadedState()) return Promise.resolve();
    const current = this.cart.snapshot();
    const cart = id === this.activeState() && !current.mizName ? current : emptyTabCart();
    const updatedAt = new Date().toISOString();
    this.tabsState.update((tabs) => tabs.map((t) => (t.id === id ? { ...t, cart, editingSaleId: null, updatedAt } : t)));
    return this.flushNow();
  }

  /**
   * The caller has just emptied the cart: the active tab takes it and loses its edit mark. With
   * `letGo`, the cart key whose card charges the cart let go loses its card order reference in the
   * same write.
   */
  async clearActive(letGo?: string): Promise<void> {
    if (!this.loadedState() || !this.activeTab()) {
      if (letGo) await this.store.letCartGo(letGo);
      return;
    }
    this.updateActive({ cart: this.cart.snapshot(), editingSaleId: null, updatedAt: new Date().toISOString() });
    return this.flushNow(letGo);
  }

  /** Keeps an ordinary cart in the active tab and writes the tabs at once. */
  flushActive(): Promise<void> {
    if (!this.loadedState()) return Promise.resolve();
    this.captureCurrent();
    return this.flushNow();
  }

  /**
   * The tabs as stored, with the active one holding `cart`, for a write that stores them together
   * with something else (a held cart); the tabs in memory follow the cart on their own.
   */
  storedWithActive(cart: CartSnapshot): Pick<DeviceMeta, 'cartTabs' | 'activeCartTabId'> | undefined {
    if (!this.loadedState()) return undefined;
    const id = this.activeState();
    const updatedAt = new Date().toISOString();
    return { cartTabs: this.tabsState().map((t) => (t.id === id ? { ...t, cart, updatedAt } : t)), activeCartTabId: id };
  }

  /** Puts the active tab's cart back into the cart (an empty one while the tabs are unread). */
  restoreActive(): void {
    const active = this.activeTab();
    if (active) this.cart.restore(active.cart);
    else this.cart.clear();
  }

  private activeTab(): CartTab | undefined {
    const id = this.activeState();
    return this.tabsState().find((t) => t.id === id);
  }

  private captureCurrent(): void {
    const cart = this.cart.snapshot();
    if (!cart.mizName) this.capture(cart);
  }

  private capture(cart: CartSnapshot): void {
    this.updateActive({ cart, updatedAt: new Date().toISOString() });
  }

  private updateActive(patch: Partial<CartTab>): void {
    const id = this.activeState();
    this.tabsState.update((tabs) => tabs.map((t) => (t.id === id ? { ...t, ...patch } : t)));
  }

  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flushNow(), TAB_STORE_DELAY_MS);
  }

  private async flushNow(letGo?: string): Promise<void> {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (!this.loadedState()) return;
    try {
      const patch = { cartTabs: [...this.tabsState()], activeCartTabId: this.activeState() };
      if (letGo) await this.store.letCartGo(letGo, patch);
      else await this.store.setMeta(patch);
      this.storeFailedState.set(false);
    } catch (err) {
      console.error('[tabs] storing the cart tabs failed', err);
      this.storeFailedState.set(true);
    }
  }
}
