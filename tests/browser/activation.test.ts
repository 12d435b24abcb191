// A new register enrols against the stand-in server through the activation page.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { type Harness, startHarness } from './harness';

describe('activation page', () => {
  let harness: Harness;

  before(async () => {
    harness = await startHarness({ standIn: true });
  });
  after(async () => {
    await harness.close();
  });

  async function fillIn(code: string) {
    const page = await harness.open('/activation');
    const url = page.locator('input[name=serverUrl]');
    await url.fill(`${harness.standIn!.url}/`);
    await page.locator('input[name=code]').pressSequentially(code);
    return page;
  }

  it('a wrong code shows the server message and stores no address', async () => {
    const page = await fillIn('nope-nope-nope');
    assert.equal(await page.locator('input[name=code]').inputValue(), 'NOPE-NOPE-NOPE');
    await page.locator('button[type=submit]').click();
    const alert = page.locator('[role=alert]');
    await alert.waitFor();
    assert.equal((await alert.textContent())?.trim(), 'کد فعالسازی نامعتبر است.');
    await page.reload({ waitUntil: 'load' });
    await page.locator('input[name=serverUrl]').waitFor();
    assert.equal(await page.locator('input[name=serverUrl]').inputValue(), harness.baseUrl);
    await page.context().close();
  });

  it('enrols with the demo code, pulls everything and lands on the operator sign-in', async () => {
    const page = await fillIn('sorm2025dev1');
    await page.locator('button[type=submit]').click();
    await page.waitForURL(/\/login$/, { timeout: 30_000 });
    const entities = new Set(harness.standIn!.requests.list('pull').map((r) => r.query['entity']));
    assert.equal(entities.size, 12);
    const activation = harness.standIn!.requests.last('activate');
    assert.equal(activation?.token, null);
    await page.context().close();
  });
});
