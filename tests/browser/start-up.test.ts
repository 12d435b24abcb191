// The built web UI in Chromium: the splash, where the first navigation ends, the manifest, and that
// a plain browser keeps the page free of errors.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { startHarness, type Harness } from './harness';

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

function collectErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  return errors;
}

/** Writes fields of the device record straight into the database, as an earlier run would have. */
async function setDeviceRecord(page: Page, fields: Record<string, unknown>): Promise<void> {
  await page.evaluate(
    (fields) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open('rilan-pos-db');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('meta', 'readwrite');
          const meta = tx.objectStore('meta');
          const get = meta.get('device-meta');
          get.onsuccess = () => meta.put({ key: 'device-meta', value: { ...get.result.value, ...fields } });
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    fields,
  );
}

const path = (page: Page) => new URL(page.url()).pathname;

describe('start-up in a plain browser', () => {
  it('sends a new device to "/activation" from "/" and from "/login", without errors', async () => {
    const page = await harness.open('/');
    const errors = collectErrors(page);
    await page.waitForURL('**/activation');
    assert.equal(await page.$('.boot-splash'), null, 'the splash is gone once the root component is created');
    await page.goto(`${harness.baseUrl}/login`);
    await page.waitForURL('**/activation');
    assert.deepEqual(errors, []);
    await page.context().close();
  });

  it('sends an enrolled device to "/login", also when an operator was signed in at the last close', async () => {
    const page = await harness.open('/');
    await page.waitForURL('**/activation');
    await setDeviceRecord(page, { serverUrl: harness.standIn!.url, deviceToken: 'token-1', operatorKarbarId: 'k1' });
    for (const start of ['/', '/sale', '/settings']) {
      await page.goto(`${harness.baseUrl}${start}`);
      await page.waitForURL('**/login');
      assert.equal(path(page), '/login', start);
    }
    await page.goto(`${harness.baseUrl}/foo`);
    await page.waitForURL('**/activation');
    await page.context().close();
  });

  it('paints the splash in the saved dark theme before any script module runs', async () => {
    const context = await harness.newContext({ localStorage: { 'pos-theme': 'dark' } });
    const page = await context.newPage();
    await page.route('**/*.js', (route) => (route.request().url().endsWith('theme-init.js') ? route.continue() : route.abort()));
    await page.goto(`${harness.baseUrl}/`);
    const splash = await page.$eval('.boot-splash', (el) => ({
      background: getComputedStyle(el).backgroundColor,
      text: el.textContent!.trim(),
      role: el.getAttribute('role'),
    }));
    assert.deepEqual(splash, { background: 'rgb(17, 23, 30)', text: 'در حال آمادهسازی زیمبرل…', role: 'status' });
    await context.close();
  });

  it('offers the install manifest with its eight icons', async () => {
    const response = await fetch(`${harness.baseUrl}/manifest.webmanifest`);
    const manifest = (await response.json()) as { name: string; icons: Array<{ src: string; sizes: string }> };
    assert.equal(manifest.name, 'زیمبرل سورملین');
    assert.equal(manifest.icons.length, 8);
    for (const icon of manifest.icons) {
      assert.ok(icon.src.includes(icon.sizes));
      assert.equal((await fetch(`${harness.baseUrl}/${icon.src}`)).status, 200, icon.src);
    }
  });

  it('turns the splash into a message with a retry when the database cannot be opened', async () => {
    const context = await harness.newContext();
    await context.addInitScript(() => {
      IDBFactory.prototype.open = function () {
        throw new DOMException('blocked', 'UnknownError');
      };
    });
    const page = await context.newPage();
    page.on('console', () => {});
    await page.goto(`${harness.baseUrl}/`);
    await page.waitForSelector('.boot-splash button');
    assert.equal(await page.textContent('.boot-splash button'), 'تلاش دوباره');
    assert.equal(await page.$('.boot-splash i'), null);
    await context.close();
  });
});
