// The sale page inside the real host: after sign-in the cashier can scan at once (the focus is in
// the search box), the host's web view offers no camera button, and codes typed as a keyboard
// scanner sends them (fast keys, each code ending in Enter) reach the cart.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';

import { startStandIn, type StandIn } from '../../tools/stand-in/server';
import { DesktopHost } from './harness';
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
});
