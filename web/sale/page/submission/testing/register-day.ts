/**
 * A register's day over the real services for the property test: the cart, its tabs and held
 * carts, the sale page's submission, edit mode, line editor and key handling, the card log and its
 * charge loop, the sale builder and the store, on one database that outlives the page. Around them: a terminal that
 * records what it really did, a cashier who answers every question (truthfully about the
 * terminal), a disk that refuses a write, and a page that dies at a given write and starts again
 * over the same store.
 */
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { vi } from 'vitest';

import { ManagerApprovalService, OperatorSessionService } from '../../../../access';
import type { CardReaderOutcome, CardSaleState } from '../../../../host-bridge/host-bridge';
import { CARD_READER_HOST, CardChargeLoop, CardOrderRefs, CardReaderService, cardOrderKey, type CardReaderHost } from '../../../../payment/card';
import { CARD_SALE_POLL_MS } from '../../../../payment/card/card-reader-host';
import { bridgeOrderId } from '../../../../payment/card/card-reply';
import { POS_PRINTER, ReceiptPromptService } from '../../../../print';
import { CartService, holdsChargedLines, readQuantity, type LineFigures } from '../../../../sale-core';
import { saleBuilderFakes } from '../../../../sale-core/testing/sale-builder-fakes';
import {
  POS_STORE,
  PosStore,
  cardChargesToSettle,
  openedShift,
  readCartTabs,
  type CartCharge,
  type Kala,
  type SalePayment,
} from '../../../../store';
import { DeviceApiService, DeviceSessionService } from '../../../../sync';
import { CreditCheckService } from '../../../customer';
import { HeldOrdersService } from '../../../held-orders.service';
import { SaleLineEditor } from '../../line-editor';
import { takeTypedField } from '../../sale-keys';
import { CartHolder } from '../../tables/cart-holder';
import { CartTabsService } from '../../tabs';
import { SaleEditModel } from '../edit-mode';
import { SalePageSubmission } from '../sale-page-submission';
import { SaleSubmissionRunner } from '../sale-submission-runner';

/** What the terminal does with the next sale it is asked for. */
export type Terminal = 'approve' | 'decline' | 'timeoutPaid' | 'timeoutNot' | 'late';
export type Method = 'cash' | 'card' | 'mixed' | 'credit';

/** A quantity typed into a line's field and not left when the key that stores the cart is pressed. */
export interface Typed {
  line: number;
  qty: '1' | '3';
}

export type Command =
  | { kind: 'add'; item: number; qty: '1' | '2' }
  | { kind: 'merge'; line: number; qty: '1' | '2' }
  | { kind: 'lower'; line: number; agree: boolean }
  | { kind: 'remove'; line: number; agree: boolean }
  | { kind: 'tab'; to: number }
  | { kind: 'hold' }
  | { kind: 'resume'; index: number }
  | { kind: 'cancel'; agree: boolean }
  | { kind: 'pay'; method: Method; terminal: Terminal; spare: 'use' | 'anew' | 'cancel'; saleWriteFails: boolean; typed: Typed | null }
  | { kind: 'provisional'; saleWriteFails: boolean }
  | { kind: 'edit'; index: number; agree: boolean }
  | { kind: 'leaveEdit'; agree: boolean }
  | { kind: 'diskFull' }
  | { kind: 'restart'; hostToo: boolean };

/** A command, and the write of it at which the page dies (none when absent). */
export interface Step {
  command: Command;
  dieAtWrite?: number;
}

/** Two items of one price, so one customer's cart and the next one's often come to the same amount. */
export const ITEMS: Kala[] = [
  { id: '1', code: '1', name: 'چای', vahedName: 'بسته', sellPrice: '300000' } as Kala,
  { id: '2', code: '2', name: 'قهوه', vahedName: 'بسته', sellPrice: '300000' } as Kala,
  { id: '3', code: '3', name: 'کیک', vahedName: 'عدد', sellPrice: '100000' } as Kala,
];
const PARTY = { id: '101', label: 'علی رضایی' };
const LATE_MS = 15;

/**
 * The host with a terminal behind it that records what it really did, by the bridge's order id:
 * the reference of a charge the customer paid, or null for one it did not take. A sale is
 * answered as the next scripted `Terminal` says; "late" loses the call and keeps the approval a
 * moment later, as a host does for a page that stopped waiting.
 */
