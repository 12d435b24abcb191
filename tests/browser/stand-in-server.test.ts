// The stand-in back-office server, driven over real HTTP the way a register talks to it.
import assert from 'node:assert/strict';
import { request as httpsRequest } from 'node:https';
import { after, before, beforeEach, describe, test } from 'node:test';

import { DEMO_DEVICES, DEMO_OPERATORS, ODD_PARTY_ID } from '../../tools/stand-in/demo-shop';
import { StandIn, startStandIn } from '../../tools/stand-in/server';
import { spawnStandIn } from '../../tools/stand-in/spawn';

let srv: StandIn;
const api = (path: string) => `${srv.url}/api/v1/zimbrel/device/${path}`;

async function call(method: string, path: string, token: string | null, body?: unknown) {
  const headers: Record<string, string> = {};
  if (token) headers['X-Device-Token'] = token;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const res = await fetch(api(path), { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text();
  let json: any = null;
  try {
    json = JSON.parse(text);
  } catch {
    json = null;
  }
  return { status: res.status, json, text, type: res.headers.get('content-type') };
}

async function activate(code: string = DEMO_DEVICES.shop1.code): Promise<string> {
  const res = await call('POST', 'activate', null, { code: code.replace(/(.{4})(?=.)/g, '$1-'), appVersion: '1.0.0' });
  assert.equal(res.status, 200, res.text);
  return res.json.token;
}

function emptyPush(extra: Record<string, unknown[]> = {}) {
  const arrays = ['shiftha', 'customers', 'pishFaktorha', 'faktors', 'ebtalha', 'hazineha', 'jabejaeiha', 'ghabzha', 'auditha'];
  return { ...Object.fromEntries(arrays.map((a) => [a, []])), ...extra };
}

function sale(clientUuid: string, over: Record<string, unknown> = {}) {
  return {
    clientUuid,
    shomareDastgah: 'P1-000001',
    tarikh: new Date().toISOString(),
    noe: 'forosh',
    vaziat: 'ghatei',
    karbarId: '1',
    customerId: '101',
    kalaList: [{ clientUuid: `${clientUuid}-l1`, kalaId: '201', teadad: '2', mablaghVahed: '420000', takhfif: '0', aslClientUuid: null }],
    pardakhtList: [
      { noe: 'naghd', mablagh: '500000', posDeviceId: null, codeRahgiri: '', raveshPardakhtId: null },
      { noe: 'nasie', mablagh: '340000', posDeviceId: null, codeRahgiri: '', raveshPardakhtId: null },
    ],
    shiftClientUuid: 'shift-1',
    taeedKonandeKarbarId: null,
    ...over,
  };
}

async function pullAll(token: string, entity: string, since: string | null, limit: number) {
  const items: any[] = [];
  let cursor: string | null = null;
  let serverTime = '';
  let pages = 0;
  do {
    const q = new URLSearchParams({ entity, limit: String(limit) });
    if (since) q.set('since', since);
    if (cursor) q.set('cursor', cursor);
    const res = await call('GET', `pull?${q}`, token);
    assert.equal(res.status, 200, res.text);
    items.push(...res.json.items);
    cursor = res.json.nextCursor;
    serverTime = res.json.serverTime;
    pages++;
  } while (cursor);
  return { items, serverTime, pages };
}

/** Waits until the condition holds; the bound only ends a test that would otherwise never end. */
async function until(condition: () => boolean, timeoutMs = 30_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 10));
  }
}

before(async () => {
  srv = await startStandIn();
});
after(async () => {
  await srv.stop();
});
beforeEach(() => srv.reset());

describe('activation and tokens', () => {
  test('a code activates its device; a new activation retires the old token', async () => {
    const first = await activate();
    const me = await call('GET', 'me', first);
    assert.equal(me.status, 200);
    assert.equal(me.json.dastgah.id, DEMO_DEVICES.shop1.dastgahId);
    assert.equal(me.json.company.logoId, 'logo-1');
    assert.equal(me.json.customer.id, '100');
    assert.ok(me.json.porkarbordUpdatedAt);
    const second = await activate(DEMO_DEVICES.shop1.code.toLowerCase());
    assert.notEqual(second, first);
    assert.equal((await call('GET', 'me', first)).status, 401);
    assert.equal((await call('GET', 'me', second)).status, 200);
  });

  test('refusals: unknown code 403, no token 401, a device switched off 403', async () => {
    assert.equal((await call('POST', 'activate', null, { code: 'AAAA-BBBB-CCCC' })).status, 403);
    assert.equal((await call('GET', 'me', null)).status, 401);
    const token = await activate();
    srv.shop.deviceById(DEMO_DEVICES.shop1.dastgahId)!.disabled = true;
    const refused = await call('GET', 'pull?entity=kala', token);
    assert.equal(refused.status, 403);
    assert.ok(refused.json.message);
  });
});

