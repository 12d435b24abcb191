import { signal } from '@angular/core';

import {
  listPrice,
  maxDiscountPercent,
  normalizeDigits,
  quantityText,
  readQuantity,
  refusalText,
  toTotalsLines,
  typedLineMoney,
  type CartLine,
  type CartService,
  type LineEdit,
} from '../sale-core';
import type { Customer, Dastgah, Kala, Karbar, PishFaktor, ServerId } from '../store';
import {
  ALREADY_SENT_DELETE,
  ALREADY_SENT_EDIT,
  buildOrder,
  canModify,
  CUSTOMER_REQUIRED,
  hasNamedCustomer,
  lineProblem,
  listedOrders,
  needsCapApproval,
  NO_PARTY_LABEL,
  OVER_CAP_REASON,
  OVER_CAP_REFUSED,
  partyName,
  PRINT_FAILED,
  SAVE_FAILED,
} from './sefaresh-order';
import type { CustomerPick, NewCustomerRequest } from '../sale/customer/picker';

export const NOT_FOUND = 'کالایی با این بارکد یا کد پیدا نشد.';
export const NOT_ADDED = 'کالا به سفارش اضافه نشد.';
const NOT_CHANGED = 'ردیف سفارش تغییر نکرد.';

export function unreadableLineQuantity(name: string): string {
  return `ردیف «${name}» تغییر نکرد: تعداد آن عدد درستی نیست.`;
}

/** What the order page uses of the store, the sync engine, the sessions and the approvals. */
export interface SefareshPageDeps {
  allKala(): Promise<Kala[]>;
  allCustomer(): Promise<Customer[]>;
  allPishFaktor(): Promise<PishFaktor[]>;
  findKalaByBarcode(text: string): Promise<Kala | undefined>;
  findKalaByCode(code: string): Promise<Kala | undefined>;
  dastgah(): Dastgah | null;
  operator(): Karbar | null;
  requireApproval(reason: string): Promise<{ id: ServerId } | null>;
  audit(action: string, entity: string, before: Record<string, unknown>, after: Record<string, unknown>, approverId: ServerId): Promise<unknown>;
  enqueuePishFaktor(order: PishFaktor): Promise<number>;
  exclusive<T>(task: () => Promise<T>): Promise<T>;
  updateUnsentPishFaktor(id: number, order: PishFaktor): Promise<boolean>;
  deleteUnsentPishFaktor(id: number): Promise<boolean>;
  refreshCounts(): Promise<void>;
  pushNow(): Promise<void>;
  createLocalCustomer(request: NewCustomerRequest): Promise<Customer>;
  /** Builds the printed order from the page's context and prints it. */
  print(order: PishFaktor, partyName: string, lookup: (kalaId: ServerId) => { name: string; vahedName: string }): Promise<void>;
  uuid(): string;
  now(): Date;
}

/**
 * The marketer's order page: a private cart turned into an order for a named party, and the list
 * of the operator's orders with the server's state as the pull brings it.
 */
export class SefareshPageModel {
  readonly catalogue = signal<Kala[]>([]);
  readonly parties = signal<Customer[]>([]);
  readonly orders = signal<PishFaktor[]>([]);
  readonly editing = signal<PishFaktor | null>(null);
  readonly error = signal('');
  readonly submitting = signal(false);

  constructor(
    readonly cart: CartService,
    private readonly deps: SefareshPageDeps,
  ) {
    cart.setCustomer(null, null, NO_PARTY_LABEL);
  }

  async load(): Promise<void> {
    const [kala, parties] = await Promise.all([this.deps.allKala(), this.deps.allCustomer()]);
    this.catalogue.set(kala.filter((item) => !item.deleted));
    this.parties.set(parties);
    await this.reload();
  }

  async reloadParties(): Promise<void> {
    this.parties.set(await this.deps.allCustomer());
  }

