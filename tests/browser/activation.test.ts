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

  it('an address without http:// gets the Persian error alone, which goes once the address is edited', async () => {
    const page = await fillIn('SORM-2025-DEV1');
    const url = page.locator('input[name=serverUrl]');
    await url.fill('127.0.0.1:9');
    await page.locator('button[type=submit]').click();
    const alert = page.locator('[role=alert]');
    await alert.waitFor();
    assert.match((await alert.textContent())?.trim() ?? '', /^آدرس سرور نامعتبر است/);
    assert.equal(await url.evaluate((field: HTMLInputElement) => field.validationMessage), '', 'no bubble of the engine');
    await url.pressSequentially('0');
    await alert.waitFor({ state: 'detached' });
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
    // A web page's own request to the server names the page's origin (the desktop test relies on it).
    assert.equal(activation?.origin, harness.baseUrl);
    await page.context().close();
  });

  it('a switch with three unsent rows asks first: cancel keeps everything, confirm wipes and keeps the device settings', async () => {
    const standIn = harness.standIn!;
    const page = await fillIn('SORM2025DEV1');
    await page.locator('button[type=submit]').click();
    await page.waitForURL(/\/login$/, { timeout: 30_000 });
    // The old shop's rows must stay unsent while the test looks at them.
    standIn.faults.add({ path: 'push', status: 500 });

    const kept = {
      serverUrl: standIn.url,
      printerWidthMm: 58,
      printerName: 'XP-80',
      printContentWidthMm: 48,
      printMode: 'escpos',
      printCut: false,
      autoPrint: false,
      receiptTemplate: 'sade',
      idleLockMinutes: 10,
      saleLayout: 'tile',
      fontScale: 115,
      shortcutBindings: { pay: 'F9' },
    };
    await page.evaluate(
      (kept) =>
        new Promise<void>((resolve, reject) => {
          const open = indexedDB.open('rilan-pos-db');
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const db = open.result;
            const tx = db.transaction(['outbox', 'meta'], 'readwrite');
            for (let i = 1; i <= 3; i++) {
              tx.objectStore('outbox').add({
                kind: 'faktor', clientUuid: `old-${i}`, payload: { clientUuid: `old-${i}` }, status: 'pending',
                message: null, attempts: 0, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z',
              });
            }
            const meta = tx.objectStore('meta');
            const get = meta.get('device-meta');
            get.onsuccess = () => meta.put({ key: 'device-meta', value: { ...get.result.value, ...kept } });
            tx.oncomplete = () => { db.close(); resolve(); };
            tx.onerror = () => reject(tx.error);
          };
        }),
      kept,
    );

    const read = () =>
      page.evaluate(
        () =>
          new Promise<{ outbox: number; meta: Record<string, unknown> }>((resolve, reject) => {
            const open = indexedDB.open('rilan-pos-db');
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
              const db = open.result;
              const tx = db.transaction(['outbox', 'meta'], 'readonly');
              const count = tx.objectStore('outbox').count();
              const meta = tx.objectStore('meta').get('device-meta');
              tx.oncomplete = () => { db.close(); resolve({ outbox: count.result, meta: meta.result.value }); };
            };
          }),
      );

    const askSwitch = async () => {
      await page.goto(`${harness.baseUrl}/activation`, { waitUntil: 'load' });
      await page.locator('input[name=code]').pressSequentially('CAFE2025DEV1');
      await page.locator('button[type=submit]').click();
      const dialog = page.locator('app-confirm-dialog [role=dialog]');
      await dialog.waitFor();
      return dialog;
    };

    const dialog = await askSwitch();
    assert.match((await dialog.locator('.message').textContent()) ?? '', /روی این دستگاه ۳ رکورد ارسالنشده از «صندوق ۱»/);
    await dialog.getByRole('button', { name: 'انصراف' }).click();
    await page.locator('[role=alert]').waitFor();
    const cancelled = await read();
    assert.equal(cancelled.outbox, 3);
    assert.equal((cancelled.meta['company'] as { id: string }).id, '1');

    const again = await askSwitch();
    await Promise.all([
      page.waitForEvent('load', { timeout: 30_000 }),
      again.getByRole('button', { name: 'پاککردن و ادامه' }).click(),
    ]);
    await page.waitForURL(/\/login$/, { timeout: 30_000 });
    const switched = await read();
    assert.equal(switched.outbox, 0);
    assert.equal((switched.meta['company'] as { id: string }).id, '2');
    for (const [key, value] of Object.entries(kept)) assert.deepEqual(switched.meta[key], value, key);
    await page.context().close();
  });

  it('sits in the access frame: two panels on a desktop window, one column at 700 px where an update banner takes the steps row', async () => {
    const layout = async (width: number) => {
      const page = await harness.open('/activation', { viewport: { width, height: 800 } });
      await page.locator('app-access-shell form.activation').waitFor();
      // Inner helper functions are not available inside evaluate under tsx, hence two plain maps.
      const [welcome, panel, frame, content] = await page.evaluate((selectors) =>
        selectors.map((selector) => document.querySelector(selector)!.getBoundingClientRect().toJSON() as DOMRect),
        ['.welcome', '.panel', '.access__frame', '.panel__content'],
      );
      const [texts, drawing, caption, steps] = await page.evaluate((selectors) =>
        selectors.map((selector) => getComputedStyle(document.querySelector(selector)!).display !== 'none'),
        ['.welcome__text', '.welcome__art', '.welcome__caption', '.steps'],
      );
      const measured = { welcome, panel, frame, content, texts, drawing, caption, steps };
      return { page, ...measured };
    };

    const wide = await layout(1280);
    assert.equal(wide.welcome.top, wide.panel.top, 'panels side by side');
    assert.ok(Math.abs(wide.welcome.width / wide.frame.width - 0.4) < 0.01, `welcome ${wide.welcome.width} of ${wide.frame.width}`);
    assert.ok(wide.content.width <= 410);
    assert.deepEqual([wide.texts, wide.drawing, wide.caption, wide.steps], [true, true, true, true]);
    await wide.page.context().close();

    const narrow = await layout(700);
    assert.ok(narrow.panel.top >= narrow.welcome.bottom, 'panel under the brand line');
    assert.deepEqual([narrow.frame.width, narrow.welcome.width, narrow.panel.width], [700, 700, 700]);
    assert.deepEqual([narrow.texts, narrow.drawing, narrow.caption, narrow.steps], [false, false, true, true]);
    await narrow.page.evaluate(() => {
      document.querySelector('app-desktop-update-banner')!.append(document.createElement('div'));
    });
    assert.equal(await narrow.page.locator('.steps').isVisible(), false);
    await narrow.page.context().close();
  });
});
