/// <reference types="node" />
// The pull half of the sync engine against the stand-in server, started in this process.
import { provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';

import { DEMO_DEVICES } from '../../tools/stand-in/demo-shop';
import { StandIn, startStandIn } from '../../tools/stand-in/server';
import { POS_STORE, PosStore } from '../store';
import { makeTestStore } from '../store/testing/fixtures';
import { DEVICE_API_TIME_LIMITS, deviceApiInterceptor } from './device-api.interceptor';
import { DeviceApiService, PULL_ENTITIES } from './device-api.service';
import { DeviceSessionService } from './device-session.service';
import { CUSTOMER_MANDE_FULL_PULL_MS, LOGO_MAX_BYTES, PullProgress } from './reference-pull';
import { NetworkWatchers, SYNC_PLATFORM, SyncPlatform } from './sync-platform';
import { SYNC_INTERVAL_MS, SyncService } from './sync.service';

const CODE = 'SORM-2025-DEV1';
const LABEL = 'دریافت اطلاعات';

describe('SyncService pull against the stand-in server', () => {
  let srv: StandIn;
  let store: PosStore;
  let dispose: () => Promise<void>;
  let api: DeviceApiService;
  let session: DeviceSessionService;
  let sync: SyncService;
  let platform: SyncPlatform & { network: boolean; clock: number; watchers: NetworkWatchers | null };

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
    platform = {
      network: true,
      clock: Date.now(),
      watchers: null,
      isOnline: () => platform.network,
      now: () => platform.clock,
      watch(watchers) {
        platform.watchers = watchers;
        return () => (platform.watchers = null);
      },
    };
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: SYNC_PLATFORM, useValue: platform },
        { provide: DEVICE_API_TIME_LIMITS, useValue: { requestMs: 10_000, longRequestMs: 20_000 } },
        provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
      ],
    });
    api = TestBed.inject(DeviceApiService);
    session = TestBed.inject(DeviceSessionService);
    sync = TestBed.inject(SyncService);
    await session.load();
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    TestBed.resetTestingModule();
    await dispose();
  });

  async function enrol(): Promise<string> {
    await session.setServerUrl(srv.url);
    const answer = await api.activate(CODE, '1.0.0');
    await session.activate(answer);
    return answer.token;
  }

  const company = () => srv.shop.companies[0];
  const pulls = (entity: string) => srv.requests.list('pull').filter((r) => r.query['entity'] === entity);

  it('a first run reports twelve entities in order, stores the device, every entity and its mark', async () => {
    await enrol();
    const progress: PullProgress[] = [];
    await sync.pullAll((p) => progress.push(p));

    expect(progress).toEqual(PULL_ENTITIES.map((entity, index) => ({ entity, index, total: 12 })));
    expect(srv.requests.list().map((r) => r.path).slice(0, 4)).toEqual(['activate', 'me', 'porkarbord', 'company-logo']);
    expect([sync.online(), sync.lastError(), sync.dataVersion()]).toEqual([true, null, 1]);
    const meta = await store.getMeta();
    expect(meta.lastSyncAt).toBe(sync.lastSyncAt());
    expect(Object.keys(meta.lastPull)).toEqual([...PULL_ENTITIES]);
    for (const entity of PULL_ENTITIES) {
      const last = pulls(entity).at(-1)!;
      expect(last.query['since']).toBeUndefined();
      expect(meta.lastPull[entity]).toEqual({ since: expect.any(String), cursor: null });
    }
    expect(meta.customerMandeFullPullAt).toBe(new Date(platform.clock).toISOString());
    expect(session.dastgah()?.id).toBe(DEMO_DEVICES.shop1.dastgahId);
    expect(meta.porkarbordGroups.length).toBe(2);
    expect(await store.getCompanyLogo()).toEqual({ id: 'logo-1', dataUrl: expect.stringMatching(/^data:image\/png;base64,iVBOR/) });
    expect('companyLogo' in meta).toBe(false);
    expect((await store.allKala()).length).toBe(company().tables.kala.list().length);
    expect((await store.allBank()).map((b) => b.id).sort()).toEqual(['1', '2', '3']);

    // Pulled parties take the local shape; the device's default party is stored as it comes.
    const parties = await store.allCustomer();
    expect(parties.length).toBe(company().tables.customer.list().length);
    expect(parties.every((p) => p.clientUuid === p.id && p.isLocalOnly === false && typeof p.mobile === 'string')).toBe(true);

    // The next run asks from the marks, and fetches neither favourites nor logo again.
    srv.requests.clear();
    await sync.pullAll();
    expect(srv.requests.list().map((r) => r.path)).toEqual(['me', ...PULL_ENTITIES.map(() => 'pull')]);
    for (const entity of PULL_ENTITIES.filter((e) => e !== 'customerMande')) {
      expect(pulls(entity)[0].query['since']).toBe(meta.lastPull[entity].since);
    }
  });

  it('pages follow nextCursor with the same since; the mark is the last page\'s serverTime', async () => {
    await enrol();
    for (let i = 0; i < 1_100; i++) company().tables.kala.put({ id: `x${i}`, code: `X${i}`, name: `کالا ${i}`, barcodes: [] });
    await sync.pullAll();
    const full = pulls('kala');
    expect(full.length).toBe(3);
    expect(full.map((r) => r.query['since'])).toEqual([undefined, undefined, undefined]);
    expect((await store.allKala()).length).toBe(company().tables.kala.list().length);

    const since = (await store.getMeta()).lastPull['kala'].since!;
    for (let i = 0; i < 600; i++) company().tables.kala.put({ id: `y${i}`, code: `Y${i}`, name: `تازه ${i}`, barcodes: [] });
    company().tables.kala.remove('x5');
    srv.requests.clear();
    const answers: { nextCursor?: string | null; serverTime?: string }[] = [];
    const pull = api.pull.bind(api);
    vi.spyOn(api, 'pull').mockImplementation(async (...args) => {
      const answer = await pull(...args);
      if (args[0] === 'kala') answers.push(answer);
      return answer;
    });
    await sync.pullAll();

    const incremental = pulls('kala');
    expect(incremental.map((r) => r.query['since'])).toEqual([since, since]);
    expect(incremental.map((r) => r.query['cursor'])).toEqual([undefined, answers[0].nextCursor]);
    expect(answers[1].nextCursor).toBeNull();
    expect((await store.getMeta()).lastPull['kala']).toEqual({ since: answers[1].serverTime, cursor: null });
    const ids = new Set((await store.allKala()).map((k) => k.id));
    expect([ids.has('y599'), ids.has('x5'), ids.has('x6')]).toEqual([true, false, true]);
  });

  it('a full pull prunes the pruned stores, an incremental one deletes only tombstones', async () => {
    await enrol();
    await store.putBank([{ id: '99', name: 'قدیمی' }]);
    await store.putKala([{ id: 'old', code: 'OLD', name: 'قدیمی', groupId: null, barcodes: [], vahedName: '', vazni: false, controlMojodi: false }]);
    await sync.pullAll();
    expect((await store.allBank()).map((b) => b.id).sort()).toEqual(['1', '2', '3']);
    // Catalogue items are never pruned.
    expect((await store.allKala()).some((k) => k.id === 'old')).toBe(true);

    await store.putBank([{ id: '98', name: 'محلی' }]);
    company().tables.bank.remove('2');
    company().tables.hesabBanki.remove('1');
    await sync.pullAll();
    expect((await store.allBank()).map((b) => b.id).sort()).toEqual(['1', '3', '98']);
    expect((await store.allHesabBanki()).map((b) => b.id)).toEqual(['2']);

    // Emptying the marks repeats the first-run behaviour.
    await store.setMeta({ lastPull: {} });
    await sync.pullAll();
    expect((await store.allBank()).map((b) => b.id).sort()).toEqual(['1', '3']);
  });

  it('party balances are pulled in full and pruned once the last full pull is six hours old', async () => {
    await enrol();
    await sync.pullAll();
    const fullAt = platform.clock;
    const cases = [
      { age: CUSTOMER_MANDE_FULL_PULL_MS - 60_000, full: false },
      { age: CUSTOMER_MANDE_FULL_PULL_MS, full: true },
    ];
    for (const { age, full } of cases) {
      await store.putCustomerMande([{ customerId: 'gone', mande: '5', updatedAt: 'x', pulledAt: 'x' }]);
      await store.setMeta({ customerMandeFullPullAt: new Date(fullAt).toISOString() });
      platform.clock = fullAt + age;
      srv.requests.clear();
      await sync.pullAll();
      const request = pulls('customerMande')[0];
      const meta = await store.getMeta();
      expect({ age, since: request.query['since'] !== undefined, kept: !!(await store.getCustomerMande('gone')) }).toEqual({
        age,
        since: !full,
        kept: !full,
      });
      expect(meta.customerMandeFullPullAt).toBe(new Date(full ? platform.clock : fullAt).toISOString());
    }
    // An unreadable stamp counts as never.
    await store.setMeta({ customerMandeFullPullAt: 'بد' as never });
    srv.requests.clear();
    await sync.pullAll();
    expect(pulls('customerMande')[0].query['since']).toBeUndefined();
  });

  it('the me step: another device\'s answer fails the run; an answer without a device id is applied', async () => {
    await enrol();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const dastgah = { ...session.dastgah()! };
    srv.faults.add({ path: 'me', times: 1, body: { dastgah: { ...dastgah, id: '12' }, company: { id: '1', name: 'x', logoId: null } }, status: 200 });
    await sync.pullAll();
    expect(sync.lastError()).toBe(`${LABEL}: پاسخ سرور متعلق به دستگاه دیگری است؛ دستگاه را دوباره فعال کنید.`);
    expect(srv.requests.list('pull')).toEqual([]);
    expect((await store.getMeta()).dastgah).toEqual(dastgah);
    expect(sync.lastSyncAt()).toBeNull();

    const { id: _id, ...withoutId } = dastgah;
    srv.faults.add({ path: 'me', times: 1, status: 200, body: { dastgah: { ...withoutId, name: 'بی‌شناسه' }, company: { id: '1', name: 'x', logoId: null } } });
    await sync.pullAll();
    expect(sync.lastError()).toBeNull();
    expect(session.dastgah()?.name).toBe('بی‌شناسه');
  });

  it('the logo: the same id fetches nothing, a missing id clears it; a failed fetch does not fail the run', async () => {
    await enrol();
    await sync.pullAll();
    const logo = await store.getCompanyLogo();
    expect(logo?.id).toBe('logo-1');

    srv.requests.clear();
    await sync.pullAll();
    expect(srv.requests.list('company-logo')).toEqual([]);

    company().company.logoId = 'logo-2';
    srv.faults.add({ path: 'company-logo', times: 1, status: 500 });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await sync.pullAll();
    expect(errors).toHaveBeenCalledWith('[sync] company logo refresh failed', expect.anything());
    expect([await store.getCompanyLogo(), sync.lastError()]).toEqual([logo, null]);

    company().company.logoId = null;
    await sync.pullAll();
    expect(await store.getCompanyLogo()).toBeNull();
  });

  it.each([
    ['a JPEG', new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2]), 'text/plain', /^data:image\/jpeg;base64,/],
    ['a web page', new TextEncoder().encode('<html>logo</html>'), 'image/png', null],
    ['a PNG over the size cap', new Uint8Array(LOGO_MAX_BYTES + 1).fill(0x89, 0, 1).fill(0x50, 1, 2), 'image/png', null],
  ])('a logo answered as %s is stored by its own signature, or refused', async (_name, bytes, type, stored) => {
    await enrol();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(api, 'getCompanyLogo').mockResolvedValue(new Blob([bytes], { type }));
    await sync.pullAll();
    const logo = await store.getCompanyLogo();
    if (stored) expect(logo?.dataUrl).toMatch(stored);
    else expect([logo, errors.mock.calls[0]?.[0]]).toEqual([null, '[sync] company logo refresh failed']);
    expect(sync.lastError()).toBeNull();
  });

  it('a warehouse draft is stamped with the time its page was asked for, not when it arrived', async () => {
    await enrol();
    const askedAt = platform.clock;
    const pull = api.pull.bind(api);
    vi.spyOn(api, 'pull').mockImplementation(async (entity, ...rest) => {
      const answer = await pull(entity, ...rest);
      // An exit slip accepted while this page travels is not in it.
      if (entity === 'havaleBaz') platform.clock += 60_000;
      return answer;
    });
    await sync.pullAll();
    const drafts = await store.allHavaleBaz();
    expect(drafts.length).toBeGreaterThan(0);
    expect(new Set(drafts.map((d) => d.pulledAt))).toEqual(new Set([new Date(askedAt).toISOString()]));
  });

  it('a party the server names by neither id nor clientUuid is skipped', async () => {
    await enrol();
    const pull = api.pull.bind(api);
    vi.spyOn(api, 'pull').mockImplementation(async (entity, ...rest) =>
      entity === 'customer'
        ? { items: [{ name: 'بی‌نشان', deleted: false }, { id: 7, name: 'هفت', deleted: false }], nextCursor: null, serverTime: 'x' }
        : pull(entity, ...rest),
    );
    await sync.pullAll();
    expect((await store.allCustomer()).map((p) => p.clientUuid).filter((k) => !/^\d+$/.test(k))).toEqual([]);
    expect(await store.getCustomerByClientUuid('7')).toMatchObject({ name: 'هفت' });
  });

  it('a keyless item and a 600 KB logo: three rounds fetch the logo once, every entity after the items arrives, and the report says why', async () => {
    await enrol();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    srv.faults.add({ path: 'pull', entity: 'kala', times: 1, addItems: [{ code: 'X1', name: 'بی‌کلید', barcodes: [] }] });
    const patch = await fetch(`${srv.url}/admin/companies/1`, { method: 'PATCH', body: JSON.stringify({ logoId: 'logo-big', logoBytes: 600_000 }) });
    expect(patch.status).toBe(200);

    for (let round = 0; round < 3; round++) await sync.pullAll();

    expect(srv.requests.list('company-logo').length).toBe(1);
    expect([sync.lastError(), sync.online()]).toEqual([null, true]);
    const marks = (await store.getMeta()).lastPull;
    expect(Object.keys(marks)).toEqual([...PULL_ENTITIES]);
    expect((await store.allKala()).length).toBe(company().tables.kala.list().length);
    expect((await store.allKarbar()).length).toBe(company().tables.karbar.list().length);
    expect((await store.allMiz()).length).toBe(company().tables.miz.list().length);
    expect((await store.allRaveshPardakht()).length).toBe(company().tables.raveshPardakht.list().length);
    expect(await store.getCompanyLogo()).toBeNull();
    expect(sync.pullNotices()).toEqual([
      '۱ رکورد «کالاها» بدون شناسه از سرور رسید و کنار گذاشته شد.',
      'لوگوی شرکت پذیرفته نشد: حجم آن ۵۸۶ کیلوبایت است و بیش از ۲۵۶ کیلوبایت پذیرفته نمیشود؛ تا لوگوی دیگری در پنل مدیریت ثبت نشود، دوباره دریافت نمیشود.',
    ]);
    expect(warn).toHaveBeenCalledWith('[sync] 1 kala records without their key were skipped');

    // A new logo id is fetched again; a usable one clears the report's line.
    company().company.logoId = 'logo-3';
    await fetch(`${srv.url}/admin/companies/1`, { method: 'PATCH', body: JSON.stringify({ logoBytes: 2_000 }) });
    await sync.pullAll();
    expect(srv.requests.list('company-logo').length).toBe(2);
    expect(await store.getCompanyLogo()).toMatchObject({ id: 'logo-3' });
    expect(sync.pullNotices()).toEqual(['۱ رکورد «کالاها» بدون شناسه از سرور رسید و کنار گذاشته شد.']);
  });

  it.each([
    ['karbar', { name: 'بی‌شناسه', naghsh: 'sandoghdar' }, '«اپراتورها»'],
    ['miz', { id: '', name: 'بی‌شناسه' }, '«میزها»'],
    ['customerMande', { mande: '100' }, '«ماندهٔ طرفحسابها»'],
    ['pishFaktor', { vaziat: 'taeed' }, '«وضعیت پیشفاکتورها»'],
  ])('a %s record without its key is skipped and counted; the entities after it arrive', async (entity, item, label) => {
    await enrol();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    srv.faults.add({ path: 'pull', entity, times: 1, addItems: [item] });
    await sync.pullAll();
    expect(sync.lastError()).toBeNull();
    expect(Object.keys((await store.getMeta()).lastPull)).toEqual([...PULL_ENTITIES]);
    expect(sync.pullNotices()).toEqual([`۱ رکورد ${label} بدون شناسه از سرور رسید و کنار گذاشته شد.`]);
  });

  it('stores a record it cannot read as sent, names it with the count and leaves it out of its list, until it comes readable or goes', async () => {
    await enrol();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const water = company().tables.kala.list().find((k) => k['code'] === '101')!;
    company().tables.kala.put({ ...water, id: 'odd-1', code: 'O1', name: 'آب فهرستی', barcodes: [], sellPrice: [1000] });
    company().tables.kala.put({ ...water, id: 'odd-2', code: 'O2', name: ['?'], barcodes: [] });
    company().tables.miz.put({ id: 'odd-3', name: 'میز ۹', salon: '', tartib: 9, faal: true, kalaGroupIds: 'x' });
    company().tables.istgah.put({ id: 'odd-4', name: 'بار', kalaGroupIds: '1,2' });
    await sync.pullAll();

    expect(sync.lastError()).toBeNull();
    const notices = [
      '۲ رکورد «کالاها» خوانده نشد و در فهرستها نیامد: «آب فهرستی»، شناسه odd-2. آنها را در پنل مدیریت اصلاح کنید.',
      '۱ رکورد «ایستگاهها» خوانده نشد و در فهرستها نیامد: «بار». آنها را در پنل مدیریت اصلاح کنید.',
    ];
    expect(sync.pullNotices()).toEqual(notices);
    expect(warn).toHaveBeenCalledWith('[sync] 2 kala records the register cannot read were left out of its lists');
    const ids = (await store.allKala()).map((k) => k.id);
    expect([ids.includes('odd-1'), ids.includes('odd-2'), ids.includes(String(water['id']))]).toEqual([false, false, true]);
    // A field the register does not read keeps the table; the pull wrote every record as sent.
    expect((await store.allMiz()).some((m) => m.id === 'odd-3')).toBe(true);
    expect((await store.getMeta()).unreadableRecords?.['kala']).toEqual({ 'odd-1': '«آب فهرستی»', 'odd-2': 'شناسه odd-2' });

    // After a restart the page names them again from the device record.
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: SYNC_PLATFORM, useValue: { ...platform, isOnline: () => false } },
        provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
      ],
    });
    await TestBed.inject(DeviceSessionService).load();
    const restarted = TestBed.inject(SyncService);
    restarted.start();
    await vi.waitFor(() => expect(restarted.pullNotices()).toEqual(notices));

    // An incremental pull that brings one readable and deletes the other clears them.
    company().tables.kala.put({ ...water, id: 'odd-1', code: 'O1', name: 'آب فهرستی', barcodes: [], sellPrice: '1000' });
    company().tables.kala.remove('odd-2');
    await restarted.pullAll();
    expect(restarted.pullNotices()).toEqual([notices[1]]);
    expect((await store.findKalaByCode('O1'))?.sellPrice).toBe('1000');
  });

  it('a failure of the store itself is reported in Persian with the entity, the engine\'s text only in the log', async () => {
    await enrol();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const engine = Object.assign(new Error('Failed to execute put on IDBObjectStore'), { name: 'DataError' });
    vi.spyOn(store, 'putMiz').mockRejectedValue(engine);
    await sync.pullAll();
    expect(sync.lastError()).toBe(`${LABEL}: ذخیرهٔ «میزها» در دستگاه ناموفق بود.`);
    expect(errors).toHaveBeenCalledWith(`[sync] ${LABEL} failed`, expect.objectContaining({ cause: engine }));
  });

  it('offline keeps lastError and turns online off; a server error sets lastError with its message', async () => {
    await enrol();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    srv.faults.add({ path: 'pull', entity: 'miz', times: 1, status: 500, body: { message: 'خطای داخلی' } });
    await sync.pullAll();
    expect([sync.online(), sync.lastError()]).toEqual([true, `${LABEL}: خطای داخلی`]);
    // Entities before the failure keep their new marks; the rest were not asked for.
    const marks = (await store.getMeta()).lastPull;
    expect(Object.keys(marks)).toEqual(['kala', 'kalaGroup', 'customer', 'karbar']);
    expect(pulls('istgah')).toEqual([]);

    srv.faults.add({ path: 'me', times: 1, drop: true });
    await sync.pullAll();
    expect([sync.online(), sync.lastError()]).toEqual([false, `${LABEL}: خطای داخلی`]);

    platform.network = false;
    srv.faults.add({ path: 'me', times: 1, status: 500, body: { error: 'x' } });
    await sync.pullAll();
    expect([sync.online(), sync.lastError()]).toEqual([false, `${LABEL}: خطای داخلی`]);
    platform.network = true;

    srv.faults.add({ path: 'me', times: 1, status: 502 });
    await sync.pullAll();
    expect([sync.online(), sync.lastError()]).toEqual([true, `${LABEL}: خطای سرور (کد ۵۰۲)`]);

    // A 504 without a body is what the browser's offline cache answers for a failed connection: no answer.
    srv.faults.add({ path: 'me', times: 1, status: 504, text: '' });
    await sync.pullAll();
    expect([sync.online(), sync.lastError()]).toEqual([false, `${LABEL}: خطای سرور (کد ۵۰۲)`]);

    // A 200 whose body is the server's error, on the me step or on a page, is no successful sync.
    const synced = sync.lastSyncAt();
    srv.faults.add({ path: 'me', times: 1, status: 200, body: { error: 'پایگاه داده در دسترس نیست' } });
    await sync.pullAll();
    expect([sync.online(), sync.lastError(), sync.lastSyncAt()]).toEqual([true, `${LABEL}: پایگاه داده در دسترس نیست`, synced]);
    expect(session.dastgah()?.id).toBe('11');
    srv.faults.add({ path: 'pull', entity: 'kala', times: 1, status: 200, body: { message: 'سرویس موقتاً در دسترس نیست' } });
    await sync.pullAll();
    expect([sync.lastError(), sync.lastSyncAt()]).toEqual([`${LABEL}: سرویس موقتاً در دسترس نیست`, synced]);

    await sync.pullAll();
    expect([sync.online(), sync.lastError()]).toEqual([true, null]);
  });

  it('a run whose last answer came before the network went away leaves online off; a run started after the loss turns it on', async () => {
    await enrol();
    sync.start();
    await vi.waitFor(() => expect(sync.lastSyncAt()).not.toBeNull(), { timeout: 10_000 });
    const pull = api.pull.bind(api);
    const last = vi.spyOn(api, 'pull').mockImplementation(async (...args) => {
      const answer = await pull(...args);
      if (args[0] === PULL_ENTITIES.at(-1)) {
        // The run still has its writes to make when the event comes.
        platform.network = false;
        platform.watchers!.offline();
      }
      return answer;
    });
    const before = sync.lastSyncAt();
    platform.clock += 1_000;
    await sync.pullAll();
    expect([sync.online(), sync.lastSyncAt() !== before]).toEqual([false, true]);

    // The "online" event missed: a later run that is answered shows the server reachable.
    last.mockRestore();
    platform.network = true;
    await sync.pullAll();
    expect(sync.online()).toBe(true);
  });

  it('without activation nothing is asked', async () => {
    await sync.pullAll();
    expect(srv.requests.list()).toEqual([]);
    expect(sync.lastError()).toBeNull();
  });

  describe('a pull that would not end', () => {
    it.each([
      ['a cursor handed out twice', () => void srv.faults.add({ path: 'pull', entity: 'kala', repeatCursor: true })],
      [
        'a fresh cursor on every page',
        () => {
          const pull = api.pull.bind(api);
          let n = 0;
          vi.spyOn(api, 'pull').mockImplementation(async (entity, ...rest) =>
            entity === 'kala' ? { items: [], nextCursor: `c${n++}`, serverTime: 'x' } : pull(entity, ...rest),
          );
        },
      ],
    ])('%s stops the run with a failure, storing no mark', async (_name, serve) => {
      await enrol();
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      serve();
      await sync.pullAll();
      expect(sync.lastError()).toBe('دریافت اطلاعات: سرور صفحههای «کالاها» را بیپایان میفرستد؛ دریافت متوقف شد.');
      const meta = await store.getMeta();
      expect([meta.lastPull['kala'], meta.lastPull['kalaGroup'], meta.lastSyncAt]).toEqual([undefined, undefined, null]);
      expect(pulls('kalaGroup')).toEqual([]);
    });

    it('a timer round skips the pull while the last run is still going', async () => {
      await enrol();
      vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
      try {
        srv.faults.add({ path: 'pull', entity: 'bank', delayMs: 1_000, times: 1 });
        sync.start();
        await vi.waitFor(() => expect(pulls('bank').length).toBe(1), { timeout: 5_000 });
        vi.advanceTimersByTime(SYNC_INTERVAL_MS * 3);
        await vi.waitFor(async () => expect((await store.getMeta()).lastSyncAt).not.toBeNull(), { timeout: 5_000 });
        expect(srv.requests.list('me').length).toBe(1);
        const first = sync.lastSyncAt();
        platform.clock += SYNC_INTERVAL_MS * 4;
        vi.advanceTimersByTime(SYNC_INTERVAL_MS);
        await vi.waitFor(() => expect(sync.lastSyncAt()).not.toBe(first), { timeout: 5_000 });
        expect(srv.requests.list('me').length).toBe(2);
      } finally {
        vi.useRealTimers();
      }
    });

    it('a full re-pull asked during a run pulls every entity from the beginning once that run has stopped', async () => {
      await enrol();
      await sync.pullAll();
      srv.faults.add({ path: 'pull', entity: 'bank', delayMs: 500, times: 1 });
      const running = sync.pullAll();
      await vi.waitFor(() => expect(pulls('bank').length).toBe(2), { timeout: 5_000 });
      const before = srv.requests.list().length;
      const progress: string[] = [];
      await sync.forceFullPull((p) => progress.push(p.entity));
      await running;
      const forced = srv.requests.list().slice(before);
      expect(forced.map((r) => r.query['entity'] ?? r.path)).toEqual(['me', ...PULL_ENTITIES]);
      expect(forced.every((r) => r.query['since'] === undefined)).toBe(true);
      expect(progress).toEqual([...PULL_ENTITIES]);
      expect(Object.keys((await store.getMeta()).lastPull)).toEqual([...PULL_ENTITIES]);
    });
  });

  describe('a token change during a run', () => {
    /** Runs a pull whose second bank page arrives only after `change` has run. */
    async function pullChangingTokenBeforeSecondPage(change: () => Promise<void>): Promise<void> {
      for (let i = 0; i < 700; i++) company().tables.bank.put({ id: `b${i}`, name: `بانک ${i}` });
      const pull = api.pull.bind(api);
      vi.spyOn(api, 'pull').mockImplementation(async (entity, since, cursor, limit) => {
        const answer = await pull(entity, since, cursor, limit);
        if (entity === 'bank' && cursor) await change();
        return answer;
      });
      await sync.pullAll();
    }

    it('a re-activation between pages writes no second page, prunes nothing, stores no mark, reports nothing', async () => {
      await enrol();
      await store.putBank([{ id: 'local', name: 'محلی' }]);
      await pullChangingTokenBeforeSecondPage(async () => {
        await session.activate(await api.activate(CODE, '1.0.0'));
      });
      const banks = new Set((await store.allBank()).map((b) => b.id));
      expect([banks.has('local'), banks.has('b699'), banks.has('b1')]).toEqual([true, false, banks.has('b1')]);
      const meta = await store.getMeta();
      expect([meta.lastPull['bank'], meta.lastPull['pishFaktor'], meta.lastSyncAt]).toEqual([undefined, undefined, null]);
      expect([sync.lastError(), sync.lastSyncAt()]).toEqual([null, null]);
      expect(pulls('pishFaktor')).toEqual([]);
    });

    it('a wipe between pages leaves nothing of the old shop in the emptied database', async () => {
      await enrol();
      await pullChangingTokenBeforeSecondPage(() => session.wipeTenantData());
      const meta = await store.getMeta();
      expect(meta).toMatchObject({ deviceToken: null, dastgah: null, lastPull: {}, lastSyncAt: null, porkarbordGroups: [] });
      expect(await store.getCompanyLogo()).toBeNull();
      expect([await store.allBank(), await store.allKala(), await store.allCustomer()]).toEqual([[], [], []]);
    });

    it.each([
      ['a wipe', () => session.wipeTenantData()],
      ['a token replaced in the database alone', () => store.setMeta({ deviceToken: 'other' }).then(() => undefined)],
    ])('%s while the me answer travels stores nothing of it', async (_, change) => {
      await enrol();
      srv.shop.deviceById(DEMO_DEVICES.shop1.dastgahId)!.dastgah.name = 'تازه';
      const me = api.me.bind(api);
      vi.spyOn(api, 'me').mockImplementation(async () => {
        const answer = await me();
        await change();
        return answer;
      });
      await sync.pullAll();
      const meta = await store.getMeta();
      expect([meta.dastgah?.name, session.dastgah()?.name, meta.porkarbordUpdatedAt]).not.toContain('تازه');
      expect(meta.porkarbordUpdatedAt).toBeNull();
      expect([await store.allCustomer(), srv.requests.list('pull'), sync.lastError()]).toEqual([[], [], null]);
    });

    it('a token replaced in the database alone is caught inside the write', async () => {
      await enrol();
      await pullChangingTokenBeforeSecondPage(async () => {
        await store.setMeta({ deviceToken: 'other' });
      });
      const meta = await store.getMeta();
      expect([meta.lastPull['bank'], meta.lastSyncAt, sync.lastError()]).toEqual([undefined, null, null]);
      expect((await store.allBank()).some((b) => b.id === 'b699')).toBe(false);
    });
  });

  describe('start and triggers', () => {
    it('start restores lastSyncAt, pushes and pulls; network and visibility events do what they should', async () => {
      await store.setMeta({ lastSyncAt: '2026-01-01T00:00:00.000Z' });
      vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
      try {
        const calls: string[] = [];
        vi.spyOn(sync, 'pullAll').mockImplementation(async () => void calls.push('pull'));
        vi.spyOn(sync, 'pushOutbox').mockImplementation(async () => void calls.push('push'));
        vi.spyOn(sync, 'pushNow').mockImplementation(async () => void calls.push('pushNow'));
        vi.spyOn(sync, 'refreshCounts').mockImplementation(async () => void calls.push('count'));
        sync.start();
        sync.start();
        expect(calls).toEqual(['count', 'push', 'pull']);
        // Real time: waitFor would move the faked interval on.
        for (let i = 0; i < 100 && sync.lastSyncAt() === null; i++) await new Promise((r) => setTimeout(r, 10));
        expect(sync.lastSyncAt()).toBe('2026-01-01T00:00:00.000Z');

        calls.length = 0;
        platform.watchers!.offline();
        expect(sync.online()).toBe(false);
        platform.watchers!.online();
        expect([sync.online(), ...calls]).toEqual([true, 'pushNow', 'pull']);

        calls.length = 0;
        platform.watchers!.visible();
        vi.advanceTimersByTime(SYNC_INTERVAL_MS - 1);
        expect(calls).toEqual(['pushNow']);
        vi.advanceTimersByTime(1);
        vi.advanceTimersByTime(SYNC_INTERVAL_MS);
        expect(calls).toEqual(['pushNow', 'pull', 'push', 'pull', 'push']);
      } finally {
        vi.useRealTimers();
      }
    });

    it('start without a network does not pull', async () => {
      platform.network = false;
      const pull = vi.spyOn(sync, 'pullAll');
      sync.start();
      expect(pull).not.toHaveBeenCalled();
    });
  });
});