describe('pull', () => {
  test('pages cover every record once in change order; since brings only later changes and tombstones', async () => {
    const token = await activate();
    const full = await pullAll(token, 'kala', null, 5);
    assert.equal(full.items.length, srv.shop.companies[0]!.tables.kala.list().length);
    assert.equal(new Set(full.items.map((i) => i.id)).size, full.items.length);
    assert.ok(full.pages >= 4);
    const stamps = full.items.map((i) => i.updatedAt);
    assert.deepEqual([...stamps].sort(), stamps);

    const kala = srv.shop.companies[0]!.tables.kala;
    kala.put({ ...kala.get('101')!, sellPrice: '160000' });
    kala.remove('102');
    const inc = await pullAll(token, 'kala', full.serverTime, 500);
    assert.deepEqual(
      inc.items.map((i) => [i.id, i.sellPrice ?? null, i.deleted ?? false]),
      [['101', '160000', false], ['102', null, true]],
    );
    assert.equal((await pullAll(token, 'kala', inc.serverTime, 500)).items.length, 0);
  });

  test('a change between two pages still arrives', async () => {
    const token = await activate();
    const first = await call('GET', 'pull?entity=kala&limit=3', token);
    const early = first.json.items[0];
    srv.shop.companies[0]!.tables.kala.put({ ...early, name: 'تغییر کرده' });
    const rest = await pullAll(token, 'kala', null, 500);
    assert.ok(rest.items.some((i) => i.id === early.id && i.name === 'تغییر کرده'));
  });

  test('every entity answers; bad entity, limit and cursor are refused', async () => {
    const token = await activate();
    for (const entity of ['kala', 'kalaGroup', 'customer', 'karbar', 'miz', 'istgah', 'raveshPardakht', 'hesabBanki', 'bank', 'pishFaktor', 'havaleBaz', 'customerMande']) {
      const res = await call('GET', `pull?entity=${entity}`, token);
      assert.equal(res.status, 200, entity);
      assert.ok(Array.isArray(res.json.items) && typeof res.json.serverTime === 'string', entity);
    }
    for (const q of ['entity=nope', 'entity=kala&limit=x', 'entity=kala&cursor=zzz', 'entity=kala&since=yesterday']) {
      assert.equal((await call('GET', `pull?${q}`, token)).status, 400, q);
    }
  });

  test('operators carry PBKDF2 hashes of their demo PINs', async () => {
    const token = await activate();
    const { items } = await pullAll(token, 'karbar', null, 500);
    assert.deepEqual(new Set(items.map((k) => k.naghsh)), new Set(['sandoghdar', 'sarshift', 'bazaryab', 'anbardar', 'modir', 'malek']));
    const op = DEMO_OPERATORS.find((o) => o.naghsh === 'modir')!;
    const k = items.find((i) => i.id === op.id);
    const [tag, iterations, hex] = k.pinHash.split('$');
    assert.equal(tag, 'pbkdf2-sha256');
    const keyMaterial = await crypto.subtle.importKey('raw', new TextEncoder().encode(op.pin), 'PBKDF2', false, ['deriveBits']);
    const bits = await crypto.subtle.deriveBits(
      { name: 'PBKDF2', hash: 'SHA-256', salt: new TextEncoder().encode(k.pinSalt), iterations: Number(iterations) },
      keyMaterial,
      256,
    );
    assert.equal(Buffer.from(bits).toString('hex'), hex);
  });
});

