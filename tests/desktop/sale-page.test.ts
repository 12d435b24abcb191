// The sale page inside the real host: after sign-in the cashier can scan at once (the focus is in
// the search box), and the host's web view offers no camera button.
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
});
