// A new register enrols through the real host: the activation page at the stand-in server's address
// with the demo device code, the first pull of every entity, then the operator sign-in route. The
// page's requests to the server go through the host's HTTP facility, not the web view's own network.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { startHost, type DesktopHost } from './harness';

describe('enrolment inside the desktop host', () => {
  let standIn: StandIn;
  let host: DesktopHost;

  before(async () => {
    standIn = await startStandIn();
    host = await startHost();
  });
  after(async () => {
    await host?.stop();
    await standIn?.stop();
  });

  test('enrols with the demo code, pulls every entity and lands on the sign-in route', async () => {
    await host.waitFor(`return location.pathname === '/activation' && !!document.querySelector('app-access-shell form.activation')`, 30_000);
    await host.type('input[name=serverUrl]', `${standIn.url}/`, { clear: true });
    await host.type('input[name=code]', 'sorm2025dev1');
    assert.equal(await host.execute('return document.querySelector("input[name=code]").value'), 'SORM-2025-DEV1');
    await host.click('button[type=submit]');
    await host.waitFor(`return location.pathname === '/login'`, 60_000);

    const activation = standIn.requests.list('activate');
    assert.equal(activation.length, 1);
    assert.deepEqual([activation[0]!.token, activation[0]!.body], [null, { code: 'SORM-2025-DEV1', appVersion: '1.0.0' }]);
    const pulls = standIn.requests.list('pull');
    assert.equal(new Set(pulls.map((r) => r.query['entity'])).size, 12);
    const device = standIn.shop.devices().find((d) => d.dastgah.id === '11')!;
    const token = device.token;
    assert.ok(token, 'the stand-in issued a token to device 11');
    assert.ok(pulls.every((r) => r.token === token && r.status === 200), 'every pull carried the new token and was answered');

    const stored = await host.run<{ meta: Record<string, any>; kala: number }>(`
      const db = await new Promise((ok, fail) => {
        const open = indexedDB.open('rilan-pos-db');
        open.onsuccess = () => ok(open.result);
        open.onerror = () => fail(open.error);
      });
      const tx = db.transaction(['meta', 'kala'], 'readonly');
      const meta = tx.objectStore('meta').get('device-meta');
      const kala = tx.objectStore('kala').count();
      await new Promise((ok) => (tx.oncomplete = ok));
      db.close();
      return { meta: meta.result.value, kala: kala.result };
    `);
    assert.deepEqual(
      [stored.meta['serverUrl'], stored.meta['deviceToken'], stored.meta['dastgah']?.id, stored.meta['company']?.id],
      [standIn.url, token, '11', '1'],
    );
    const items = device.company.tables.kala.list().filter((record) => !record['deleted']);
    assert.equal(stored.kala, items.length);
  });

  test("the requests came through the host's HTTP facility: the web view itself cannot reach the server", async () => {
    // The web view sends an Origin header with every cross-origin request (the browser suite checks
    // the stand-in records it); the host's HTTP client sends none and no browser User-Agent.
    const all = standIn.requests.list();
    assert.ok(all.length >= 13);
    for (const r of all) {
      assert.equal(r.origin, null, `${r.method} ${r.rawUrl} named an origin`);
      assert.doesNotMatch(r.userAgent ?? '', /AppleWebKit/, `${r.method} ${r.rawUrl}`);
    }

    // The page's fetch is the bridge's, and the page's own network stack is refused the server by the
    // content security policy: an XMLHttpRequest to it fails and never arrives. (The sync engine keeps
    // pulling meanwhile, so the probe looks for its own path rather than counting requests.)
    const probe = await host.run<{ fetchIsNative: boolean; xhr: string; violations: string[] }>(
      `const violations = [];
       const onViolation = (e) => violations.push(e.violatedDirective);
       document.addEventListener('securitypolicyviolation', onViolation);
       const xhr = await new Promise((done) => {
         const request = new XMLHttpRequest();
         request.onload = () => done('answered ' + request.status);
         request.onerror = () => done('failed');
         try {
           request.open('GET', args[0] + '/api/v1/zimbrel/device/xhr-probe');
           request.send();
         } catch (e) {
           done('failed');
         }
       });
       // Violation events are dispatched later than the failures they explain.
       for (let i = 0; i < 200 && !violations.includes('connect-src'); i++) await new Promise((r) => setTimeout(r, 100));
       document.removeEventListener('securitypolicyviolation', onViolation);
       return { fetchIsNative: /\\[native code\\]/.test(Function.prototype.toString.call(window.fetch)), xhr, violations };`,
      standIn.url,
    );
    assert.deepEqual(probe, { fetchIsNative: false, xhr: 'failed', violations: ['connect-src'] });
    assert.deepEqual(standIn.requests.list('xhr-probe'), []);
  });
});
