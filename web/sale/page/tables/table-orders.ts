import { DestroyRef, Injector, computed, effect, inject, signal, untracked } from '@angular/core';
import { ActivatedRoute, Router } from '@angular/router';

import { OperatorSessionService } from '../../../access';
import { CardOrderRefs, CardReaderService, cardOrderKey } from '../../../payment/card';
import { POS_PRINTER } from '../../../print';
import { DeviceSessionService } from '../../../sync';
import { HeldOrdersService } from '../../held-orders.service';
import { CartSnapshot, HeldOrder, POS_STORE, type Miz, type TableOrder } from '../../../store';
import type { SalePageContext, SaleTableOrders } from '../context';
import { CartTabsService } from '../tabs';
import { KITCHEN_NOTHING_NEW, kitchenSentText, planKitchenSend } from './kitchen-send';
import { CartHolder, type CartPlace } from './cart-holder';
import { CLOSE_TAB, REMOVE_HELD, unsettledChargeNote, type DropQuestion, type DropTexts } from './drop-question';
import { RESTORE_OVER_TABLE_REFUSED, emptyCart, heldLabel } from './held-carts';
import { TableOrderQueue } from './table-order-queue';
import { TRANSFER_FAILED, TRANSFER_OLD_LEFT, TRANSFER_TARGET_TAKEN, freeTablesForTransfer, tableTitle } from './transfer';

/** Held carts and the order of the table the page is on (query parameter `miz`). */
export class SaleTableOrdersModel implements SaleTableOrders {
  private readonly store = inject(POS_STORE);
  private readonly router = inject(Router);
  readonly held = inject(HeldOrdersService);
  private readonly holder = inject(CartHolder);
  readonly tabs = inject(CartTabsService);
  private readonly queue = inject(TableOrderQueue);
  // Taken when a send runs: the printer service is only needed on a table.
  private readonly injector = inject(Injector);
  private readonly device = inject(DeviceSessionService);
  private readonly operator = inject(OperatorSessionService);
  private readonly cardRefs = inject(CardOrderRefs);
  private readonly cardReader = inject(CardReaderService);
  /** A send is printing; a second press is ignored rather than printing every ticket twice. */
  readonly sending = signal(false);
  /** What the last send of a table printed, for its bar; a failed ticket is the page's alert. */
  private readonly kitchenNotice = signal<{ mizName: string; text: string } | null>(null);

  readonly activeMizName = signal<string | null>(null);
  /** The last send's outcome, while the page is on the table it was for. */
  readonly kitchenStatus = computed(() => {
    const notice = this.kitchenNotice();
    return notice !== null && notice.mizName === this.activeMizName() ? notice.text : '';
  });
  readonly tableOrderId = signal<number | null>(null);
  readonly tableSentQty = signal<Readonly<Record<string, string>>>({});
  readonly tableMode = computed(() => this.activeMizName() !== null);
  /** The open table as the bar names it. */
  readonly activeMizTitle = computed(() => tableTitle(this.activeMizName() ?? ''));
  readonly activeTabId = this.tabs.activeTabId;
  /** Tabs hold ordinary carts only: not on a table, not while a sale is edited or returned. */
  readonly tabsEnabled = computed(
    () => this.tabs.loaded() && !this.tableMode() && !this.page.submission.editing() && !this.page.submission.returnMode(),
  );
  readonly showHeld = signal(false);
  readonly showTransfer = signal(false);
  /** The order is moving to another table; its saves wait until the move is done. */
  readonly moving = signal(false);
  private readonly mizList = signal<readonly Miz[]>([]);
  private readonly tableOrdersList = signal<readonly TableOrder[]>([]);
  readonly freeTablesForTransfer = computed(() => freeTablesForTransfer(this.mizList(), this.tableOrdersList(), this.activeMizName()));
  /** The held cart waiting for the cashier to agree to hold the current cart first. */
  readonly restorePending = signal<HeldOrder | null>(null);
  /** The question before a held cart or a tab with a card payment no sale took is dropped. */
  readonly dropQuestion = signal<DropQuestion | null>(null);
  private previousMiz: string | null = null;
  /** Bumped on every table switch so a late lookup never loads a table the page has left. */
  private contextToken = 0;

  constructor(private readonly page: SalePageContext) {
    const stopListening = this.queue.onSaved((name, id) => {
      if (this.activeMizName() === name) this.tableOrderId.set(id);
    });
    const route = inject(ActivatedRoute, { optional: true });
    const sub = route?.queryParamMap.subscribe((params) => this.followQuery(params.get('miz')));
    inject(DestroyRef).onDestroy(() => {
      sub?.unsubscribe();
      stopListening();
    });
    if (!route) this.followQuery(null);
    effect(() => {
      const name = this.activeMizName();
      const cart = this.page.cart.snapshot();
      if (!name || this.moving()) return;
      untracked(() => void this.persistTableOrder(name, cart));
    });
    effect(() => {
      if (this.tabs.storeFailed()) untracked(() => this.page.pageError.set(STORE_FAILED));
    });
  }

