/// <reference types="node" />
// The outbox push against the stand-in server, started in this process, with its failure switches.
import { HttpErrorResponse, provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';

import { StandIn, startStandIn } from '../../tools/stand-in/server';
import { POS_STORE, PosStore, uuid7 } from '../store';
import { makeOutboxRow, makeSale, makeTestStore } from '../store/testing/fixtures';
import { DEVICE_API_TIME_LIMITS, deviceApiInterceptor } from './device-api.interceptor';
import { DeviceApiService, type PushBody } from './device-api.service';
import { DeviceSessionService } from './device-session.service';
import { newOutboxRow, toFaktorPayload } from './outbox-payloads';
import { SYNC_PLATFORM, SyncPlatform } from './sync-platform';
import { SyncService } from './sync.service';

const CODE = 'SORM-2025-DEV1';
const HUNG_LIMIT_MS = 400;

describe('outbox push against the stand-in server', () => {
  let srv: StandIn;
  let store: PosStore;
  let dispose: () => Promise<void>;
  let api: DeviceApiService;
  let session: DeviceSessionService;
  let sync: SyncService;
  let longRequestMs: number;

  beforeAll(async () => {
    srv = await startStandIn();
  });
  afterAll(async () => {
    await srv.stop();
  });

  beforeEach(async () => {
    srv.reset();
    ({ store, dispose } = makeTestStore());
    await store.init();
    longRequestMs = 20_000;
    const platform: SyncPlatform = { isOnline: () => true, now: () => Date.now(), watch: () => () => undefined };
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: SYNC_PLATFORM, useValue: platform },
        {
          provide: DEVICE_API_TIME_LIMITS,
          useFactory: () => ({ requestMs: 10_000, get longRequestMs() { return longRequestMs; } }),
        },
        provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
      ],
    });
    api = TestBed.inject(DeviceApiService);
    session = TestBed.inject(DeviceSessionService);
    sync = TestBed.inject(SyncService);
    await session.load();
    await session.setServerUrl(srv.url);
    await session.activate(await api.activate(CODE, '1.0.0'));
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    TestBed.resetTestingModule();
    await dispose();
  });

  const pushes = () => srv.requests.list('push').map((r) => r.body as PushBody);
  const rows = () => store.listOutbox();
  const idle = () => vi.waitFor(() => expect(sync.syncing()).toBe(false), { timeout: 5_000 });
  const serverDocs = (kind: string) => srv.shop.devices().flatMap((d) => [...d.docsOf(kind).values()]);
  const kalaId = () => String(srv.shop.companies[0].tables.kala.list()[0]['id']);

  async function queueAudits(n: number): Promise<string[]> {
    const ids: string[] = [];
    for (let i = 0; i < n; i++) {
      const id = uuid7();
      ids.push(id);
      await store.enqueueOutbox(newOutboxRow('audit', id, { clientUuid: id, action: 'login', entity: 'karbar', before: {}, after: {} }));
    }
    return ids;
  }

  async function queueSale(fields: Parameters<typeof makeSale>[0] = {}) {
    const sale = makeSale({
      kalaList: [{ clientUuid: uuid7(), kalaId: kalaId(), teadad: '1.000', mablaghVahed: '1000', takhfif: '0', darsadeMaliat: '0', aslClientUuid: null }],
      pardakhtList: [{ noe: 'naghd', mablagh: '1000', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null }],
      ...fields,
    });
    const id = await store.saveSaleWithOutbox(sale, newOutboxRow('faktor', sale.clientUuid, toFaktorPayload(sale)));
    return { ...sale, id };
  }

  it('120 pending rows go out as 50, 50 and 20 one after another, without a timer', async () => {
    await queueAudits(120);
    const timers = vi.spyOn(globalThis, 'setTimeout');
    await sync.pushOutbox();
    await vi.waitFor(async () => expect((await rows()).every((r) => r.status === 'sent')).toBe(true), { timeout: 5_000 });
    await idle();
    expect(pushes().map((b) => b.auditha.length)).toEqual([50, 50, 20]);
    expect(pushes().every((b) => Object.keys(b).length === 9)).toBe(true);
    expect(timers.mock.calls.filter(([, ms]) => ms === 5_000)).toEqual([]);
    expect([sync.pendingCount(), sync.errorCount(), sync.oldestPendingAt(), sync.online()]).toEqual([0, 0, null, true]);
    expect(sync.lastSyncAt()).toBe((await store.getMeta()).lastSyncAt);
  });

  it('a party accepted by the server gives its id to the party and the sales that name it', async () => {
    const party = await sync.createLocalCustomer({ name: 'مشتری تازه', mobile: '09351112233' });
    await idle();
    // The party went out alone; a sale naming it by clientUuid follows.
    const accepted = await store.getCustomerByClientUuid(party.clientUuid);
    const serverId = serverDocs('customer')[0].serverId;
    expect(accepted).toMatchObject({ id: serverId, isLocalOnly: false });

    const sale = await queueSale({ customerId: null, customerClientUuid: party.clientUuid });
    await store.saveLocalCustomer({ ...accepted!, id: null, isLocalOnly: true });
    await store.updateOutbox((await rows())[0].id!, { status: 'pending' });
    await sync.pushOutbox();
    await idle();
    const stored = await store.getSale(sale.id);
    expect(stored).toMatchObject({ syncStatus: 'sent', serverMessage: null, customerId: serverId, havaleMode: expect.any(String) });
    expect(stored!.serverId).toBe(serverDocs('faktor')[0].serverId);
    // The repeat of the party came back "duplicate" and is handled as "ok".
    expect(await store.getCustomerByClientUuid(party.clientUuid)).toMatchObject({ id: serverId, isLocalOnly: false });
    expect((await rows()).map((r) => r.status)).toEqual(['sent', 'sent']);
  });

  it('a lost connection changes no row; an answer lost after the server took the batch ends "duplicate" and "sent"', async () => {
    const sale = await queueSale();
    await queueAudits(3);
    srv.faults.add({ path: 'push', drop: true, times: 1 });
    await sync.pushOutbox();
    expect(sync.online()).toBe(false);
    expect(sync.lastError()).toBeNull();
    expect((await rows()).map((r) => [r.status, r.attempts])).toEqual(Array(4).fill(['pending', 0]));

    // The server applies the next batch but its answer never arrives.
    srv.faults.add({ path: 'push', dropAfter: true, times: 1 });
    await sync.pushNow();
    expect((await rows()).map((r) => r.status)).toEqual(Array(4).fill('pending'));
    expect(serverDocs('faktor').length).toBe(1);

    await sync.pushNow();
    await idle();
    expect((await rows()).map((r) => [r.status, r.attempts])).toEqual(Array(4).fill(['sent', 0]));
    expect(await store.getSale(sale.id)).toMatchObject({ syncStatus: 'sent', serverId: serverDocs('faktor')[0].serverId });
    expect([serverDocs('faktor').length, serverDocs('audit').length, sync.online()]).toEqual([1, 3, true]);
  });

  it.each([
    ['a 500', 500],
    // The server's error sent with a success status is no answer to the batch all the same.
    ['a 200 whose body is the error', 200],
  ])('%s on a batch is reported, changes no row, is no sync and is retried on the timer', async (_label, status) => {
    await queueAudits(2);
    const synced = sync.lastSyncAt();
    srv.faults.add({ path: 'push', status, body: { message: 'پایگاه داده در دسترس نیست' }, times: 1 });
    const timers = vi.spyOn(globalThis, 'setTimeout');
    await sync.pushOutbox();
    expect(sync.lastError()).toBe('ارسال اسناد: پایگاه داده در دسترس نیست');
    expect([sync.online(), sync.lastSyncAt()]).toEqual([true, synced]);
    expect((await rows()).map((r) => [r.status, r.attempts, r.message])).toEqual(Array(2).fill(['pending', 0, null]));
    expect(timers.mock.calls.some(([, ms]) => ms === 5_000)).toBe(true);
    await sync.pushNow();
    expect((await rows()).map((r) => r.status)).toEqual(['sent', 'sent']);
  });

  it('one rejected row among 50 keeps its message and attempts; its sale is in error, the rest is sent', async () => {
    const sale = await queueSale();
    const audits = await queueAudits(49);
    srv.faults.add({
      path: 'push',
      times: 1,
      rejectRows: [{ kind: 'faktor', clientUuid: sale.clientUuid, message: 'مبلغ نادرست است' }, { kind: 'audit', clientUuid: audits[7] }],
    });
    await sync.pushOutbox();
    await idle();
    const byUuid = new Map((await rows()).map((r) => [r.clientUuid, r]));
    expect(byUuid.get(sale.clientUuid)).toMatchObject({ status: 'error', message: 'مبلغ نادرست است', attempts: 1 });
    expect(byUuid.get(audits[7])).toMatchObject({ status: 'error', message: 'خطای نامشخص', attempts: 1 });
    expect([...byUuid.values()].filter((r) => r.status === 'sent').length).toBe(48);
    expect(await store.getSale(sale.id)).toMatchObject({ syncStatus: 'error', serverMessage: 'مبلغ نادرست است' });
    expect([sync.pendingCount(), sync.errorCount()]).toEqual([0, 2]);

    // Not due yet: a push now sends nothing.
    srv.requests.clear();
    await sync.pushNow();
    expect(pushes()).toEqual([]);
    await sync.retryItem(byUuid.get(sale.clientUuid)!.id!);
    expect((await store.getSale(sale.id))!.syncStatus).toBe('sent');
    expect(pushes().map((b) => [b.faktors.length, b.auditha.length])).toEqual([[1, 0]]);
  });

  it('a hung server gives the lock back at the time limit, and a waiting exclusive task then runs', async () => {
    longRequestMs = HUNG_LIMIT_MS;
    await queueAudits(1);
    srv.faults.add({ path: 'push', hang: true, times: 1 });
    const started = Date.now();
    const push = sync.pushOutbox();
    expect(sync.syncing()).toBe(true);
    const ran = await sync.exclusive(async () => Date.now() - started);
    await push;
    expect(ran).toBeGreaterThanOrEqual(HUNG_LIMIT_MS);
    expect(ran).toBeLessThan(HUNG_LIMIT_MS + 2_000);
    expect([sync.online(), (await rows())[0].status]).toEqual([false, 'pending']);
  });

  it('an accepted exit slip is marked sent and its draft is pulled again with the server\'s remainder', async () => {
    await sync.pullEntity('havaleBaz', session.deviceToken()!);
    const version = sync.dataVersion();
    const slip = await sync.createGhabz(
      {
        clientUuid: uuid7(), karbarId: 'k1', anbarHavaleId: '7001', tarikhKhorj: new Date().toISOString(), tahvilGirandeName: 'رضا',
        tozihat: '', kalaList: [{ anbarHavaleKalaId: '70011', teadad: '2' }], syncStatus: 'pending', serverMessage: null,
        serverId: null, createdAt: new Date().toISOString(),
      },
      'P1',
    );
    expect(sync.dataVersion()).toBeGreaterThan(version);
    await idle();
    expect(await store.getGhabzByClientUuid(slip.clientUuid)).toMatchObject({ syncStatus: 'sent', serverId: serverDocs('ghabz')[0].serverId });
    await vi.waitFor(async () => {
      const draft = await store.getHavaleBaz('7001');
      expect(draft?.kalaList.find((l) => l.anbarHavaleKalaId === '70011')?.baghimande).toBe('10');
    });
    expect(srv.requests.list().map((r) => r.path).slice(-2)).toEqual(['push', 'pull']);
  });

  it('an answer that arrives after the token changed is dropped whole', async () => {
    const sale = await queueSale();
    const push = api.push.bind(api);
    vi.spyOn(api, 'push').mockImplementationOnce(async (body) => {
      const answer = await push(body);
      await session.activate({ token: 'another', dastgah: session.dastgah()!, company: session.company()! });
      return answer;
    });
    await sync.pushOutbox();
    expect((await rows()).map((r) => r.status)).toEqual(['pending']);
    expect((await store.getSale(sale.id))?.syncStatus).toBe('pending');
  });
});

