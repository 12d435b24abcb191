// The real host starts the web UI: the start page with its splash, then the activation page of a new
// device, with every script and style sheet admitted by the content security policy.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { appOrigin, startHost, type DesktopHost } from './harness';

describe('web UI start inside the desktop host', () => {
  let host: DesktopHost;
  before(async () => {
    host = await startHost();
  });
  after(async () => {
    await host?.stop();
  });

  test('serves the start page with the boot splash', async () => {
    const page = await host.run<{ splash: boolean; text: string; manifest: boolean }>(`
      const html = await (await fetch('/')).text();
      const doc = new DOMParser().parseFromString(html, 'text/html');
      const splash = doc.querySelector('app-root > .boot-splash');
      return { splash: !!splash, text: splash?.textContent.trim() ?? '', manifest: !!doc.querySelector('link[rel=manifest]') };
    `);
    assert.deepEqual(page, { splash: true, text: 'در حال آمادهسازی زیمبرل…', manifest: true });
  });

  test('a new device ends on the activation page, with no service worker and no policy violations', async () => {
    const path = await host.waitFor<string>(
      `return location.pathname === '/activation' && !document.querySelector('.boot-splash') && location.pathname`,
      30_000,
    );
    assert.equal(path, '/activation');
    assert.equal(await host.url(), `${appOrigin}/activation`);
    // From here on, an in-app navigation loads further modules under the same policy.
    const result = await host.run<{ path: string; violations: string[]; errors: string[]; workers: number; sheets: number }>(`
      const violations = [];
      const errors = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective + ' ' + e.blockedURI));
      const original = console.error;
      console.error = (...args) => { errors.push(args.map(String).join(' ')); original.apply(console, args); };
      history.pushState(null, '', '/login');
      dispatchEvent(new PopStateEvent('popstate', { state: null }));
      // The router puts the address back to /activation only once the redirected navigation has
      // loaded what it needs; a module the policy blocked ends it early with an error instead.
      const until = Date.now() + 25000; // inside the script time limit of 30 s
      while (location.pathname !== '/activation' && violations.length === 0 && errors.length === 0 && Date.now() < until) {
        await new Promise((r) => setTimeout(r, 50));
      }
      // Violation reports are queued as tasks: let those already queued arrive.
      await new Promise((r) => setTimeout(r, 0));
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const workers = navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0;
      return { path: location.pathname, violations, errors, workers, sheets: document.styleSheets.length };
    `);
    assert.equal(result.path, '/activation');
    assert.deepEqual(result.violations, []);
    assert.deepEqual(result.errors, []);
    assert.equal(result.workers, 0);
    assert.ok(result.sheets >= 2, 'the splash style and the global style sheet are applied');
  });
});