  async reload(): Promise<void> {
    const all = await this.deps.allPishFaktor();
    this.orders.set(listedOrders(all, this.deps.operator()?.id ?? null));
  }

  partyOf(order: PishFaktor): string {
    return partyName(order, this.parties());
  }

  /**
   * A wide-layout pick: a decimal quantity only on a weighed item, a price only above 0. Gives
   * the cart's Persian refusal (an item whose figures cannot be sold with), also shown as the
   * page's error, or null.
   */
  pick(item: Kala, quantity: string | null = null): string | null {
    const typed = (quantity ?? '').trim();
    const amount = !typed || (typed.includes('.') && !item.vazni) ? '1' : typed;
    try {
      this.cart.addKala(item, amount, listPrice(item));
      return null;
    } catch (err) {
      const refusal = refusalText(err, NOT_ADDED);
      this.error.set(refusal);
      return refusal;
    }
  }

  /**
   * An edit of a line from the cart panel or the steppers. A typed quantity is taken when it is a
   * number above 0 (written with three decimals) and ignored when it is 0 or less; a price or
   * discount is read as whole rials, an empty one as 0. A figure that is no number, a price or
   * discount with a decimal point, or an edit the cart refuses (a figure past 15 digits) is shown
   * as the page's error, naming the item, and the line stays as it was.
   */
  editLine(line: CartLine, edit: LineEdit): void {
    const next = { ...edit };
    if (next.teadad !== undefined) {
      const scaled = readQuantity(next.teadad);
      if (scaled === null) return this.error.set(unreadableLineQuantity(line.kalaName));
      if (scaled <= 0n) return;
      next.teadad = quantityText(scaled);
    }
    for (const [key, field] of [['mablaghVahed', 'price'], ['takhfif', 'discount']] as const) {
      if (next[key] === undefined) continue;
      const reading = typedLineMoney(line.kalaName, field, next[key]);
      if (!reading.ok) return this.error.set(reading.message);
      next[key] = reading.value;
    }
    try {
      this.cart.editLine(line.clientUuid, next);
    } catch (err) {
      this.error.set(refusalText(err, NOT_CHANGED));
    }
  }

  /** A typed, scanned or camera code: barcode first, then product code. */
  async addCode(text: string): Promise<{ ok: true; item: Kala } | { ok: false; message: string }> {
    const code = normalizeDigits(String(text ?? '')).trim();
    if (!code) return { ok: false, message: NOT_FOUND };
    const item = (await this.deps.findKalaByBarcode(code)) ?? (await this.deps.findKalaByCode(code));
    if (!item) return { ok: false, message: NOT_FOUND };
    const refusal = this.pick(item);
    return refusal === null ? { ok: true, item } : { ok: false, message: refusal };
  }

  clear(): void {
    this.cart.clear();
    this.cart.setCustomer(null, null, NO_PARTY_LABEL);
    this.editing.set(null);
  }

  async submit(): Promise<void> {
    if (this.submitting()) return;
    this.submitting.set(true);
    try {
      await this.doSubmit();
    } finally {
      this.submitting.set(false);
    }
  }

