/**
 * A test bed for the card services: a store on its own database with two terminals, a fake
 * bridge that records each sale request and answers from a script, and restarts as a new
 * injector on the same database.
 */
import type { EnvironmentProviders, Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, vi } from 'vitest';

import type { CardReaderOutcome } from '../../../host-bridge/host-bridge';
import { POS_STORE, PosStore, type CardReaderConfig, type SalePayment } from '../../../store';
import { makeTestStore } from '../../../store/testing/fixtures';
import { DeviceSessionService, SYNC_ACCESS } from '../../../sync';
import { CardChargeLoop, cardOrderKey, type CardCharging } from '../card-charge-loop';
import { CARD_READER_HOST, type CardReaderHost } from '../card-reader-host';
import { CardReaderService } from '../card-reader.service';

/** Waits for what the check expects; generous, since a machine busy with other suites is slow. */
export function until<T>(check: () => T): Promise<T> {
  return vi.waitFor(check, { timeout: 15_000, interval: 20 });
}

/** One scripted answer: a reply, an error the call rejects with, or a reply still to come. */
export type FakeAnswer = Record<string, unknown> | Error | Promise<CardReaderOutcome>;

export class FakeCardHost implements CardReaderHost {
  supported = true;
  /** As on this Linux build. */
  serialPortExample = '/dev/ttyUSB0';
  readonly requests: any[] = [];
  readonly answers: FakeAnswer[] = [];
  probeAnswer = true;
  /** Runs when a request arrives, before it is answered. */
  onRequest: (payload: any) => Promise<void> | void = () => {};
  private approvals = 0;

  async sale(payload: unknown): Promise<CardReaderOutcome> {
    this.requests.push(payload);
    await this.onRequest(payload);
    const next = this.answers.shift();
    if (next instanceof Error) throw next;
    if (next) return next as CardReaderOutcome;
    this.approvals += 1;
    return { outcome: 'approved', referenceNumber: `R${this.approvals}`, terminalId: 'T1', traceNumber: `S${this.approvals}` };
  }

  async probe(): Promise<boolean> {
    return this.probeAnswer;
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
  loop: CardChargeLoop;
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
          { provide: SYNC_ACCESS, useValue: { currentKarbarId: () => 'k1', requireApproval: async () => null } },
          ...providers,
        ],
      });
      await TestBed.inject(DeviceSessionService).load();
      const cards = TestBed.inject(CardReaderService);
      await cards.ready;
      const loop = TestBed.inject(CardChargeLoop);
      bed = { store, host, cards, loop, restart };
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