export class TruthfulTerminal implements CardReaderHost {
  readonly supported = true;
  readonly serialPortExample = '/dev/ttyUSB0';
  readonly truth = new Map<string, string | null>();
  private readonly script: Terminal[] = [];
  private state: CardSaleState = { outcome: 'idle', orderId: null, answers: [] };
  private approvals = 0;
  private late: ReturnType<typeof setTimeout> | null = null;

  next(terminal: Terminal): void {
    this.script.push(terminal);
  }

  running(): boolean {
    return this.state.outcome === 'running';
  }

  /** Runs when the terminal is asked for a sale, before it does anything. */
  onAsked: (() => Promise<void>) | null = null;

  async sale(payload: unknown): Promise<CardReaderOutcome> {
    await this.onAsked?.();
    if (this.running()) return { outcome: 'notSent', message: 'کارتخوان مشغول پرداخت دیگری است؛ صبر کنید.' };
    const request = (payload as { request: { orderId: string; amount: number } }).request;
    const orderId = request.orderId;
    this.state = { ...this.state, outcome: 'running', orderId };
    const approval = (): CardReaderOutcome => {
      const referenceNumber = `R${++this.approvals}`;
      this.truth.set(orderId, referenceNumber);
      return { outcome: 'approved', referenceNumber, terminalId: 'T1', traceNumber: 'S1', paidAmount: String(request.amount) } as CardReaderOutcome;
    };
    const terminal = this.script.shift() ?? 'approve';
    let answer: CardReaderOutcome;
    if (terminal === 'late') {
      this.late = setTimeout(() => {
        this.late = null;
        this.keep(orderId, approval());
      }, LATE_MS);
      throw new Error('ارتباط با میزبان قطع شد');
    }
    if (terminal === 'approve') answer = approval();
    else if (terminal === 'timeoutPaid') answer = { ...approval(), outcome: 'timeout' } as CardReaderOutcome;
    else {
      this.truth.set(orderId, null);
      answer = { outcome: terminal === 'decline' ? 'declined' : 'timeout', message: 'پاسخی نرسید' } as CardReaderOutcome;
    }
    this.keep(orderId, answer);
    return answer;
  }

  async probe(): Promise<boolean> {
    return true;
  }

  async saleState(forget?: string): Promise<CardSaleState> {
    if (forget) this.state = { ...this.state, answers: this.state.answers.filter((a) => a.orderId !== forget) };
    return structuredClone(this.state);
  }

  /**
   * The host ends and starts again: it knows nothing of earlier sales. A sale still running then
   * may have charged the card; the terminal's own record says it did.
   */
  restarted(): void {
    if (this.late !== null) {
      clearTimeout(this.late);
      this.late = null;
      this.truth.set(this.state.orderId!, `R${++this.approvals}`);
    }
    this.state = { outcome: 'idle', orderId: null, answers: [] };
  }

  private keep(orderId: string, answer: CardReaderOutcome): void {
    this.state = { outcome: 'idle', orderId: null, answers: [...this.state.answers.filter((a) => a.orderId !== orderId), { orderId, answer }] };
  }
}

/**
 * Every write of the page's database passes here: the one a test names fails once (a full disk),
 * and from the one it dies at on, every write fails (the page has stopped).
 */
export class Disk {
  writes = 0;
  private failAt: number | null = null;
  private dieAt: number | null = null;
  private restore: (() => void) | null = null;

  install(): void {
    const proto = IDBObjectStore.prototype as unknown as Record<string, (...args: unknown[]) => unknown>;
    const saved = Object.fromEntries(['add', 'put', 'delete', 'clear'].map((name) => [name, proto[name]]));
    const disk = this;
    for (const [name, write] of Object.entries(saved)) {
      proto[name] = function (this: IDBObjectStore, ...args: unknown[]) {
        disk.writes += 1;
        if (disk.dieAt !== null && disk.writes >= disk.dieAt) throw new DOMException('The page has stopped.', 'UnknownError');
        if (disk.failAt === disk.writes) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return write.apply(this, args);
      };
    }
    this.restore = () => Object.assign(proto, saved);
  }

  uninstall(): void {
    this.restore?.();
  }

  failNext(): void {
    this.failAt = this.writes + 1;
  }

  dieAfter(writes: number): void {
    this.dieAt = this.writes + writes;
  }

