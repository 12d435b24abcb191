/**
 * A test bed for the card services: a store on its own database with two terminals, a fake
 * bridge that records each sale request and answers from a script, and restarts as a new
 * injector on the same database.
 */
import type { EnvironmentProviders, Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, vi } from 'vitest';

import type { CardReaderOutcome, CardSaleState } from '../../../host-bridge/host-bridge';
import { POS_STORE, PosStore, type CardReaderConfig, type SalePayment } from '../../../store';
import { makeTestStore } from '../../../store/testing/fixtures';
import { DeviceSessionService, SYNC_ACCESS } from '../../../sync';
import { CardChargeLoop, type CardCharging } from '../card-charge-loop';
import { cardOrderKey } from '../card-order-refs.service';
import { CARD_READER_HOST, CARD_SALE_POLL_MS, type CardReaderHost } from '../card-reader-host';
import { CardReaderService } from '../card-reader.service';
import { bridgeOrderId } from '../card-reply';

/** Waits for what the check expects; generous, since a machine busy with other suites is slow. */
export function until<T>(check: () => T): Promise<T> {
  return vi.waitFor(check, { timeout: 15_000, interval: 20 });
}

/**
 * A call that rejects with `error` (the page lost its connection to the host) while the host runs
 * the sale on: its answer is kept when `kept` settles (at once for a reply), or never.
 */
export class LostCall {
  constructor(
    readonly error: Error,
    readonly kept?: Record<string, unknown> | Promise<Record<string, unknown>>,
  ) {}
}

/**
 * One scripted answer: a reply, an error the call rejects with (the host's sale ended with it),
 * a lost call, or a reply still to come.
 */
export type FakeAnswer = Record<string, unknown> | Error | LostCall | Promise<CardReaderOutcome>;

/** The host's refusal of a sale while another runs. */
export const HOST_BUSY = 'کارتخوان مشغول پرداخت دیگری است؛ صبر کنید.';

export class FakeCardHost implements CardReaderHost {
  supported = true;
  /** As on this Linux build. */
  serialPortExample = '/dev/ttyUSB0';
  readonly requests: any[] = [];
  readonly answers: FakeAnswer[] = [];
  probeAnswer = true;
  /**
   * What the host knows of card sales, as its sale-state command tells it: the order id of the
   * sale it runs, the answers it kept. A forget takes the answer out; `forgotten` lists them.
   */
  state: CardSaleState = { outcome: 'idle', orderId: null, answers: [] };
  /** Set to make the sale-state command fail, as an older host does. */
  stateError: Error | null = null;
  readonly forgotten: string[] = [];
  /** Runs when a request arrives, before it is answered. */
  onRequest: (payload: any) => Promise<void> | void = () => {};
  private approvals = 0;

  /**
   * Like the host: the sale runs under its order id, and its answer is kept once it ends; a sale
   * asked for while another runs is refused as busy, and neither runs nor is kept.
   */
  async sale(payload: unknown): Promise<CardReaderOutcome> {
    if (this.state.outcome === 'running') return { outcome: 'notSent', message: HOST_BUSY };
    this.requests.push(payload);
    const orderId = (payload as { request?: { orderId?: string } })?.request?.orderId ?? '';
    this.state = { ...this.state, outcome: 'running', orderId };
    await this.onRequest(payload);
    const next = this.answers.shift();
    if (next instanceof Error) {
      this.state = { ...this.state, outcome: 'idle', orderId: null };
      throw next;
    }
    if (next instanceof LostCall) {
      const { kept } = next;
      if (kept instanceof Promise) void kept.then((answer) => this.keep(orderId, answer as CardReaderOutcome));
      else if (kept) this.keep(orderId, kept as CardReaderOutcome);
      throw next.error;
    }
    let answer: CardReaderOutcome;
    if (next) {
      answer = (await next) as CardReaderOutcome;
    } else {
      this.approvals += 1;
      answer = { outcome: 'approved', referenceNumber: `R${this.approvals}`, terminalId: 'T1', traceNumber: `S${this.approvals}` };
    }
    this.keep(orderId, answer);
    return answer;
  }

  async probe(): Promise<boolean> {
    return this.probeAnswer;
  }

  async saleState(forget?: string): Promise<CardSaleState> {
    if (this.stateError) throw this.stateError;
    if (forget) {
      this.forgotten.push(forget);
      this.state = { ...this.state, answers: this.state.answers.filter((a) => a.orderId !== forget) };
    }
    return structuredClone(this.state);
  }

