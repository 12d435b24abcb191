/**
 * A test bed for the party services: a fresh store, the device session and API client enrolled
 * with the stand-in server when one is given, a sync engine reduced to its `online` flag,
 * `dataVersion` and party making, and the signed-in operator as a signal.
 */
import { provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { signal, type Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { OperatorSessionService } from '../../../access';
import { CartService } from '../../../sale-core';
import { POS_STORE, PosStore, type Customer, type CustomerMande, type Karbar } from '../../../store';
import { makeCustomer, makeTestStore } from '../../../store/testing/fixtures';
import { DEVICE_API_TIME_LIMITS, DeviceApiService, DeviceSessionService, SyncService, deviceApiInterceptor } from '../../../sync';
import { CREDIT_REFRESH_WAIT_MS } from '../credit-check.service';

export interface CustomerBed {
  store: PosStore;
  session: DeviceSessionService;
  cart: CartService;
  online: ReturnType<typeof signal<boolean>>;
  dataVersion: ReturnType<typeof signal<number>>;
  operator: ReturnType<typeof signal<Pick<Karbar, 'naghsh'> | null>>;
  /** The device API's time limits, which a test may shorten for one case. */
  limits: { requestMs: number; longRequestMs: number };
  /** What `createLocalCustomer` does; replace it to make it fail. */
  createLocalCustomer: (typed: { name: string; mobile?: string | null }) => Promise<Customer>;
  dispose: () => Promise<void>;
}

/** What the bed needs of the stand-in server (kept structural: the app build checks this file too). */
export interface EnrolServer {
  url: string;
  reset(): void;
  requests: { clear(): void };
}

/** The first demo device's activation code. */
export const DEMO_SHOP_CODE = 'SORM-2025-DEV1';

export interface CustomerBedOptions {
  /** Enrols the register with this server as the first demo device. */
  srv?: EnrolServer;
  /** The device API's time limit. */
  requestMs?: number;
  /** How long a credit check waits for the server. */
  creditWaitMs?: number;
  providers?: Provider[];
}

export async function makeCustomerBed(options: CustomerBedOptions = {}): Promise<CustomerBed> {
  const { store, dispose } = makeTestStore();
  await store.init();
  const online = signal(true);
  const dataVersion = signal(0);
  const operator = signal<Pick<Karbar, 'naghsh'> | null>({ naghsh: 'sandoghdar' });
  const bed = {
    store,
    online,
    dataVersion,
    operator,
    createLocalCustomer: async (typed: { name: string; mobile?: string | null }) => {
      const party = makeCustomer(`local-${typed.mobile}`, { id: null, name: typed.name, mobile: typed.mobile ?? '', isLocalOnly: true });
      await store.saveLocalCustomer(party);
      return party;
    },
  } as CustomerBed;
  // Enrolment gets the usual limit; a test's own shorter limit applies from its first own request,
  // so a busy machine cannot time out the set-up itself.
  const limits = { requestMs: 10_000, longRequestMs: 20_000 };
  TestBed.configureTestingModule({
    providers: [
      { provide: POS_STORE, useValue: store },
      {
        provide: SyncService,
        useValue: { online, dataVersion, createLocalCustomer: (typed: { name: string }) => bed.createLocalCustomer(typed) },
      },
      { provide: OperatorSessionService, useValue: { operator } },
      { provide: DEVICE_API_TIME_LIMITS, useValue: limits },
      { provide: CREDIT_REFRESH_WAIT_MS, useValue: options.creditWaitMs ?? 5_000 },
      provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
      ...(options.providers ?? []),
    ],
  });
  bed.session = TestBed.inject(DeviceSessionService);
  bed.cart = TestBed.inject(CartService);
  if (options.srv) {
    options.srv.reset();
    const api = TestBed.inject(DeviceApiService);
    await bed.session.setServerUrl(options.srv.url);
    await bed.session.activate(await api.activate(DEMO_SHOP_CODE, '1.0.0'));
    await bed.session.applyMe(await api.me());
    options.srv.requests.clear();
  }
  limits.requestMs = options.requestMs ?? limits.requestMs;
  bed.limits = limits;
  await bed.session.load();
  bed.dispose = async () => {
    TestBed.resetTestingModule();
    await dispose();
  };
  return bed;
}

/** Stores the demo shop's parties as a pull would, with an older balance for each. */
export async function seedDemoParties(store: PosStore, mande: Partial<CustomerMande> = {}): Promise<void> {
  const parties: [string, string, string | null][] = [
    ['101', 'علی رضایی', '50000000'],
    ['102', 'شرکت پارس نوین', null],
    ['103', 'زهرا احمدی', '2000000'],
  ];
  for (const [id, name, saghfEtebar] of parties) {
    await store.saveLocalCustomer(makeCustomer(id, { code: id, name, saghfEtebar }));
  }
  await store.putCustomerMande(
    parties.map(([customerId]) => ({ customerId, mande: '0', updatedAt: OLD_PULL, pulledAt: OLD_PULL, ...mande })),
  );
}

export const OLD_PULL = '2026-01-01T08:00:00.000Z';