  dead(): boolean {
    return this.dieAt !== null && this.writes >= this.dieAt;
  }

  /** The page runs again; a write armed to fail goes on waiting unless `all`. */
  revive(all = true): void {
    this.dieAt = null;
    if (all) this.failAt = null;
  }
}

/** One life of the page: the app's services over the store, until the page dies or restarts. */
class Page {
  readonly store: PosStore;
  readonly cart = TestBed.inject(CartService);
  readonly tabs = TestBed.inject(CartTabsService);
  readonly holder = TestBed.inject(CartHolder);
  readonly held = TestBed.inject(HeldOrdersService);
  readonly cards = TestBed.inject(CardReaderService);
  readonly refs = TestBed.inject(CardOrderRefs);
  readonly loop = TestBed.inject(CardChargeLoop);
  readonly runner = TestBed.inject(SaleSubmissionRunner);
  readonly pageError = signal('');
  readonly model: SalePageSubmission;
  readonly edit: SaleEditModel;
  readonly editor: SaleLineEditor;
  /** The payment rows the next submission takes. */
  payments: SalePayment[] = [];

  constructor() {
    this.store = TestBed.inject(POS_STORE);
    const edit = new SaleEditModel({
      cart: this.cart,
      pageError: this.pageError,
      readSale: (id) => this.store.getSale(id),
      readSales: () => this.store.allSales(),
      readKala: async () => ITEMS,
      readCustomers: () => this.store.allCustomer(),
      hold: (_cart, label) => this.holder.holdOrdinary(label),
      mayReplaceCart: () => this.model.mayReplaceCart(),
      tableMode: () => false,
      resetPanel: () => undefined,
      focusBarcode: () => undefined,
      openNote: () => undefined,
      markActiveTab: (saleId) => void this.tabs.setEditingForActive(saleId),
      routeHasEdit: () => false,
      navigate: async () => true,
    });
    this.edit = edit;
    const cartKey = () => cardOrderKey({ editClientUuid: edit.clientUuid(), mizName: null, activeTabId: this.tabs.activeTabId() });
    const panel = {
      rows: () => this.payments,
      canSubmit: () => true,
      tryAutoAssignCash: () => null,
      getPayments: () => this.payments,
      getChangeDue: () => null,
      reset: () => undefined,
    };
    this.model = new SalePageSubmission(
      {
        cart: this.cart,
        pageError: this.pageError,
        panel: () => panel as never,
        loading: () => false,
        focusBarcode: () => undefined,
        tableMode: () => false,
        mizName: () => null,
        cartKey,
        leaveReturnMode: () => undefined,
        deactivated: () => false,
        hasOpenShift: () => true,
        marketerBlocked: () => false,
        promptOpen: () => false,
        promptBusy: () => false,
        printReceipt: async () => undefined,
        kalaNameOf: (id) => ({ name: String(id), vahedName: '' }),
        settleTable: async () => undefined,
        navigate: async () => true,
        holdCodes: async () => () => undefined,
        carriedCharges: async (key, own) => {
          const orderRef = await this.refs.peek(key);
          return { orderRef, carried: await this.cards.carried({ orderRef, ids: new Set(own.map((c) => c.clientUuid)) }) };
        },
      },
      this.runner,
      signal(false),
      edit,
    );
    this.model.attach();
    const context = { cart: this.cart, pageError: this.pageError, submission: this.model, kalaList: signal(ITEMS) };
    this.editor = new SaleLineEditor(context as never, { tableMode: signal(false), tableSentQty: signal({}) }, {
      requireApproval: async () => null,
      log: async () => undefined,
      matches: () => false,
    });
  }

  /** As the sale page starts: the kept cart back, the edit its tab was in taken up, its card charges read. */
  async started(): Promise<void> {
    await this.cards.ready.catch(() => undefined);
    await this.tabs.whenLoaded();
    const editing = this.tabs.consumePendingEdit();
    if (editing !== null) await this.edit.resumeEditFromDraft(editing).catch(() => undefined);
    await this.model.refreshCarried();
    await this.held.refresh().catch(() => undefined);
  }

