/// <reference types="node" />
// The device API client against the stand-in back-office server, started in this process.
import { HttpClient, HttpErrorResponse, provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { firstValueFrom } from 'rxjs';

import { DEMO_DEVICES, ODD_PARTY_ID } from '../../tools/stand-in/demo-shop';
import { StandIn, startStandIn } from '../../tools/stand-in/server';
import { POS_STORE, PosStore } from '../store';
import { makeTestStore } from '../store/testing/fixtures';
import { isOfflineFailure, serverMessageOf } from './device-api-failure';
import { DEVICE_API_TIME_LIMITS, deviceApiInterceptor } from './device-api.interceptor';
import { DeviceApiService, PushBody } from './device-api.service';
import { DeviceSessionService } from './device-session.service';

const CODE = 'SORM-2025-DEV1';
const emptyPush = (): PushBody => ({
  shiftha: [],
  customers: [],
  pishFaktorha: [],
  faktors: [],
  ebtalha: [],
  hazineha: [],
  jabejaeiha: [],
  ghabzha: [],
  auditha: [],
});

async function failureOf(call: Promise<unknown>): Promise<HttpErrorResponse> {
  try {
    await call;
  } catch (e) {
    return e as HttpErrorResponse;
  }
  throw new Error('the call did not fail');
}

describe('DeviceApiService against the stand-in server', () => {
  let srv: StandIn;
  let store: PosStore;
  let dispose: () => Promise<void>;
  let api: DeviceApiService;
  let session: DeviceSessionService;
  // Generous by default (the machine may be busy); the time-limit test shortens them.
  const limits = { requestMs: 10_000, longRequestMs: 20_000 };

  beforeAll(async () => {
    srv = await startStandIn();
  });
  afterAll(async () => {
    await srv.stop();
  });

  beforeEach(async () => {
    srv.reset();
    Object.assign(limits, { requestMs: 10_000, longRequestMs: 20_000 });
    ({ store, dispose } = makeTestStore());
    await store.init();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: DEVICE_API_TIME_LIMITS, useValue: limits },
        provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
      ],
    });
    api = TestBed.inject(DeviceApiService);
    session = TestBed.inject(DeviceSessionService);
    await session.load();
  });
  afterEach(async () => {
    TestBed.resetTestingModule();
    await dispose();
  });

  async function enrol(): Promise<string> {
    await session.setServerUrl(srv.url + '/');
    const answer = await api.activate(CODE, '1.0.0');
    await session.activate(answer);
    return answer.token;
  }

  it('activation: no token before enrolment, the old token on a renewal, none to another address', async () => {
    const token = await enrol();
    expect(srv.requests.last('activate')).toMatchObject({
      method: 'POST',
      rawUrl: '/api/v1/zimbrel/device/activate',
      token: null,
      contentType: expect.stringContaining('application/json'),
      body: { code: CODE, appVersion: '1.0.0' },
    });
    await api.activate(CODE, '1.0.0');
    expect(srv.requests.last('activate')?.token).toBe(token);

    const other = await startStandIn();
    try {
      await api.activate(CODE, '1.0.0', other.url);
      expect(other.requests.last('activate')?.token).toBeNull();
      await api.activate(CODE, '1.0.0', srv.url + '//');
      expect(srv.requests.last('activate')?.token).toBe(token);
    } finally {
      await other.stop();
    }
  });

  it('sends every operation with its path, query, body and the token', async () => {
    const token = await enrol();
    const me = await api.me();
    expect(me.dastgah.id).toBe(DEMO_DEVICES.shop1.dastgahId);

    const first = await api.pull('kala', null, null);
    expect(first.items?.length).toBeGreaterThan(0);
    await api.pull('kala', '2026-01-01T00:00:00.000Z', 'abc', 2).catch(() => undefined);
    await api.push({ ...emptyPush(), auditha: [{ clientUuid: 'a-1', action: 'login' }] });
    await api.getRuz();
    await api.bastanRuz().catch(() => undefined);
    await api.getShiftReport('sh/1?x').catch(() => undefined);
    const logo = await api.getCompanyLogo();
    const porkarbord = await api.getPorkarbord();
    await api.putPorkarbord([{ name: 'تازه', tartib: 1, kalaIds: ['101'] }]);
    const best = await api.getPorForosh();
    await api.push({ ...emptyPush(), faktors: [saleWith('f/1 #')] });
    await api.editFaktor('f/1 #', saleWith('f/1 #'));
    await api.deleteFaktor('f/1 #');
    const tz = await api.putTanzimat({ tozihat: false });

    expect(logo.type).toBe('image/png');
    expect(logo.size).toBeGreaterThan(8);
    expect(porkarbord.groups.length).toBe(2);
    expect(best[0]).toEqual({ kalaId: '101', teadad: '120' });
    expect(tz.tanzimat).toEqual({ tozihat: false });

    const sent = srv.requests.list().filter((r) => r.path !== 'activate');
    expect(sent.every((r) => r.token === token)).toBe(true);
    expect(sent.map((r) => [r.method, r.rawUrl, r.body ?? null])).toEqual([
      ['GET', '/api/v1/zimbrel/device/me', null],
      ['GET', '/api/v1/zimbrel/device/pull?entity=kala&limit=500', null],
      ['GET', '/api/v1/zimbrel/device/pull?entity=kala&limit=2&since=2026-01-01T00:00:00.000Z&cursor=abc', null],
      ['POST', '/api/v1/zimbrel/device/push', { ...emptyPush(), auditha: [{ clientUuid: 'a-1', action: 'login' }] }],
      ['GET', '/api/v1/zimbrel/device/ruz', null],
      ['POST', '/api/v1/zimbrel/device/ruz/bastan', {}],
      ['GET', '/api/v1/zimbrel/device/shift/sh%2F1%3Fx/report', null],
      ['GET', '/api/v1/zimbrel/device/company-logo', null],
      ['GET', '/api/v1/zimbrel/device/porkarbord', null],
      ['PUT', '/api/v1/zimbrel/device/porkarbord', { groups: [{ name: 'تازه', tartib: 1, kalaIds: ['101'] }] }],
      ['GET', '/api/v1/zimbrel/device/por-forosh?days=30&limit=40', null],
      ['POST', '/api/v1/zimbrel/device/push', { ...emptyPush(), faktors: [saleWith('f/1 #')] }],
      ['PUT', '/api/v1/zimbrel/device/faktor/f%2F1%20%23', saleWith('f/1 #')],
      ['DELETE', '/api/v1/zimbrel/device/faktor/f%2F1%20%23', null],
      ['PUT', '/api/v1/zimbrel/device/tanzimat', { tanzimat: { tozihat: false } }],
    ]);
  });

  it('encodes an odd party id as one path segment', async () => {
    await enrol();
    expect(await api.getCustomerEtebar(ODD_PARTY_ID)).toEqual({ mande: '0', saghf: '0' });
    expect(srv.requests.last()?.segments).toEqual(['customer', ODD_PARTY_ID, 'etebar']);
  });

  it('401 and 403 flag the device deactivated; 500 and other failures change nothing', async () => {
    await enrol();
    srv.faults.add({ path: 'ruz', times: 1, status: 500, body: { message: 'خطای سرور' } });
    srv.faults.add({ path: 'ruz', times: 1, status: 500 });
    const withMessage = await failureOf(api.getRuz());
    const without = await failureOf(api.getRuz());
    expect([withMessage.status, serverMessageOf(withMessage), isOfflineFailure(withMessage, true)]).toEqual([500, 'خطای سرور', false]);
    expect([without.status, without.error, serverMessageOf(without)]).toEqual([500, {}, null]);
    expect(session.deactivated()).toBe(false);

    srv.faults.add({ path: 'me', times: 1, status: 403, body: { error: 'غیرفعال' } });
    const refused = await failureOf(api.me());
    expect([refused.status, serverMessageOf(refused)]).toEqual([403, 'غیرفعال']);
    await vi.waitFor(async () => expect((await store.getMeta()).deactivated).toBe(true));
    expect(session.deactivated()).toBe(true);
  });

  it('a refused activation code flags the device; a refusal of a replaced token does not', async () => {
    await session.setServerUrl(srv.url);
    const wrong = await failureOf(api.activate('AAAA-BBBB-CCCC', '1.0.0'));
    expect([wrong.status, serverMessageOf(wrong)]).toEqual([403, 'کد فعالسازی نامعتبر است.']);
    expect(session.deactivated()).toBe(true);

    await session.activate(await api.activate(CODE, '1.0.0'));
    srv.faults.add({ path: 'me', times: 1, delayMs: 1_500, status: 401 });
    const late = api.me();
    await session.activate(await api.activate(CODE, '1.0.0'));
    expect((await failureOf(late)).status).toBe(401);
    await new Promise((r) => setTimeout(r, 50));
    expect(session.deactivated()).toBe(false);
    expect((await store.getMeta()).deactivated).toBe(false);
  });

  it('an answer that is not JSON fails the call', async () => {
    await enrol();
    srv.faults.add({ path: 'me', times: 1, text: '<html>portal</html>' });
    srv.faults.add({ path: 'me', times: 1, status: 502, text: '<html>bad gateway</html>' });
    const ok = await failureOf(api.me());
    const bad = await failureOf(api.me());
    expect(ok.status).toBe(200);
    expect([bad.status, bad.error]).toEqual([502, '<html>bad gateway</html>']);
  });

  it('a hung request fails as offline at its time limit; pulls and pushes get the longer one', async () => {
    await enrol();
    Object.assign(limits, { requestMs: 300, longRequestMs: 2_000 });
    srv.faults.add({ path: 'me', hang: true });
    srv.faults.add({ path: 'pull', hang: true });
    srv.faults.add({ path: 'ruz', delayMs: 1_000, times: 1 });
    let pullSettled = false;
    const started = Date.now();
    const pull = failureOf(api.pull('bank', null, null)).finally(() => (pullSettled = true));
    const me = await failureOf(api.me());
    expect(Date.now() - started).toBeGreaterThanOrEqual(280);
    expect([me.status, isOfflineFailure(me, true)]).toEqual([0, true]);
    expect(pullSettled).toBe(false);
    expect((await pull).status).toBe(0);
    expect(Date.now() - started).toBeGreaterThanOrEqual(1_980);
    expect((await failureOf(api.getRuz())).status).toBe(0);
    expect(session.deactivated()).toBe(false);
  });

  it('a refused connection fails with status 0', async () => {
    await enrol();
    const closed = await startStandIn();
    const url = closed.url;
    await closed.stop();
    await session.setServerUrl(url);
    const failure = await failureOf(api.me());
    expect(failure.status).toBe(0);
  });
});