describe('the retry series', () => {
  let store: PosStore;
  let dispose: () => Promise<void>;
  let sync: SyncService;
  let failing: boolean;

  beforeEach(async () => {
    ({ store, dispose } = makeTestStore());
    await store.init();
    await store.setMeta({ deviceToken: 'tok', serverUrl: 'http://127.0.0.1:9' });
    failing = true;
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: SYNC_PLATFORM, useValue: { isOnline: () => true, now: () => Date.now(), watch: () => () => undefined } },
        {
          provide: DeviceApiService,
          useValue: {
            push: async () => {
              if (failing) throw new HttpErrorResponse({ status: 0 });
              return { results: [] };
            },
          },
        },
      ],
    });
    await TestBed.inject(DeviceSessionService).load();
    sync = TestBed.inject(SyncService);
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    TestBed.resetTestingModule();
    await dispose();
  });

  it('a push without network retries after 5, 10, 20 … 300, 300 s; pushNow and an answered push start again at 5 s', async () => {
    await store.enqueueOutbox(makeOutboxRow('audit', 'a1', { createdAt: new Date().toISOString() }));
    const delays: number[] = [];
    const realSetTimeout = globalThis.setTimeout;
    // Retry timers are recorded and never fire; the store's own short timers run as usual.
    const timers = vi.spyOn(globalThis, 'setTimeout').mockImplementation(((fn: () => void, ms?: number) => {
      if (ms === undefined || ms < 5_000) return realSetTimeout(fn, ms);
      delays.push(ms);
      return 0 as unknown as ReturnType<typeof setTimeout>;
    }) as typeof setTimeout);
    for (let i = 0; i < 9; i++) await sync.pushOutbox();
    expect(delays).toEqual([5, 10, 20, 40, 80, 160, 300, 300, 300].map((s) => s * 1_000));
    await sync.pushNow();
    expect(delays.at(-1)).toBe(5_000);
    await sync.pushOutbox();
    expect(delays.at(-1)).toBe(10_000);
    // The server answers but leaves the row out: the next push is 5 s later each time.
    failing = false;
    await sync.pushOutbox();
    await sync.pushOutbox();
    expect(delays.slice(-2)).toEqual([5_000, 5_000]);
    expect((await store.listOutbox())[0]).toMatchObject({ status: 'pending', attempts: 0 });
    timers.mockRestore();
  });
});
