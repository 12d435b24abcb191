// The host starts, serves the embedded web UI under its content security policy, keeps the web
// view's data across restarts and keeps one instance.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { appOrigin, startHost, waitUntil, withHost, type DesktopHost } from './harness';

const windowTitle = 'زیمبرل سورملین';

describe('the window main', () => {
  let host: DesktopHost;
  before(async () => {
    host = await startHost();
  });
  after(async () => {
    await host?.stop();
  });

  test('shows the start page from app://localhost in a window titled for the register', async () => {
    // The start page loads on the app's origin; the web UI's router then picks the path.
    assert.ok((await host.url()).startsWith(`${appOrigin}/`));
    const page = await host.run<{ origin: string; secure: boolean; root: boolean; subtle: boolean }>(
      'return { origin: location.origin, secure: isSecureContext, root: !!document.querySelector("app-root"),' +
        ' subtle: !!(crypto && crypto.subtle) }',
    );
    assert.deepEqual(page, { origin: appOrigin, secure: true, root: true, subtle: true });
    const windows = (await host.windows()).filter((w) => w.title === windowTitle);
    assert.equal(windows.length, 1);
    assert.equal(windows[0]!.width, 1366);
    assert.equal(windows[0]!.height, 768);
  });

  test('serves pages with the content security policy, and the policy is enforced', async () => {
    const result = await host.run<Record<string, unknown>>(`
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const response = await fetch('/index.html');
      const csp = response.headers.get('content-security-policy');

      const inline = document.createElement('script');
      inline.textContent = 'window.__inlineRan = true';
      document.head.appendChild(inline);

      let evalRan = false;
      try { eval('evalRan = true'); } catch {}

      const styled = document.createElement('div');
      styled.setAttribute('style', 'width: 123px');
      const sheet = document.createElement('style');
      sheet.textContent = '.csp-probe { height: 45px }';
      styled.className = 'csp-probe';
      document.head.appendChild(sheet);
      document.body.appendChild(styled);

      const img = new Image();
      const imgLoaded = await new Promise((ok) => {
        img.onload = () => ok(true); img.onerror = () => ok(false);
        img.src = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
      });

      // XMLHttpRequest, since the page's fetch may be routed through the host.
      const foreignFetch = await new Promise((ok) => {
        const xhr = new XMLHttpRequest();
        xhr.onload = () => ok('allowed');
        xhr.onerror = () => ok('refused');
        try { xhr.open('GET', 'http://127.0.0.1:9/'); xhr.send(); } catch { ok('refused'); }
      });
      // Violation events are dispatched later than the failures they explain.
      for (let i = 0; i < 200 && !violations.includes('connect-src'); i++) await new Promise((r) => setTimeout(r, 100));
      return {
        csp, inlineRan: window.__inlineRan === true, evalRan, imgLoaded, foreignFetch,
        width: styled.getBoundingClientRect().width, height: styled.getBoundingClientRect().height,
        violations: [...new Set(violations)].sort(),
      };
    `);
    assert.equal(
      result['csp'],
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
        "font-src 'self' data:; connect-src 'self' ipc: ipc://localhost",
    );
    assert.equal(result['inlineRan'], false, 'an inline script ran');
    assert.equal(result['evalRan'], false, 'eval ran');
    assert.equal(result['imgLoaded'], true, 'a data: image did not load');
    assert.equal(result['width'], 123, 'a style attribute did not apply');
    assert.equal(result['height'], 45, 'a style element did not apply');
    assert.equal(result['foreignFetch'], 'refused');
    const violations = result['violations'] as string[];
    assert.ok(violations.includes('connect-src'), violations.join());
    assert.ok(violations.some((d) => d.startsWith('script-src')), violations.join());
  });

  test('answers every route path with the start page and refuses to leave its origin', async () => {
    const pages = await host.run<Record<string, [number, string | null, boolean]>>(`
      const start = await (await fetch('/index.html')).text();
      const out = {};
      for (const path of ['/', '/sales/12', '/help', '/no/such/file.js']) {
        const r = await fetch(path);
        out[path] = [r.status, r.headers.get('content-type'), (await r.text()) === start];
      }
      return out;
    `);
    for (const path of ['/', '/sales/12', '/help', '/no/such/file.js'])
      assert.deepEqual(pages[path], [200, 'text/html', true], path);

    await host.navigate(`${appOrigin}/sales/12`);
    // The web UI sends a new device from any address to its activation page. Wait until the page
    // shows its form and the window's own address has followed the router's redirect (the view
    // learns of a history change after the page's script has made it).
    const activation = `${appOrigin}/activation`;
    await host.waitFor('return !!document.querySelector("app-activation-page form")', 30_000);
    await waitUntil('the window at the activation page', 10_000, async () => (await host.url()) === activation);
    assert.equal(await host.title(), windowTitle);

    await host.run('location.href = "http://127.0.0.1:9/"; await new Promise((r) => setTimeout(r, 500));');
    assert.equal(await host.url(), activation);
    assert.equal(await host.run('return window.open("http://127.0.0.1:9/") === null'), true);
  });

  test('a new page starts while the page it replaced was in the middle of a database transaction', async () => {
    // Keep a read-write transaction of the register's database busy, then start the web UI afresh as a
    // restart does. A page parked in a back/forward cache would keep the transaction and the new page's
    // start-up would wait for the database for ever.
    await host.run(`
      const db = await new Promise((ok, ko) => {
        const r = indexedDB.open('rilan-pos-db');
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      const tx = db.transaction('meta', 'readwrite');
      const store = tx.objectStore('meta');
      const spin = () => store.get('none').onsuccess = spin;
      spin();
      window.__replacedPage = true;
      setTimeout(() => location.replace('/'), 50);
    `);
    // The old page shows the same route until the replace: wait for a page without its mark.
    await host.waitFor('return !window.__replacedPage && document.readyState === "complete" && location.pathname === "/activation" && !!document.querySelector("app-activation-page")', 20_000);
  });

  test("the shell's emoji glyphs (lock, sync) draw in colour in the page's typeface", async () => {
    // With no emoji-capable font they draw nothing at all, or an empty box in the text colour.
    const drawn = await host.run<Record<string, { ink: number; colour: number }>>(`
      const out = {};
      for (const glyph of ['🔒', '🔄']) {
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 64;
        const g = canvas.getContext('2d');
        g.fillStyle = '#000';
        g.textBaseline = 'top';
        g.font = '48px ' + getComputedStyle(document.body).fontFamily;
        g.fillText(glyph, 4, 4);
        const d = g.getImageData(0, 0, 64, 64).data;
        let ink = 0, colour = 0;
        for (let i = 0; i < d.length; i += 4) {
          if (d[i + 3] < 128) continue;
          ink++;
          if (Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 60) colour++;
        }
        out[glyph] = { ink, colour };
      }
      return out;`);
    for (const [glyph, { ink, colour }] of Object.entries(drawn)) {
      assert.ok(ink > 200 && colour > 100, `${glyph}: ${ink} pixels drawn, ${colour} in colour`);
    }
  });

  test('the page reaches the host through window.__SORMELIN__.invoke', async () => {
    assert.deepEqual(await host.invoke('no_such_command', { a: 1 }), {
      ok: false,
      error: 'Command no_such_command not found',
    });
    const shape = await host.run(
      'const b = window.__SORMELIN__; return [Object.isFrozen(b), typeof b.invoke, (() => { try { window.__SORMELIN__ = 1; } catch {} return window.__SORMELIN__ === b; })()]',
    );
    assert.deepEqual(shape, [true, 'function', true]);
  });
});