  switchTab(id: string): void {
    if (this.tabActionsAllowed()) void this.tabs.switchTo(id).then(() => this.afterTabChange());
  }

  /** A tab whose cart has a card payment no sale took is closed only once the cashier agrees. */
  closeTab(event: Event, id: string): void {
    event.stopPropagation();
    if (!this.tabActionsAllowed()) return;
    const key = tabKey(id);
    const cart = id === this.tabs.activeTabId() ? this.page.cart.snapshot() : this.tabs.tabs().find((t) => t.id === id)?.cart;
    void this.run(async () => this.askBeforeDrop(cart, await this.cardRefs.peek(key), CLOSE_TAB, () => this.closeTabNow(id)));
  }

  /** Closes the tab; its card reference goes with it (an open or unused charge stays in the review list). */
  private async closeTabNow(id: string): Promise<void> {
    if (!this.tabActionsAllowed()) return;
    await this.tabs.closeTab(id);
    if (!this.tabs.tabs().some((t) => t.id === id)) await this.cardRefs.drop(tabKey(id));
    this.afterTabChange();
  }

  addTab(): void {
    if (this.tabActionsAllowed() && this.tabs.canAddTab()) void this.tabs.addTab().then(() => this.afterTabChange());
  }

  setEditingForActive(saleId: number | null): void {
    if (!this.tableMode()) void this.tabs.setEditingForActive(saleId);
  }

  consumePendingEdit(): number | null {
    return this.tabs.consumePendingEdit();
  }

  private tabActionsAllowed(): boolean {
    return this.tabsEnabled() && !this.page.submitting();
  }

  private afterTabChange(): void {
    this.page.paymentPanel()?.reset();
    this.page.focusBarcode();
  }

  toggleHeld(): void {
    this.showHeld.update((open) => !open);
  }

  /** The cart on the page: its card order key, and the table when it is a table's order. */
  private place(): CartPlace {
    const mizName = this.activeMizName();
    return {
      cartKey: cardOrderKey({ editClientUuid: this.page.submission.editClientUuid(), mizName, activeTabId: this.tabs.activeTabId() }),
      mizName,
      sentQty: this.tableSentQty(),
    };
  }

  /** A second press while the hold is written (a key's repeat, a double click) holds nothing more. */
  holdOrder(): void {
    if (this.page.submitting() || this.holder.busy() || this.page.submission.cancelAsked()) return;
    const cart = this.page.cart.snapshot();
    if (cart.lines.length === 0) return;
    void this.run(async () => {
      if (!(await this.holder.hold(this.place(), heldLabel(cart)))) return;
      this.page.paymentPanel()?.reset();
      this.page.focusBarcode();
    });
  }

  restoreHeld(held: HeldOrder): void {
    if (this.page.submitting() || this.holder.busy()) return;
    this.showHeld.set(false);
    const hasLines = this.page.cart.lineCount() > 0;
    if (this.tableMode() && hasLines) {
      this.page.pageError.set(RESTORE_OVER_TABLE_REFUSED);
    } else if (hasLines) {
      this.restorePending.set(held);
    } else {
      void this.run(() => this.doRestoreHeld(held));
    }
  }

  holdThenRestore(): void {
    const held = this.restorePending();
    this.restorePending.set(null);
    if (!held || this.page.submitting() || this.holder.busy()) return;
    const cart = this.page.cart.snapshot();
    void this.run(async () => {
      if (!(await this.holder.hold(this.place(), heldLabel(cart, true)))) return;
      // A line scanned while the hold was written is a new cart; the held one waits in the list.
      if (this.page.cart.lineCount() === 0) await this.doRestoreHeld(held);
    });
  }

  cancelRestore(): void {
    this.restorePending.set(null);
    this.page.focusBarcode();
  }

  /** A held cart that carries a card payment no sale took is deleted only once the cashier agrees. */
  removeHeld(held: HeldOrder): void {
    const id = held.id;
    if (id === undefined) return;
    void this.run(() => this.askBeforeDrop(held.cart, held.cardOrderRef ?? null, REMOVE_HELD, () => this.held.remove(id)));
  }

  /**
   * Drops at once a kept cart that carries no card charge in doubt or paid and taken by no sale
   * (those it lists, and those under its card reference); otherwise asks first, naming the
   * charge, as cancelling a sale does: the charges then wait in the review list.
   */
  private async askBeforeDrop(cart: CartSnapshot | undefined, orderRef: string | null, texts: DropTexts, drop: () => Promise<void>): Promise<void> {
    if (this.dropQuestion()) return;
    const ids = new Set((cart?.charges ?? []).map((c) => c.clientUuid));
    const charge = await this.cardReader.unsettledTotal({ orderRef, ids });
    if (!charge) return drop();
    const note = unsettledChargeNote(charge.amount, charge.open, texts.after);
    this.dropQuestion.set({ ...texts, note, drop: () => void this.run(drop) });
  }