describe('push', () => {
  test('idempotent per kind and clientUuid, with server effects pulled back', async () => {
    const token = await activate();
    const body = emptyPush({
      customers: [{ clientUuid: 'cu-1', name: 'مشتری تازه', mobile: '09120000000' }],
      faktors: [sale('f-1')],
      auditha: [{ clientUuid: 'f-1', action: 'login', entity: 'karbar', before: {}, after: {}, tarikh: new Date().toISOString() }],
    });
    const first = await call('POST', 'push', token, body);
    assert.deepEqual(first.json.results.map((r: any) => [r.kind, r.clientUuid, r.status]), [
      ['customer', 'cu-1', 'ok'],
      ['faktor', 'f-1', 'ok'],
      ['audit', 'f-1', 'ok'],
    ]);
    assert.equal(first.json.results[1].havaleMode, 'ruzane');
    const again = await call('POST', 'push', token, body);
    assert.deepEqual(again.json.results.map((r: any) => r.status), ['duplicate', 'duplicate', 'duplicate']);
    assert.deepEqual(again.json.results.map((r: any) => r.serverId), first.json.results.map((r: any) => r.serverId));

    const parties = (await pullAll(token, 'customer', null, 500)).items;
    assert.ok(parties.some((p) => p.clientUuid === 'cu-1' && p.id === first.json.results[0].serverId));
    const milk = (await pullAll(token, 'kala', null, 500)).items.find((i) => i.id === '201');
    assert.equal(milk.mojodi, '38');
    const balance = await call('GET', 'customer/101/etebar', token);
    assert.deepEqual(balance.json, { mande: '1590000', saghf: '50000000' });
  });

  test('rejections: invalid rows and switched rows fail alone; a closing shift updates the open one', async () => {
    const token = await activate();
    srv.faults.add({ path: 'push', times: 1, rejectRows: [{ kind: 'faktor', clientUuid: 'f-2', message: 'رد آزمایشی' }] });
    const shift = { clientUuid: 'sh-1', karbarId: '1', openedAt: new Date().toISOString(), mojodiAvalie: '1000000', closedAt: null, mablaghShomaresh: null, shomaresh: {}, shomareshKor: false };
    const res = await call('POST', 'push', token, emptyPush({
      shiftha: [shift],
      faktors: [sale('f-1', { kalaList: [{ kalaId: 'nope', teadad: '1', mablaghVahed: '1', takhfif: '0' }] }), sale('f-2'), sale('f-3')],
      ghabzha: [{ clientUuid: 'g-1', anbarHavaleId: '7001', kalaList: [{ anbarHavaleKalaId: '70012', teadad: '5' }] }],
    }));
    assert.deepEqual(res.json.results.map((r: any) => [r.clientUuid, r.status, r.message ?? null]), [
      ['sh-1', 'ok', null],
      ['f-1', 'error', 'کالای «nope» در سرور پیدا نشد.'],
      ['f-2', 'error', 'رد آزمایشی'],
      ['f-3', 'ok', null],
      ['g-1', 'error', 'تعداد بیشتر از مانده حواله است.'],
    ]);
    const closed = { ...shift, closedAt: new Date().toISOString(), mablaghShomaresh: '1400000' };
    const second = await call('POST', 'push', token, emptyPush({ shiftha: [closed], faktors: [sale('f-2')] }));
    assert.deepEqual(second.json.results.map((r: any) => r.status), ['ok', 'ok']);
    assert.equal((await call('POST', 'push', token, emptyPush({ shiftha: [closed] }))).json.results[0].status, 'duplicate');
  });
});

