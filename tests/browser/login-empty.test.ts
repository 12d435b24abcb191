// A register enrolled while the shop has no operators yet: the sign-in asks the server once by
// itself, says that none arrived, and lists the operator that a later refresh brings.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { hashPin } from '../../tools/stand-in/pin-hash';
import { DEMO_OPERATORS } from '../../tools/stand-in/demo-shop';
import { type Harness, startHarness } from './harness';
import { openEnrolled, signIn } from './sign-in';

describe('operator sign-in without operators', () => {
  let harness: Harness;

  before(async () => {
    harness = await startHarness({ standIn: true });
    for (const op of DEMO_OPERATORS) {
      const answer = await fetch(`${harness.standIn!.url}/admin/entities/karbar/${op.id}?company=1`, { method: 'DELETE' });
      assert.equal(answer.status, 200);
    }
  });
  after(async () => {
    await harness.close();
  });

  it('asks the server on its own, shows the empty-list text, and a refresh lists the new operator', async () => {
    const standIn = harness.standIn!;
    const page = await openEnrolled(harness);
    const login = page.locator('app-operator-login-page');
    const empty = login.getByText('هنوز اپراتوری دریافت نشده است.', { exact: false });
    await empty.waitFor();
    const refresh = login.getByRole('button', { name: 'بهروزرسانی اپراتورها' });
    await refresh.waitFor(); // not "در حال دریافت اپراتورها…" any more: the automatic pull has ended
    const karbarPulls = () => standIn.requests.list('pull').filter((r) => r.query['entity'] === 'karbar').length;
    // The activation's first pull and the sign-in's own (the sync engine may add one of its own).
    assert.ok(karbarPulls() >= 2);

    const pinSalt = 'salt-1-sandoghdar';
    const answer = await fetch(`${standIn.url}/admin/entities/karbar?company=1`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        id: '1', name: 'سارا صندوقدار', naghsh: 'sandoghdar', pinSalt, pinHash: hashPin('1111', pinSalt),
        saghfTakhfifDarsad: 5, faal: true,
      }),
    });
    assert.equal(answer.status, 200);
    await refresh.click();
    await login.getByRole('group', { name: 'انتخاب اپراتور' }).getByRole('button', { name: 'سارا صندوقدار' }).waitFor();
    assert.equal(await empty.count(), 0);
    await signIn(page, '1111');
    assert.match(page.url(), /\/sale$/);
    await page.context().close();
  });
});