  confirmDrop(): void {
    const question = this.dropQuestion();
    this.dropQuestion.set(null);
    question?.drop();
  }

  dismissDrop(): void {
    this.dropQuestion.set(null);
    this.page.focusBarcode();
  }

  /**
   * Saves the table's order through its queue. A held cart naming another table becomes this
   * table's order; the record always carries the table's name.
   */
  persistTableOrder(name: string, cart: CartSnapshot = this.page.cart.snapshot()): Promise<void> {
    return this.queue.save(name, cart, { ...this.tableSentQty() });
  }

  /**
   * Prints, station after station, what the kitchen has not had yet. Each ticket's lines count as
   * sent as soon as it printed, so a retry after a failure prints only the stations that did not.
   * What was sent is written onto the table's stored order alone, never from the cart: the page
   * may be on another table, or the table settled, by the time a ticket has printed.
   */
  async sendToKitchen(): Promise<void> {
    const mizName = this.activeMizName();
    if (!mizName || this.sending() || this.moving() || this.page.submitting() || this.queue.isSending(mizName)) return;
    this.sending.set(true);
    // A send empties the page's alert as a lookup does: a retry must not leave the last failure showing.
    this.page.pageError.set('');
    this.kitchenNotice.set(null);
    try {
      // The button comes back only once the order is saved, so a send that looks done is done.
      await this.queue.sending(mizName, () => this.printTickets(mizName));
    } finally {
      this.sending.set(false);
    }
  }

  private async printTickets(mizName: string): Promise<void> {
    try {
      const plan = planKitchenSend(this.page.cart.lines(), this.tableSentQty(), this.page.kalaList(), await this.store.allIstgah());
      const commit = (ids: readonly string[]) => {
        const sent = Object.fromEntries(ids.map((id) => [id, plan.sentAfter[id]]));
        if (this.activeMizName() === mizName) this.tableSentQty.update((known) => ({ ...known, ...sent }));
        return this.queue.markSent(mizName, sent);
      };
      await commit(plan.settledIds);
      const printed: string[] = [];
      const tell = (text: string) => this.kitchenNotice.set({ mizName, text });
      for (const ticket of plan.tickets) {
        try {
          await this.injector.get(POS_PRINTER).printKitchenTicket({
            istgahName: ticket.istgah.name,
            mizName,
            shomareDastgah: this.device.dastgah()?.code ?? '',
            karbarName: this.operator.operator()?.name ?? '',
            tarikh: new Date().toISOString(),
            lines: ticket.lines,
          });
        } catch (err) {
          console.error('[miz] kitchen ticket failed', err);
          this.page.pageError.set(`چاپ سفارش ${ticket.istgah.name} ناموفق بود؛ دوباره ارسال کنید.`);
          if (printed.length > 0) tell(kitchenSentText(printed));
          return;
        }
        printed.push(ticket.istgah.name);
        await commit(ticket.lineIds);
      }
      tell(printed.length > 0 ? kitchenSentText(printed) : KITCHEN_NOTHING_NEW);
    } catch (err) {
      console.error('[miz] sending to the kitchen failed', err);
      this.page.pageError.set('ارسال به آشپزخانه ناموفق بود.');
    }
  }

  /** A dialog of these pieces is open and takes the keyboard. */
  keyboardTaken(): boolean {
    return this.showTransfer() || this.restorePending() !== null || this.dropQuestion() !== null;
  }

  /** Opens the table picker over fresh lists, so a table taken meanwhile is not offered. */
  openTransfer(): void {
    if (!this.tableMode() || this.moving() || this.page.submitting()) return;
    void this.run(async () => {
      const [mizList, orders] = await Promise.all([this.store.allMiz(), this.store.allTableOrders()]);
      this.mizList.set(mizList);
      this.tableOrdersList.set(orders);
      if (this.tableMode()) this.showTransfer.set(true);
    });
  }

  closeTransfer(): void {
    this.showTransfer.set(false);
    this.page.focusBarcode();
  }