test('a value written to IndexedDB and local storage survives a restart of the host', async () => {
  await withHost({}, async (host) => {
    const stamp = `value-${Date.now()}`;
    await host.run(
      `localStorage.setItem('probe', args[0]);
       await new Promise((ok, fail) => {
         const open = indexedDB.open('probe-db', 1);
         open.onupgradeneeded = () => open.result.createObjectStore('kv');
         open.onerror = () => fail(open.error);
         open.onsuccess = () => {
           const tx = open.result.transaction('kv', 'readwrite');
           tx.objectStore('kv').put(args[0], 'key');
           tx.oncomplete = () => { open.result.close(); ok(); };
           tx.onerror = () => fail(tx.error);
         };
       });`,
      stamp,
    );
    const before = host.hostPids();
    await host.restart();
    assert.notDeepEqual(host.hostPids(), before, 'the host was not started anew');
    const stored = await host.run<[string | null, string | undefined]>(`
      const value = await new Promise((ok, fail) => {
        const open = indexedDB.open('probe-db', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onerror = () => fail(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction('kv').objectStore('kv').get('key');
          get.onsuccess = () => { open.result.close(); ok(get.result); };
          get.onerror = () => fail(get.error);
        };
      });
      return [localStorage.getItem('probe'), value];
    `);
    assert.deepEqual(stored, [stamp, stamp]);
  });
});

for (const sessionBus of [true, false]) {
  test(`a second launch ${sessionBus ? 'on the session bus' : 'with no session bus'} exits 0 and the first window stays`, async () => {
    await withHost({ sessionBus }, async (host) => {
      await host.run('window.__firstPage = 42;');
      const first = host.hostPids();
      const second = await host.launchAgain(['--some', 'argument']);
      assert.equal(second.code, 0, `second launch: ${second.stderr}`);
      assert.equal(second.stderr.trim(), '');
      assert.ok(second.elapsedMs < 10_000, `the second launch took ${second.elapsedMs} ms`);
      assert.deepEqual(host.hostPids(), first);
      assert.equal(await host.run('return window.__firstPage'), 42);
      assert.equal((await host.windows()).filter((w) => w.title === windowTitle).length, 1);
    });
  });
}

test('a page whose web process dies twice in a short while is not started over and over: the window says so and links back', async () => {
  await withHost({}, async (host) => {
    // Every web process of the host goes, so the one that holds the page does (WebKit may keep a
    // spare beside it).
    const killWebProcesses = () => {
      const found = host.childProcesses('WebKitWebProcess');
      assert.ok(found.length > 0, 'the web process of the window');
      for (const pid of found) process.kill(pid, 'SIGKILL');
    };
    killWebProcesses();
    // The window starts its page again in a new web process, which dies too, soon after.
    await host.reattach();
    killWebProcesses();
    await host.reattach();
    const shown = await host.run<{ href: string; title: string; link: string | null }>(
      `return { href: location.href, title: document.querySelector('h1')?.textContent ?? '',
                link: document.getElementById('again')?.getAttribute('href') ?? null }`,
    );
    assert.equal(shown.href, `${appOrigin}/stopped`);
    assert.equal(shown.title, 'صفحهٔ صندوق از کار افتاد');
    assert.ok(shown.link?.startsWith(`${appOrigin}/`), shown.link ?? 'no link');

    await host.run(`setTimeout(() => document.getElementById('again').click(), 0); return true;`);
    await waitUntil('the register back in the window', 30_000, async () =>
      host.run<boolean>(`return location.href !== ${JSON.stringify(`${appOrigin}/stopped`)} && !!document.querySelector('app-root')`),
    );
  });
});