  cartKey(): string {
    return this.model.page.cartKey();
  }
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The register, the terminal and the cashier for one day; `run` does a step, `check` what must hold. */
export class RegisterDay {
  readonly terminal = new TruthfulTerminal();
  readonly disk = new Disk();
  page!: Page;
  private readonly dbName = `pos-day-${Math.random().toString(36).slice(2)}`;
  private agree = true;
  private spare: 'use' | 'anew' | 'cancel' = 'anew';
  /** The quantity typed under the key of the running step: the line it went to and the figure. */
  private typed: { clientUuid: string; teadad: string } | null = null;

  async open(): Promise<void> {
    const first = new PosStore(this.dbName);
    await first.init();
    await first.setMeta({
      dastgah: { id: 'd1', code: 'P1', name: 'صندوق ۱', baMaliat: false, gerdKardan: '0', customerId: '100' } as never,
      posDevices: [
        { id: 'p1', name: 'ملت' },
        { id: 'p2', name: 'سامان' },
      ],
      cardReaders: { p1: { provider: 7, kind: 'lan', ip: '192.168.1.50', port: 1024, serialPort: '', comNumber: null, timeoutSec: 120 } },
    });
    first.close();
    this.disk.install();
    await this.startPage();
  }

  async close(): Promise<void> {
    this.disk.uninstall();
    TestBed.resetTestingModule();
    this.page?.store.close();
    await new Promise<void>((resolve) => {
      const request = indexedDB.deleteDatabase(this.dbName);
      request.onsuccess = request.onerror = request.onblocked = () => resolve();
    });
  }