  /**
   * Moves the order to another table: it is stored under the new table first, and only then is the
   * old record deleted, by its own id, so a failure at any step leaves the order stored somewhere.
   */
  async onTransferPick(name: string): Promise<void> {
    this.closeTransfer();
    const from = this.activeMizName();
    const to = name.trim();
    if (!from || !to || to === from || this.moving() || this.page.submitting()) return;
    this.moving.set(true);
    this.contextToken++;
    try {
      // Tickets still printing are recorded on the order before it moves.
      await this.queue.sendDone(from);
      await this.queue.idle(from);
      const target = await this.store.getTableOrderByMiz(to);
      if ((target?.cart?.lines?.length ?? 0) > 0) {
        this.page.pageError.set(TRANSFER_TARGET_TAKEN(to));
        return;
      }
      const old = await this.store.getTableOrderByMiz(from);
      await this.queue.saveOrThrow(to, this.page.cart.snapshot(), { ...this.tableSentQty() });
      this.page.cart.setMiz(to);
      this.tableOrderId.set(null);
      this.activeMizName.set(to);
      this.previousMiz = to;
      await this.cardRefs.move(`miz:${from}`, `miz:${to}`).catch((err) => console.error('[miz] moving the card order reference failed', err));
      if (old?.id !== undefined) {
        await this.queue.removeById(from, old.id).catch((err) => {
          console.error('[miz] deleting the moved order failed', err);
          this.page.pageError.set(TRANSFER_OLD_LEFT(from, to));
        });
      }
      await this.router.navigate(['/sale'], { queryParams: { miz: to }, replaceUrl: true });
    } catch (err) {
      console.error('[miz] moving the order failed', err);
      if (this.activeMizName() === from) this.page.pageError.set(TRANSFER_FAILED);
    } finally {
      this.moving.set(false);
    }
  }

  /** Ends table mode after the sale was settled and deletes the order once pending saves are in. */
  async settleTable(): Promise<void> {
    const name = this.activeMizName();
    if (!name) return;
    this.leaveTable();
    await this.queue.remove(name);
    await this.router.navigate(['/miz']);
  }

  private async doRestoreHeld(held: HeldOrder): Promise<void> {
    this.page.paymentPanel()?.reset();
    await this.holder.restore(held, this.place());
    this.page.focusBarcode();
  }

  private followQuery(miz: string | null): void {
    const value = miz && miz.trim() ? miz : null;
    if (value === this.previousMiz) {
      // Back on the sale page after leaving a table's page: the ordinary cart comes back.
      if (!value && this.page.cart.mizName()) this.tabs.restoreActive();
      return;
    }
    const old = this.previousMiz;
    this.previousMiz = value;
    void this.run(() => this.loadTableContext(value, old));
  }

  async loadTableContext(name: string | null, _previous: string | null): Promise<void> {
    const token = ++this.contextToken;
    if (!name) {
      this.leaveTable();
      return;
    }
    this.activeMizName.set(null);
    await this.tabs.whenLoaded();
    if (token !== this.contextToken) return;
    await this.tabs.flushActive();
    await this.queue.idle(name);
    const order = await this.unsold(name, await this.store.getTableOrderByMiz(name));
    if (token !== this.contextToken) return;
    if (order) {
      this.page.cart.restore({ ...order.cart, mizName: name });
      this.tableOrderId.set(order.id ?? null);
      this.tableSentQty.set({ ...(order.sentQty ?? {}) });
    } else {
      emptyCart(this.page.cart, name);
      this.tableOrderId.set(null);
      this.tableSentQty.set({});
    }
    this.activeMizName.set(name);
  }

  /**
   * The table's stored order without the lines a stored sale holds (the register stopped between
   * storing the table's sale and deleting its order): those are never offered again, and an order
   * left with none is deleted, so the table opens as a free one.
   */
  private async unsold(name: string, order: TableOrder | undefined): Promise<TableOrder | undefined> {
    const lines = order?.cart?.lines ?? [];
    if (!order || lines.length === 0) return order;
    const sold = await this.store.soldLineUuids(lines.map((l) => l.clientUuid));
    if (sold.size === 0) return order;
    console.warn('[miz] the table order held lines of a stored sale; they are left out', name);
    const left = lines.filter((l) => !sold.has(l.clientUuid));
    if (left.length > 0) return { ...order, cart: { ...order.cart, lines: left } };
    await this.queue.remove(name);
    return undefined;
  }

  private leaveTable(): void {
    const wasTable = this.activeMizName() !== null || this.page.cart.mizName() !== null;
    this.activeMizName.set(null);
    this.tableOrderId.set(null);
    this.tableSentQty.set({});
    if (wasTable) this.tabs.restoreActive();
  }

  private async run(work: () => Promise<void>): Promise<void> {
    try {
      await work();
    } catch (err) {
      console.error('[sale] held cart or table order step failed', err);
      this.page.pageError.set(STORE_FAILED);
    }
  }
}

const STORE_FAILED = 'ذخیره در حافظه دستگاه ناموفق بود.';

/** The card order key of an ordinary cart in the tab. */
const tabKey = (id: string) => cardOrderKey({ editClientUuid: null, mizName: null, activeTabId: id });

export function injectTableOrders(page: SalePageContext): SaleTableOrdersModel {
  return new SaleTableOrdersModel(page);
}