  private async doSubmit(): Promise<void> {
    this.error.set('');
    const lines = this.cart.lines();
    if (lines.length === 0) return;
    const party = { customerId: this.cart.customerId(), customerClientUuid: this.cart.customerClientUuid() };
    if (!hasNamedCustomer(party, this.deps.dastgah()?.customerId ?? null)) return this.error.set(CUSTOMER_REQUIRED);
    const problem = lineProblem(lines);
    if (problem) return this.error.set(problem);

    const operator = this.deps.operator();
    const cap = operator?.saghfTakhfifDarsad ?? null;
    const percent = maxDiscountPercent(toTotalsLines(lines), this.cart.totals(), '0');
    if (needsCapApproval(percent, cap)) {
      const approver = await this.deps.requireApproval(OVER_CAP_REASON);
      if (!approver) return this.error.set(OVER_CAP_REFUSED);
      this.deps
        .audit('discount_over_cap', 'faktor', { cap }, { percent: Math.round(percent) }, approver.id)
        .catch((e) => console.error('[documents] audit of the discount over the cap failed', e));
    }

    const editing = this.editing();
    const order = buildOrder({
      editing,
      operatorId: operator?.id ?? null,
      party,
      note: this.cart.tozihat(),
      lines,
      uuid: this.deps.uuid,
      now: this.deps.now(),
    });
    try {
      if (editing?.id === undefined || editing === null) {
        await this.deps.enqueuePishFaktor(order);
      } else {
        const id = editing.id;
        const updated = await this.deps.exclusive(() => this.deps.updateUnsentPishFaktor(id, order));
        if (!updated) {
          this.error.set(ALREADY_SENT_EDIT);
          this.clear();
          await this.reload();
          return;
        }
        void this.deps.refreshCounts().then(() => this.deps.pushNow()).catch(() => undefined);
      }
    } catch (e) {
      console.error('[documents] saving the order failed', e);
      this.error.set(SAVE_FAILED);
      return;
    }
    this.clear();
    await this.reload();
  }

  /** Refills the cart from the order; its lines take the catalogue's names and tax percents. */
  edit(order: PishFaktor): boolean {
    if (!canModify(order)) return false;
    this.cart.clear();
    const lines = order.kalaList.map((line) => {
      const item = this.catalogue().find((k) => String(k.id) === String(line.kalaId));
      return {
        clientUuid: this.deps.uuid(),
        kalaId: line.kalaId,
        kalaName: item?.name ?? String(line.kalaId),
        vahedName: item?.vahedName ?? '',
        teadad: line.teadad,
        mablaghVahed: line.gheymat,
        takhfif: line.takhfif,
        darsadeMaliat: item?.darsadeMaliat !== undefined && item?.darsadeMaliat !== null ? String(item.darsadeMaliat) : '0',
        aslClientUuid: null,
      };
    });
    this.cart.restore({
      lines,
      customerId: order.customerId,
      customerClientUuid: order.customerClientUuid,
      customerLabel: this.partyOf(order),
      mizName: null,
      takhfif: '0',
      tozihat: order.tozihat ?? '',
    });
    this.editing.set(order);
    this.error.set('');
    return true;
  }

  /** The picker's answer: the default row, or any row without ids, means no party. */
  choose(pick: CustomerPick): void {
    if (pick.id === null && pick.clientUuid === null) this.cart.setCustomer(null, null, NO_PARTY_LABEL);
    else this.cart.setCustomer(pick.id, pick.clientUuid, pick.label);
  }

  async createParty(request: NewCustomerRequest): Promise<void> {
    const party = await this.deps.createLocalCustomer(request);
    await this.reloadParties();
    if (party.id !== null && party.id !== undefined) this.cart.setCustomer(party.id, null, party.name);
    else this.cart.setCustomer(null, party.clientUuid, party.name);
  }

  async print(order: PishFaktor): Promise<void> {
    if (order.kalaList.length === 0) return;
    const catalogue = this.catalogue();
    try {
      await this.deps.print(order, this.partyOf(order), (kalaId) => {
        const item = catalogue.find((k) => String(k.id) === String(kalaId));
        return { name: item?.name ?? String(kalaId), vahedName: item?.vahedName ?? '' };
      });
    } catch (e) {
      console.error('[documents] printing the order failed', e);
      this.error.set(PRINT_FAILED);
    }
  }

  async remove(order: PishFaktor): Promise<void> {
    const id = order.id;
    if (id === undefined || !canModify(order)) return;
    try {
      const deleted = await this.deps.exclusive(() => this.deps.deleteUnsentPishFaktor(id));
      if (!deleted) this.error.set(ALREADY_SENT_DELETE);
      if (this.editing()?.id === id) this.clear();
      await this.deps.refreshCounts();
    } finally {
      await this.reload();
    }
  }
}
