/**
 * A register's day over the real services for the property test: the cart, its tabs and held
 * carts, the sale page's submission and line editor, the card log and its charge loop, the sale
 * builder and the store, on one database that outlives the page. Around them: a terminal that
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
import { CartService } from '../../../../sale-core';
import { saleBuilderFakes } from '../../../../sale-core/testing/sale-builder-fakes';
import { POS_STORE, PosStore, openedShift, type Kala, type SalePayment } from '../../../../store';
import { DeviceApiService, DeviceSessionService } from '../../../../sync';
import { CreditCheckService } from '../../../customer';
import { HeldOrdersService } from '../../../held-orders.service';
import { SaleLineEditor } from '../../line-editor';
import { CartHolder } from '../../tables/cart-holder';
import { CartTabsService } from '../../tabs';
import { SaleEditModel } from '../edit-mode';
import { SaleSubmissionModel } from '../sale-submission';
import { SaleSubmissionService } from '../sale-submission.service';

/** What the terminal does with the next sale it is asked for. */
export type Terminal = 'approve' | 'decline' | 'timeoutPaid' | 'timeoutNot' | 'late';
export type Method = 'cash' | 'card' | 'mixed' | 'credit';

export type Command =
  | { kind: 'add'; item: number; qty: '1' | '2' }
  | { kind: 'lower'; line: number; agree: boolean }
  | { kind: 'remove'; line: number; agree: boolean }
  | { kind: 'tab'; to: number }
  | { kind: 'hold' }
  | { kind: 'resume'; index: number }
  | { kind: 'cancel'; agree: boolean }
  | { kind: 'pay'; method: Method; terminal: Terminal; spare: 'use' | 'anew' | 'cancel'; saleWriteFails: boolean }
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

  async sale(payload: unknown): Promise<CardReaderOutcome> {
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
  readonly runner = TestBed.inject(SaleSubmissionService);
  readonly pageError = signal('');
  readonly model: SaleSubmissionModel;
  readonly editor: SaleLineEditor;
  /** The payment rows the next submission takes. */
  payments: SalePayment[] = [];

  constructor() {
    this.store = TestBed.inject(POS_STORE);
    const cartKey = () => cardOrderKey({ editClientUuid: null, mizName: null, activeTabId: this.tabs.activeTabId() });
    const edit = new SaleEditModel({
      cart: this.cart,
      pageError: this.pageError,
      readSale: async () => undefined,
      readSales: async () => [],
      readKala: async () => ITEMS,
      readCustomers: async () => [],
      hold: async () => false,
      mayReplaceCart: () => this.model.mayReplaceCart(),
      tableMode: () => false,
      resetPanel: () => undefined,
      focusBarcode: () => undefined,
      openNote: () => undefined,
      markActiveTab: () => undefined,
      routeHasEdit: () => false,
      navigate: async () => true,
    });
    const panel = {
      rows: () => this.payments,
      canSubmit: () => true,
      tryAutoAssignCash: () => null,
      getPayments: () => this.payments,
      getChangeDue: () => null,
      reset: () => undefined,
    };
    this.model = new SaleSubmissionModel(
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

  async started(): Promise<void> {
    await this.cards.ready.catch(() => undefined);
    await this.tabs.whenLoaded();
    await this.held.refresh().catch(() => undefined);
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

  /** Does the step; a page that died at one of its writes starts again over the same store. */
  async run(step: Step): Promise<void> {
    if (step.dieAtWrite !== undefined) this.disk.dieAfter(step.dieAtWrite);
    await this.settle(this.start(step.command).catch(() => undefined));
    if (this.disk.dead()) {
      this.disk.revive();
      await this.startPage();
      return;
    }
    // A death the step did not reach does not wait for the next one.
    this.disk.revive(false);
    if (step.command.kind === 'diskFull') return;
    // The cashier takes longer than the tabs' quiet time before the next step: the cart is stored.
    TestBed.tick();
    await this.page.tabs.flushActive();
  }

  private async start(command: Command): Promise<void> {
    const { page, terminal } = this;
    const { cart } = page;
    this.agree = 'agree' in command ? command.agree : true;
    const lineAt = (n: number) => cart.lines()[n % Math.max(1, cart.lineCount())];
    switch (command.kind) {
      case 'add':
        cart.addKala(ITEMS[command.item], command.qty);
        return;
      case 'lower':
        if (cart.lineCount() > 0) await page.editor.decrementLine(lineAt(command.line));
        return;
      case 'remove':
        if (cart.lineCount() > 0) await page.editor.confirmRemoveLine(lineAt(command.line));
        return;
      case 'tab': {
        const tabs = page.tabs.tabs();
        const to = command.to % (tabs.length + 1);
        if (to === tabs.length) await page.tabs.addTab();
        else await page.tabs.switchTo(tabs[to].id);
        return;
      }
      case 'hold':
        if (cart.lineCount() > 0) await page.holder.holdOrdinary(`${cart.customerLabel()} — ${cart.lineCount()} قلم`);
        return;
      case 'resume': {
        const list = page.held.list();
        if (list.length === 0) return;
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
        page.model.submitNew();
        return;
      }
      case 'diskFull':
        this.disk.failNext();
        return;
      case 'restart':
        if (command.hostToo) terminal.restarted();
        await this.startPage();
        return;
    }
  }

  /** The next write of a sale fails once, as a full disk fails it. */
  private failSaleWrite(): void {
    const spy = vi.spyOn(this.page.store, 'saveNumberedSaleWithOutbox').mockImplementationOnce(async () => {
      spy.mockRestore();
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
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
    const ref = await page.refs.peek(cardOrderKey({ editClientUuid: null, mizName: null, activeTabId: page.tabs.activeTabId() }));
    const open = await page.store.cardTxnByStatus(['pending', 'uncertain']);
    const txn = open.find((t) => t.orderRef === ref) ?? open.find((t) => t.amount === state.amount);
    const truth = txn ? this.terminal.truth.get(bridgeOrderId(txn.clientUuid)) : undefined;
    if (truth === undefined) return page.loop.decideCard('later');
    if (truth) page.loop.cardRefInput.set(truth);
    page.loop.decideCard(truth ? 'paid' : 'notPaid');
  }

  /**
   * What must hold after every step, read from the store: every sale has one outbox row, no cart
   * line is in two sales, every charge the terminal approved is on exactly one stored sale or
   * waits in the review list (in doubt, or paid and unused), and every card row of a sale names a
   * charge the terminal approved for lines the sale holds.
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
    const log = await store.allCardTxn();
    const due = await this.page.cards.toSettle();
    const listed = new Set([...due.open, ...due.paidUnused].map((t) => t.clientUuid));
    for (const [orderId, reference] of this.terminal.truth) {
      if (!reference) continue;
      const txn = log.find((t) => bridgeOrderId(t.clientUuid) === orderId);
      if (!txn) {
        problems.push(`approval ${reference} has no attempt`);
        continue;
      }
      const on = sales.filter((s) => s.pardakhtList.some((p) => p.cardTxnClientUuid === txn.clientUuid));
      if (on.length > 1) problems.push(`approval ${reference} pays ${on.length} sales`);
      if (on.length === 0 && !listed.has(txn.clientUuid)) problems.push(`approval ${reference} is on no sale and not in the review list (${txn.status})`);
    }
    for (const sale of sales) {
      for (const p of sale.pardakhtList) {
        if (!p.cardTxnClientUuid) continue;
        const txn = log.find((t) => t.clientUuid === p.cardTxnClientUuid);
        if (!txn || !this.terminal.truth.get(bridgeOrderId(txn.clientUuid))) problems.push(`sale ${sale.shomareDastgah} records a card payment the terminal never took`);
        else if (!(txn.cartLines ?? []).every((c) => sale.kalaList.some((l) => l.clientUuid === c.clientUuid && Number(l.teadad) >= Number(c.teadad)))) {
          problems.push(`sale ${sale.shomareDastgah} is paid by a charge made for lines it does not hold`);
        }
      }
    }
    return problems;
  }
}