  private async startPage(): Promise<void> {
    TestBed.resetTestingModule();
    this.page?.store.close();
    const fakes = saleBuilderFakes();
    fakes.shift.set({ ...openedShift('shift-1', 'k1', '0', '2026-03-01T08:00:00.000Z'), id: 1 });
    const store = new PosStore(this.dbName);
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: CARD_READER_HOST, useValue: this.terminal },
        { provide: CARD_SALE_POLL_MS, useValue: 2 },
        ...fakes.providers,
        { provide: DeviceApiService, useValue: {} },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: 'k1', name: 'سارا', saghfTakhfifDarsad: null }) } },
        { provide: ReceiptPromptService, useValue: { ask: () => undefined, receipt: signal(null), busy: signal(false) } },
        { provide: POS_PRINTER, useValue: { printReceipt: async () => undefined, printExitSlip: async () => undefined } },
        { provide: ManagerApprovalService, useValue: { requireApproval: async () => ({ id: 'm1' }), pending: () => null } },
        { provide: CreditCheckService, useValue: { check: async () => ({ warning: null, exceeds: false }) } },
      ],
    });
    await store.init();
    await TestBed.inject(DeviceSessionService).load();
    this.page = new Page();
    await this.page.started();
    // The card the page was waiting for when it stopped may show, and is closed.
    await this.settle(Promise.resolve());
  }

  /**
   * Does the step; a page that died at one of its writes starts again over the same store. Gives
   * what is wrong with the store as the dead page left it (see `check`), before the next start
   * reads it, and with a typed figure the step's key lost.
   */
  async run(step: Step): Promise<string[]> {
    if (step.dieAtWrite !== undefined) this.disk.dieAfter(step.dieAtWrite);
    this.typed = null;
    await this.settle(this.start(step.command).catch(() => undefined));
    if (this.disk.dead()) {
      // Reads still work on a page whose writes have stopped: the store is read as it was left.
      const left = (await this.check()).map((problem) => `as the page left it: ${problem}`);
      this.disk.revive();
      await this.startPage();
      return left;
    }
    // A death the step did not reach does not wait for the next one.
    this.disk.revive(false);
    const lost = await this.typedLost();
    if (step.command.kind === 'diskFull') return lost;
    // The cashier takes longer than the tabs' quiet time before the next step: the cart is stored.
    TestBed.tick();
    await this.page.tabs.flushActive();
    return lost;
  }

  /**
   * The figure typed under the key is where its line is: in the cart (the key stopped at its
   * question, or nothing was stored) or in the sale the key stored.
   */
  private async typedLost(): Promise<string[]> {
    const typed = this.typed;
    if (!typed) return [];
    const lines = [...this.page.cart.lines(), ...(await this.page.store.allSales()).flatMap((s) => s.kalaList)];
    const line = lines.find((l) => l.clientUuid === typed.clientUuid);
    if (line && readQuantity(line.teadad) === readQuantity(typed.teadad)) return [];
    return [`the quantity ${typed.teadad} typed under the key is lost: the line holds ${line?.teadad ?? 'nothing'}`];
  }

  private async start(command: Command): Promise<void> {
    const { page, terminal } = this;
    const { cart } = page;
    this.agree = 'agree' in command ? command.agree : true;
    const lineAt = (n: number) => cart.lines()[n % Math.max(1, cart.lineCount())];
    // The page offers tabs and held carts only outside an edit.
    const editing = page.model.editing();
    switch (command.kind) {
      case 'add':
        cart.addKala(ITEMS[command.item], command.qty);
        return;
      case 'merge': {
        // Another scan of a line's item: a line no charge was made for takes it, else a line of its own.
        if (cart.lineCount() === 0) return;
        const item = ITEMS.find((k) => k.id === lineAt(command.line).kalaId)!;
        cart.addKala(item, command.qty);
        return;
      }
      case 'lower':
        if (cart.lineCount() > 0) await page.editor.decrementLine(lineAt(command.line));
        return;
      case 'remove':
        if (cart.lineCount() > 0) await page.editor.confirmRemoveLine(lineAt(command.line));
        return;
      case 'tab': {
        if (editing) return;
        const tabs = page.tabs.tabs();
        const to = command.to % (tabs.length + 1);
        if (to === tabs.length) await page.tabs.addTab();
        else await page.tabs.switchTo(tabs[to].id);
        return;
      }
      case 'hold':
        if (cart.lineCount() > 0 && !editing) await page.holder.holdOrdinary(`${cart.customerLabel()} — ${cart.lineCount()} قلم`);
        return;
      case 'resume': {
        const list = page.held.list();
        if (list.length === 0 || editing) return;
        const held = list[command.index % list.length];
        if (cart.lineCount() > 0 && !(await page.holder.holdOrdinary('(خودکار)'))) return;
        if (cart.lineCount() === 0) await page.holder.restore(held, page.holder.ordinaryPlace());
        return;
      }
      case 'cancel':
        page.model.cancelSale();
        return;
      case 'pay': {
        if (cart.lineCount() === 0) return;
        if (command.method === 'credit') cart.setCustomer(PARTY.id, null, PARTY.label);
        const total = BigInt(cart.totals().mablaghKol);
        const row = (noe: SalePayment['noe'], mablagh: bigint): SalePayment => ({
          noe,
          mablagh: mablagh.toString(),
          posDeviceId: noe === 'pos' ? 'p1' : null,
          codeRahgiri: null,
          raveshPardakhtId: null,
        });
        const card = total > 100_000n ? total - 100_000n : total;
        page.payments = {
          cash: [row('naghd', total)],
          card: [row('pos', total)],
          mixed: card === total ? [row('pos', total)] : [row('pos', card), row('naghd', total - card)],
          credit: [row('nasie', total)],
        }[command.method];
        if (command.method === 'card' || command.method === 'mixed') terminal.next(command.terminal);
        this.spare = command.spare;
        if (command.saleWriteFails) this.failSaleWrite();
        if (command.typed && !this.typeUnderKey(command.typed)) return;
        page.model.submitNew();
        return;
      }
      case 'provisional':
        if (command.saleWriteFails) this.failSaleWrite();
        page.model.saveMovaghat();
        return;
      case 'edit': {
        const provisional = (await page.store.allSales()).filter((s) => s.vaziat === 'movaghat' && s.id !== undefined);
        if (provisional.length === 0) return;
        await page.edit.startEdit(provisional[command.index % provisional.length].id!);
        return;
      }
      case 'leaveEdit':
        await page.model.cancelEdit();
        return;
      case 'diskFull':
        this.disk.failNext();
        return;
      case 'restart':
        if (command.hostToo) terminal.restarted();
        await this.startPage();
        return;
    }
  }

  /**
   * Types the quantity into the line's items-table field and presses the key there, as the sale
   * page's keys do: the field's figure is taken before the key reads the cart; true when the key
   * may go on (it was taken), false when it stops at the refusal or the question.
   */
  private typeUnderKey(typed: Typed): boolean {
    const { page } = this;
    const line = page.cart.lines()[typed.line % page.cart.lineCount()];
    const field = document.createElement('input');
    field.addEventListener('change', (event) => page.editor.onTableQtyChange(event, line));
    field.value = typed.qty;
    this.typed = { clientUuid: line.clientUuid, teadad: typed.qty };
    return takeTypedField(field, page.pageError, () => page.model.cancelAsked());
  }

  /** The next write of a sale, new or edited, fails once, as a full disk fails it. */
  private failSaleWrite(): void {
    // A new sale's write, or an edited one's.
    const spies = [vi.spyOn(this.page.store, 'saveNumberedSaleWithOutbox'), vi.spyOn(this.page.store, 'updateUnsentSale')];
    const fail = async (): Promise<never> => {
      for (const spy of spies) spy.mockRestore();
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
    for (const spy of spies) spy.mockImplementationOnce(fail);
  }

  /**
   * Waits for the work and whatever it started (a submission, a charge the page follows, the
   * terminal's late answer), answering every question on the way as the cashier does: the
   * cancel and change questions as the step says, the card overlay's doubt by what the terminal's
   * own record shows, the earlier charge of the cart as the step says.
   */
  private async settle(work: Promise<unknown>): Promise<void> {
    let done = false;
    void work.finally(() => (done = true));
    const deadline = Date.now() + 20_000;
    for (;;) {
      TestBed.tick();
      const { page } = this;
      const busy = !done || page.model.submitting() || page.holder.busy() || this.terminal.running() || page.loop.cardState() !== null || page.model.cancelAsked();
      if (!busy) return;
      if (Date.now() > deadline) throw new Error(`the register did not settle: ${JSON.stringify(page.loop.cardState())}`);
      await this.answer();
      await wait(2);
    }
  }

  private async answer(): Promise<void> {
    const { page } = this;
    if (page.model.cancelAsked()) return this.agree ? page.model.confirmCancel() : page.model.dismissCancel();
    const state = page.loop.cardState();
    if (!state) return;
    if (state.phase === 'failed' || state.phase === 'paid') return void page.loop.closeCardState();
    if (state.phase === 'spare') {
      page.loop.decideSpare(state.usable || this.spare !== 'use' ? this.spare : 'anew');
      return;
    }
    if (state.phase !== 'uncertain') return;
    // The cashier looks at the terminal's own record of the attempt in doubt: the cart's, or the
    // one the page followed after it started again.
    const ref = await page.refs.peek(page.cartKey());
    const open = await page.store.cardTxnByStatus(['pending', 'uncertain']);
    const txn = open.find((t) => t.orderRef === ref) ?? open.find((t) => t.amount === state.amount);
    const truth = txn ? this.terminal.truth.get(bridgeOrderId(txn.clientUuid)) : undefined;
    if (truth === undefined) return page.loop.decideCard('later');
    if (truth) page.loop.cardRefInput.set(truth);
    page.loop.decideCard(truth ? 'paid' : 'notPaid');
  }

  /**
   * What must hold after every step, read from the store alone (the cart on a live page is in its
   * tab by then): every sale has one outbox row and no line is in two sales or in a sale and a kept
   * cart. Every charge the terminal approved has one owner or none: the final sale whose card row
   * names it, marked used by that sale; or one kept cart that lists it (a tab, a held cart, a
   * provisional sale and the tab editing it); with none, it waits in the review list. Whoever owns
   * a charge holds the lines it was made for exactly as the terminal was asked for them.
   */
  async check(): Promise<string[]> {
    const store = this.page.store;
    const problems: string[] = [];
    const sales = await store.allSales();
    const rows = (await store.listOutbox()).filter((r) => r.kind === 'faktor');
    for (const sale of sales) {
      const own = rows.filter((r) => r.clientUuid === sale.clientUuid).length;
      if (own !== 1) problems.push(`sale ${sale.shomareDastgah} has ${own} outbox rows`);
    }
    const seen = new Map<string, string>();
    for (const sale of sales) {
      for (const line of sale.kalaList) {
        const other = seen.get(line.clientUuid);
        if (other) problems.push(`line ${line.clientUuid} is in sales ${other} and ${sale.shomareDastgah}`);
        seen.set(line.clientUuid, sale.shomareDastgah);
      }
    }
    const keepers = await this.keptCarts();
    const sold = new Map(sales.filter((s) => s.vaziat === 'ghatei').flatMap((s) => s.kalaList.map((l) => [l.clientUuid, s.shomareDastgah] as const)));
    for (const kept of keepers) {
      if (kept.provisional) continue;
      for (const line of kept.lines) {
        if (sold.has(line.clientUuid)) problems.push(`${kept.name} holds line ${line.clientUuid} of sale ${sold.get(line.clientUuid)}`);
      }
    }
    const log = await store.allCardTxn();
    for (const kept of keepers) {
      for (const charge of kept.charges) {
        const txn = log.find((t) => t.clientUuid === charge.clientUuid);
        if (!holdsChargedLines(charge.lines, kept.lines) || (txn?.cartLines && !holdsChargedLines(txn.cartLines, kept.lines))) {
          problems.push(`${kept.name} carries the charge ${txn?.referenceNumber ?? charge.clientUuid} without its lines as charged`);
        }
      }
    }
    const due = await cardChargesToSettle(store);
    const listed = new Set([...due.open, ...due.paidUnused].map((t) => t.clientUuid));
    for (const [orderId, reference] of this.terminal.truth) {
      if (!reference) continue;
      const txn = log.find((t) => bridgeOrderId(t.clientUuid) === orderId);
      if (!txn) {
        problems.push(`approval ${reference} has no attempt`);
        continue;
      }
      const paying = sales.filter((s) => s.pardakhtList.some((p) => p.cardTxnClientUuid === txn.clientUuid));
      const owners = new Set([
        ...paying.map((s) => s.clientUuid),
        ...keepers.filter((k) => k.charges.some((c) => c.clientUuid === txn.clientUuid)).map((k) => k.owner),
      ]);
      if (owners.size > 1) problems.push(`approval ${reference} belongs to ${owners.size} carts and sales`);
      if (owners.size === 0 && !listed.has(txn.clientUuid)) problems.push(`approval ${reference} is on no sale or cart and not in the review list (${txn.status})`);
      for (const sale of paying) {
        if (txn.status !== 'used' || txn.saleClientUuid !== sale.clientUuid) problems.push(`approval ${reference} pays sale ${sale.shomareDastgah} but is ${txn.status} for ${txn.saleClientUuid}`);
        if (!holdsChargedLines(txn.cartLines, sale.kalaList)) problems.push(`sale ${sale.shomareDastgah} is paid by a charge made for lines it does not hold`);
      }
    }
    for (const sale of sales) {
      for (const p of sale.pardakhtList) {
        if (!p.cardTxnClientUuid) continue;
        const txn = log.find((t) => t.clientUuid === p.cardTxnClientUuid);
        if (!txn || !this.terminal.truth.get(bridgeOrderId(txn.clientUuid))) problems.push(`sale ${sale.shomareDastgah} records a card payment the terminal never took`);
      }
    }
    return problems;
  }

  /**
   * The carts the store keeps and the charges each lists: the tabs, the held carts and the
   * provisional sales. A tab editing a provisional sale is that sale's copy: one owner with it.
   */
  private async keptCarts(): Promise<KeptCart[]> {
    const store = this.page.store;
    const tabs = readCartTabs(await store.getMeta());
    const held = await store.allHeldOrders();
    const sales = await store.allSales();
    const saleUuid = (id: number) => sales.find((s) => s.id === id)?.clientUuid ?? `sale ${id}`;
    return [
      ...tabs.map((t) => ({
        name: `tab ${t.label}`,
        owner: t.editingSaleId != null ? saleUuid(t.editingSaleId) : `tab ${t.id}`,
        lines: t.cart.lines,
        charges: t.cart.charges ?? [],
        provisional: t.editingSaleId != null,
      })),
      ...held.map((h) => ({ name: `held cart ${h.label}`, owner: `held ${h.clientUuid}`, lines: h.cart.lines, charges: h.cart.charges ?? [], provisional: false })),
      ...sales
        .filter((s) => s.vaziat === 'movaghat')
        .map((s) => ({ name: `provisional sale ${s.shomareDastgah}`, owner: s.clientUuid, lines: s.kalaList, charges: s.cardCharges ?? [], provisional: true })),
    ];
  }
}

/** A cart the store keeps, as `check` reads it. */
interface KeptCart {
  name: string;
  /** Who owns the charges it lists: a tab editing a provisional sale is that sale. */
  owner: string;
  lines: readonly LineFigures[];
  charges: readonly CartCharge[];
  /** A provisional sale, or its copy being edited: its lines are no sold sale's. */
  provisional: boolean;
}
