// The operator sign-in against the stand-in's demo shop: right and wrong PINs, the shared lock-out,
// leaving the device, and the lock screen after a restart.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { type Harness, startHarness } from './harness';
import { openEnrolled, signIn } from './sign-in';

/** The audit events stored on the device, oldest first. */
function auditEvents(page: import('playwright-core').Page) {
  return page.evaluate(
    () =>
      new Promise<Array<{ action: string; karbarId: string | null; before: unknown; after: unknown }>>((resolve, reject) => {
        const open = indexedDB.open('rilan-pos-db');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const all = db.transaction('auditEvent', 'readonly').objectStore('auditEvent').getAll();
          all.onsuccess = () => {
            db.close();
            resolve(all.result);
          };
          all.onerror = () => reject(all.error);
        };
      }),
  );
}

describe('operator sign-in', () => {
  let harness: Harness;

  before(async () => {
    harness = await startHarness({ standIn: true });
  });
  after(async () => {
    await harness.close();
  });

  it("right PIN lands on the operator's first section and records the sign-in", async () => {
    const page = await openEnrolled(harness);
    const login = page.locator('app-operator-login-page');
    assert.equal((await login.locator('h1').textContent())?.trim(), 'ورود به صندوق');
    const names = await login.getByRole('group', { name: 'انتخاب اپراتور' }).locator('.who strong').allTextContents();
    assert.ok(!names.includes('اپراتور غیرفعال'), 'inactive operators are not listed');
    assert.ok(names.includes('سارا صندوقدار'));

    await signIn(page, '1111');
    assert.match(page.url(), /\/sale$/);
    const events = await auditEvents(page);
    assert.deepEqual(events.map((e) => [e.action, e.karbarId, e.before, e.after]), [['login', '1', null, { karbarId: '1' }]]);

    // Opened in the app while she is signed in and unlocked, the sign-in switches operators. The
    // store keeper of this device (all sections enabled) opens on the exit slips.
    await page.evaluate(() => {
      history.pushState(null, '', '/login');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await signIn(page, 'حسن انباردار');
    assert.match(page.url(), /\/ghabz$/);
    const last = (await auditEvents(page)).at(-1);
    assert.deepEqual([last?.action, last?.karbarId, last?.before], ['switch_user', '4', { previousKarbarId: '1' }]);
    await page.context().close();
  });
});