describe('online operations', () => {
  test('day, day close, shift report', async () => {
    const token = await activate();
    assert.equal((await call('GET', 'ruz', token)).json.ruz, null);
    const shift = { clientUuid: 'sh-1', karbarId: '1', openedAt: new Date().toISOString(), mojodiAvalie: '1000000', closedAt: null };
    await call('POST', 'push', token, emptyPush({
      shiftha: [shift],
      faktors: [sale('f-1', { shiftClientUuid: 'sh-1' }), sale('f-2', { vaziat: 'movaghat', pardakhtList: [] })],
      hazineha: [{ clientUuid: 'h-1', type: 'daryaft', noe: 'naghd', mablagh: '30000', customerId: '101', shiftClientUuid: 'sh-1' }],
      jabejaeiha: [{ clientUuid: 'j-1', shiftClientUuid: 'sh-1', noe: 'khorooj', mablagh: '100000', elat: 'x' }],
    }));
    const ruz = (await call('GET', 'ruz', token)).json;
    assert.ok(ruz.ruz);
    assert.deepEqual(
      [ruz.tedadForosh, ruz.jameForosh, ruz.jameNaghd, ruz.jameNasie, ruz.tedadMovaghat, ruz.tedadShiftBaz],
      [1, '840000', '500000', '340000', 1, 1],
    );
    const report = (await call('GET', 'shift/sh-1/report', token)).json;
    assert.equal(report.mablaghSystem, String(1000000 + 500000 + 30000 - 100000));
    assert.equal(report.kasriEzafe, null);
    assert.equal((await call('GET', 'shift/unknown/report', token)).status, 404);

    const refused = await call('POST', 'ruz/bastan', token, {});
    assert.equal(refused.status, 409);
    assert.ok(refused.json.message);
    await call('DELETE', 'faktor/f-2', token);
    await call('POST', 'push', token, emptyPush({ shiftha: [{ ...shift, closedAt: new Date().toISOString() }] }));
    const closed = await call('POST', 'ruz/bastan', token, {});
    assert.equal(closed.status, 200, closed.text);
    assert.equal(closed.json.vaziat, 'baste');
    assert.equal((await call('GET', 'ruz', token)).json.ruz, null);
  });

  test('editing and deleting a sent provisional sale', async () => {
    const token = await activate();
    await call('POST', 'push', token, emptyPush({ faktors: [sale('f-1', { vaziat: 'movaghat', pardakhtList: [] }), sale('f-2')] }));
    const edited = await call('PUT', 'faktor/f-1', token, sale('f-1', { vaziat: 'movaghat', pardakhtList: [], kalaList: [{ kalaId: '103', teadad: '5', mablaghVahed: '180000', takhfif: '0' }] }));
    assert.equal(edited.status, 200);
    assert.equal(edited.json.mojodiManfi, true);
    assert.ok(edited.json.id);
    assert.equal((await call('PUT', 'faktor/f-2', token, sale('f-2'))).status, 409);
    assert.equal((await call('DELETE', 'faktor/nope', token)).status, 404);
    assert.equal((await call('DELETE', 'faktor/f-1', token)).status, 200);
  });

  test('party credit under an odd id, favourites, best sellers, display settings, logo', async () => {
    const token = await activate();
    const etebar = await call('GET', `customer/${encodeURIComponent(ODD_PARTY_ID)}/etebar`, token);
    assert.deepEqual(etebar.json, { mande: '0', saghf: '0' });
    assert.equal((await call('GET', 'customer/999/etebar', token)).status, 404);

    const put = await call('PUT', 'porkarbord', token, { groups: [{ name: 'تازه', tartib: 1, kalaIds: ['101'] }] });
    assert.equal(put.json.groups[0].name, 'تازه');
    assert.ok(put.json.groups[0].id);
    assert.deepEqual((await call('GET', 'porkarbord', token)).json, put.json);
    assert.equal((await call('GET', 'me', token)).json.porkarbordUpdatedAt, put.json.updatedAt);

    const best = await call('GET', 'por-forosh?days=30&limit=2', token);
    assert.deepEqual(best.json.map((b: any) => b.kalaId), ['101', '102']);

    const tz = await call('PUT', 'tanzimat', token, { tanzimat: { 'ravesh.pos': false } });
    assert.deepEqual(tz.json, { tanzimat: { 'ravesh.pos': false } });
    assert.deepEqual((await call('GET', 'me', token)).json.dastgah.tanzimat, { 'ravesh.pos': false });
    assert.equal((await call('PUT', 'tanzimat', token, { tanzimat: { a: 'yes' } })).status, 400);

    const logo = await fetch(api('company-logo'), { headers: { 'X-Device-Token': token } });
    assert.equal(logo.headers.get('content-type'), 'image/png');
    assert.deepEqual([...new Uint8Array(await logo.arrayBuffer()).slice(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
  });
});

describe('failure switches', () => {
  test('status with and without message, non-JSON, times, logged requests', async () => {
    const token = await activate();
    srv.faults.add({ path: 'me', times: 1, status: 500, body: { message: 'خراب' } });
    srv.faults.add({ path: 'me', times: 1, status: 500 });
    srv.faults.add({ path: 'me', times: 1, text: '<html>proxy</html>' });
    const a = await call('GET', 'me', token);
    const b = await call('GET', 'me', token);
    const c = await call('GET', 'me', token);
    const d = await call('GET', 'me', token);
    assert.deepEqual([a.status, a.json], [500, { message: 'خراب' }]);
    assert.deepEqual([b.status, b.json], [500, {}]);
    assert.deepEqual([c.status, c.json, c.type], [200, null, 'text/html; charset=utf-8']);
    assert.equal(d.status, 200);
    const logged = srv.requests.list('me');
    assert.equal(logged.length, 4);
    assert.ok(logged.every((r) => r.token === token));
  });

  test('a hang never answers until the client gives up; a delay answers late', async () => {
    const token = await activate();
    srv.faults.add({ path: 'pull', entity: 'bank', hang: true });
    srv.faults.add({ path: 'me', delayMs: 300, times: 1 });
    const hung = fetch(api('pull?entity=bank'), { headers: { 'X-Device-Token': token }, signal: AbortSignal.timeout(300) });
    await assert.rejects(hung, (e: Error) => e.name === 'TimeoutError');
    const started = Date.now();
    assert.equal((await call('GET', 'me', token)).status, 200);
    assert.ok(Date.now() - started >= 290);
  });

  test('a hold answers only once the test removes its rule, then as the rule says', async () => {
    const token = await activate();
    const held = srv.faults.add({ path: 'push', hold: true, times: 1 });
    const refused = srv.faults.add({ path: 'ruz', hold: true, status: 503 });
    let pushAnswered = false;
    const push = call('POST', 'push', token, emptyPush({ customers: [{ clientUuid: 'cu-held', name: 'نگه‌داشته' }] })).then((r) => {
      pushAnswered = true;
      return r;
    });
    const ruz = call('GET', 'ruz', token);
    // The push has been taken by its rule (used up, it leaves the list) and the day request has
    // arrived; neither is answered, and the held push is not applied yet.
    await until(() => !srv.faults.list().some((r) => r.id === held.id) && srv.requests.list('ruz').length === 1);
    assert.equal(pushAnswered, false);
    assert.equal(srv.shop.devices()[0]!.docsOf('customer').size, 0);
    // Used up by times, the rule still holds what it took; a later push goes through.
    assert.equal((await call('POST', 'push', token, emptyPush())).status, 200);
    assert.equal(pushAnswered, false);

    assert.equal(srv.faults.remove(held.id), true);
    assert.deepEqual((await push).json.results.map((r: any) => r.status), ['ok']);
    srv.faults.remove(refused.id);
    assert.equal((await ruz).status, 503);
  });

  test('records put at the head of one pull page; a logo padded to a size over HTTP', async () => {
    const token = await activate();
    srv.faults.add({ path: 'pull', entity: 'kala', times: 1, addItems: [{ name: 'بی‌کلید' }] });
    const first = await call('GET', 'pull?entity=kala', token);
    const again = await call('GET', 'pull?entity=kala', token);
    assert.deepEqual(first.json.items[0], { name: 'بی‌کلید' });
    assert.equal(first.json.items.length, again.json.items.length + 1);

    const patch = await fetch(`${srv.url}/admin/companies/1`, { method: 'PATCH', body: JSON.stringify({ logoId: 'big', logoBytes: 600_000 }) });
    assert.equal(patch.status, 200);
    const logo = await fetch(api('company-logo'), { headers: { 'X-Device-Token': token } });
    const bytes = Buffer.from(await logo.arrayBuffer());
    assert.deepEqual([bytes.length, bytes.subarray(1, 4).toString('latin1'), bytes.subarray(-8, -4).toString('latin1')], [600_000, 'PNG', 'IEND']);
  });

  test('the admin endpoint switches failures over HTTP', async () => {
    const token = await activate();
    const add = await fetch(`${srv.url}/admin/faults`, { method: 'POST', body: JSON.stringify({ path: 'ruz', status: 403 }) });
    assert.equal(add.status, 200);
    assert.equal((await call('GET', 'ruz', token)).status, 403);
    await fetch(`${srv.url}/admin/faults`, { method: 'DELETE' });
    assert.equal((await call('GET', 'ruz', token)).status, 200);
  });
});

describe('as a child process', () => {
  test('HTTPS with its own certificate', async () => {
    const child = await spawnStandIn(['--https']);
    try {
      assert.match(child.url, /^https:\/\/127\.0\.0\.1:\d+$/);
      assert.ok(child.certPem && child.devices.length === 3 && child.operators.length > 0);
      const status = await new Promise<number>((ok, fail) => {
        const req = httpsRequest(`${child.url}/api/v1/zimbrel/device/me`, { ca: child.certPem! }, (res) => {
          res.resume();
          ok(res.statusCode ?? 0);
        });
        req.on('error', fail);
        req.end();
      });
      assert.equal(status, 401);
    } finally {
      await child.stop();
    }
  });
});
