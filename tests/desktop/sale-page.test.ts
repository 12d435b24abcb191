// The sale page inside the real host: after sign-in the cashier can scan at once (the focus is in
// the search box), the host's web view offers no camera button, codes typed as a keyboard
// scanner sends them (fast keys, each code ending in Enter) reach the cart, and that cart, once a
// shift is open, is sold for cash and reaches the server.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { DesktopHost, waitUntil } from './harness';
import { enrolAndSignInCashier } from './sign-in-steps';

describe('sale page inside the desktop host', () => {
  let standIn: StandIn;
  let host: DesktopHost;

  before(async () => {
    standIn = await startStandIn();
    host = await DesktopHost.start();
  });

  after(async () => {
    await host?.stop();
    await standIn?.stop();
  });

  it('opens with the focus in the search box and without a camera button', async () => {
    await enrolAndSignInCashier(host, standIn.url);
    await host.waitFor(`return location.pathname === '/sale' && !!document.querySelector('app-sale-page tr.empty-row')`, 30_000);
    await host.waitFor(`return !document.querySelector('app-loading-overlay')`, 30_000);
    await host.waitFor(`return document.activeElement?.matches('app-sale-page app-product-typeahead input[type=search]') === true`);

    const seen = await host.run<{ cameraButtons: number; placeholder: string }>(`
      return {
        cameraButtons: document.querySelectorAll('app-sale-page app-camera-scan-button button').length,
        placeholder: document.activeElement.getAttribute('placeholder'),
      };`);
    assert.deepEqual(seen, { cameraButtons: 0, placeholder: 'اسکن بارکد یا جستجوی کالا' });
  });

  it('takes two barcodes typed back to back as a scanner types them', async () => {
    const enter = '\uE007';
    await host.type('app-sale-page app-product-typeahead input[type=search]', `6260100000011${enter}6260200000010${enter}`);
    await host.waitFor(`return document.querySelectorAll('app-sale-page tr.line-row').length === 2`, 15_000);
    const lines = await host.run<string[]>(`
      return [...document.querySelectorAll('app-sale-page tr.line-row')].map(
        (tr) => tr.querySelector('.line-name > span').textContent.trim() + ' ' + tr.querySelector('input[data-cell=qty]').value);`);
    assert.deepEqual(lines, ['آب معدنی ۱٫۵ لیتری ۱', 'شیر کم‌چرب یک لیتری ۱']);
  });

  it('sells the cart for cash once a shift is open, and the server receives the sale', async () => {
    const go = (path: string) => host.run<void>(`history.pushState(null, '', args[0]); dispatchEvent(new PopStateEvent('popstate', { state: null }));`, path);
    await go('/shift');
    await host.waitFor(`return !!document.querySelector('app-shift-page input[name=mojodiAvalie]')`, 30_000);
    await host.click('app-shift-page input[name=mojodiAvalie]');
    await host.type('app-shift-page input[name=mojodiAvalie]', '1000000');
    await host.click('app-shift-page button.open');
    await host.waitFor(`return !!document.querySelector('app-shift-page section.shift-close')`, 15_000);
    await go('/sale');
    await host.waitFor(`return document.querySelectorAll('app-sale-page tr.line-row').length === 2 && !document.querySelector('app-loading-overlay')`, 15_000);

    await host.click('app-sale-page .big-btn--success');
    const toast = await host.waitFor<string>(`return document.querySelector('app-sale-page .sale-toast')?.textContent.replace(/\\s+/g, ' ').trim()`, 15_000);
    assert.equal(toast, '✅ فروش P1-000001 ثبت شد');
    await host.waitFor(`return !!document.querySelector('app-receipt-prompt [role=dialog]')`);
    await host.click('app-receipt-prompt button.pos-btn--ghost');
    await host.waitFor(`return !document.querySelector('app-receipt-prompt [role=dialog]') && !document.querySelector('app-sale-page tr.line-row')`);

    const stored = await host.run<{ clientUuid: string; mablaghKol: string }>(`
      const db = await new Promise((ok, fail) => {
        const open = indexedDB.open('rilan-pos-db');
        open.onsuccess = () => ok(open.result);
        open.onerror = () => fail(open.error);
      });
      const all = db.transaction('sale', 'readonly').objectStore('sale').getAll();
      await new Promise((ok) => (all.onsuccess = ok));
      db.close();
      return all.result[0];
    `);
    const onServer = () => standIn.shop.devices().flatMap((d) => [...d.docsOf('faktor').values()]).filter((d) => d.clientUuid === stored.clientUuid);
    await waitUntil('the sale on the server', 20_000, () => onServer().length > 0);
    const docs = onServer();
    assert.equal(docs.length, 1);
    const paid = (docs[0].payload['pardakhtList'] as { noe: string; mablagh: string }[]).map((p) => [p.noe, String(p.mablagh)]);
    assert.deepEqual([docs[0].payload['shomareDastgah'], paid], ['P1-000001', [['naghd', stored.mablaghKol]]]);
  });
});