  /** The host runs the sale of this attempt now. */
  runs(clientUuid: string): void {
    this.state = { ...this.state, outcome: 'running', orderId: bridgeOrderId(clientUuid) };
  }

  /** The sale of this attempt ended with this answer, kept for the page. */
  ends(clientUuid: string, answer: Record<string, unknown>): void {
    this.keep(bridgeOrderId(clientUuid), answer as CardReaderOutcome);
  }

  /** The host ended and started again: it knows nothing of earlier sales. */
  restarted(): void {
    this.state = { outcome: 'idle', orderId: null, answers: [] };
  }

  private keep(orderId: string, answer: CardReaderOutcome): void {
    this.state = {
      outcome: 'idle',
      orderId: null,
      answers: [...this.state.answers.filter((a) => a.orderId !== orderId), { orderId, answer }],
    };
  }
}

export const LAN_CONFIG: CardReaderConfig = {
  provider: 7,
  kind: 'lan',
  ip: ' 192.168.1.50 ',
  port: 1024,
  serialPort: '',
  comNumber: null,
  timeoutSec: 120,
};

/** The cart key of an ordinary cart in the bed's one tab. */
export const TAB_KEY = cardOrderKey({ editClientUuid: null, mizName: null, activeTabId: 'tab-1' });

/** The charged rows, or null when no sale may be saved. */
export function rowsOf(charging: CardCharging): SalePayment[] | null {
  return charging.ok ? charging.rows : null;
}

/** The alert of a charging that saves no sale. */
export function alertOf(charging: CardCharging): string | null {
  return charging.ok ? null : charging.alert;
}

export interface CardBed {
  store: PosStore;
  host: FakeCardHost;
  cards: CardReaderService;
  readonly loop: CardChargeLoop;
  /** A new injector, store connection and loop on the same database, as after a restart. */
  restart(): Promise<void>;
}

export function cardRow(mablagh: string, posDeviceId = 'p1', fields: Partial<SalePayment> = {}): SalePayment {
  return { noe: 'pos', mablagh, posDeviceId, codeRahgiri: null, raveshPardakhtId: null, ...fields };
}

/**
 * Gives each test of the calling suite a fresh bed: terminals p1 (connected, `LAN_CONFIG`) and p2
 * (connected to the simulator) and p3 (not connected), the device "صندوق ۱", operator k1; the
 * providers are added to the injector's.
 */
export function useCardBed(providers: (Provider | EnvironmentProviders)[] = []): () => CardBed {
  let bed: CardBed | null = null;
  let cleanup: (() => Promise<void>) | null = null;

  beforeEach(async () => {
    const { store: first, name, dispose } = makeTestStore();
    await first.init();
    await first.setMeta({
      dastgah: { id: 'd1', code: 'D1', name: 'صندوق ۱' },
      posDevices: [
        { id: 'p1', name: 'ملت' },
        { id: 'p2', name: 'شبیهساز' },
        { id: 'p3', name: 'دستی' },
      ],
      cardReaders: { p1: LAN_CONFIG, p2: { ...LAN_CONFIG, provider: 6, ip: '127.0.0.1', port: 18500 } },
    });
    const host = new FakeCardHost();
    let store = first;

    const start = async () => {
      TestBed.configureTestingModule({
        providers: [
          { provide: POS_STORE, useValue: store },
          { provide: CARD_READER_HOST, useValue: host },
          { provide: CARD_SALE_POLL_MS, useValue: 10 },
          { provide: SYNC_ACCESS, useValue: { currentKarbarId: () => 'k1', requireApproval: async () => null } },
          ...providers,
        ],
      });
      await TestBed.inject(DeviceSessionService).load();
      const cards = TestBed.inject(CardReaderService);
      await cards.ready;
      // Made on first use, as the sale page makes it: it takes the charge the service follows.
      bed = {
        store,
        host,
        cards,
        get loop() {
          return TestBed.inject(CardChargeLoop);
        },
        restart,
      };
    };
    const restart = async () => {
      TestBed.resetTestingModule();
      store.close();
      store = new PosStore(name);
      await store.init();
      await start();
    };
    cleanup = async () => {
      TestBed.resetTestingModule();
      store.close();
      await dispose();
    };
    await start();
  });

  afterEach(async () => {
    await cleanup?.();
    bed = null;
  });

  return () => bed!;
}