describe('deviceApiInterceptor', () => {
  let dispose: () => Promise<void>;
  let http: HttpTestingController;

  beforeEach(async () => {
    const made = makeTestStore();
    dispose = made.dispose;
    await made.store.init();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: made.store },
        provideHttpClient(withInterceptors([deviceApiInterceptor])),
        provideHttpClientTesting(),
      ],
    });
    http = TestBed.inject(HttpTestingController);
  });
  afterEach(async () => {
    http.verify();
    TestBed.resetTestingModule();
    await dispose();
  });

  it('leaves other requests alone and resolves an empty address against the page', async () => {
    const session = TestBed.inject(DeviceSessionService);
    await session.load();
    await session.activate({ token: 't', dastgah: { id: '1', code: 'P', name: 'n' }, company: { id: '1', name: 'c', logoId: null } });
    const client = TestBed.inject(HttpClient);

    const asset = firstValueFrom(client.get('/assets/x.json'));
    const other = http.expectOne('/assets/x.json');
    expect(other.request.headers.has('X-Device-Token')).toBe(false);
    other.flush({});
    await asset;

    const me = TestBed.inject(DeviceApiService).me();
    const sent = http.expectOne('/api/v1/zimbrel/device/me');
    expect(sent.request.headers.get('X-Device-Token')).toBe('t');
    sent.flush({ dastgah: { id: '1' } });
    await me;
  });
});

function saleWith(clientUuid: string) {
  return {
    clientUuid,
    noe: 'forosh',
    vaziat: 'movaghat',
    kalaList: [{ clientUuid: 'l1', kalaId: '101', teadad: '1', mablaghVahed: '150000', takhfif: '0', aslClientUuid: null }],
    pardakhtList: [],
  };
}
