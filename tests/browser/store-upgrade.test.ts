// The built web UI started on a store that an earlier release left at version 6: the splash says
// that the local data is being upgraded and that the register must not be closed, from the moment
// the upgrade starts until the database has opened at the new version, and then no longer. The
// upgrade itself also in WebKitGTK, the desktop host's engine.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { build } from 'esbuild';

import { readAll } from './device-db';
import { openInBothEngines } from './engine-page';
import { REPO_ROOT, startHarness, type Harness } from './harness';

const UPGRADE_TEXT = 'داده‌های محلی صندوق در حال به‌روزرسانی است؛ تا پایان آن، صندوق را نبندید.';
const OWN_TEXT = 'در حال آمادهسازی زیمبرل…';

let harness: Harness;
let seedScript: string;
before(async () => {
  harness = await startHarness();
  const bundle = await build({
    entryPoints: [join(REPO_ROOT, 'tests/browser/fixtures/old-store.ts')],
    bundle: true,
    format: 'iife',
    write: false,
    logLevel: 'silent',
  });
  seedScript = bundle.outputFiles[0]!.text;
});
after(() => harness?.close());

describe('start-up on a store of an earlier release', () => {
  it('shows the upgrade text while the store upgrades from version 6, until the upgrade has ended', async () => {
    const context = await harness.newContext();
    // One timeline of the splash's text and of the database's opening: each change of the text,
    // and the text the splash shows when the upgrade begins and when the open completes after it.
    // Given as text: the test runner's compiled functions name their helpers, which the page lacks.
    await context.addInitScript({
      content: `
        const log = (window.upgradeLog = []);
        const splashText = () => document.querySelector('.boot-splash span')?.textContent ?? null;
        let last = null;
        new MutationObserver(() => {
          const text = splashText();
          if (text !== last) log.push('text: ' + text);
          last = text;
        }).observe(document, { subtree: true, childList: true, characterData: true });
        const open = IDBFactory.prototype.open;
        IDBFactory.prototype.open = function (name, version) {
          const request = open.apply(this, arguments);
          if (name === 'rilan-pos-db') {
            request.addEventListener('upgradeneeded', (e) => log.push('upgrade from ' + e.oldVersion + ': ' + splashText()));
            request.addEventListener('success', () => log.push('opened: ' + splashText()));
          }
          return request;
        };`,
    });
    const page = await context.newPage();
    await page.route(`${harness.baseUrl}/old-store`, (route) =>
      route.fulfill({ contentType: 'text/html; charset=utf-8', body: `<!doctype html><meta charset="utf-8"><script>${seedScript}</script>` }),
    );
    await page.goto(`${harness.baseUrl}/old-store`);
    await page.evaluate(() => (globalThis as unknown as { storeOfVersion6(count: number): Promise<void> }).storeOfVersion6(3000));

    await page.goto(`${harness.baseUrl}/`);
    await page.waitForURL('**/activation');
    await page.waitForFunction(() => !document.querySelector('.boot-splash'));
    const log = await page.evaluate(() => (window as unknown as { upgradeLog: string[] }).upgradeLog);
    assert.deepEqual(log, [
      `text: ${OWN_TEXT}`,
      `upgrade from 60: ${OWN_TEXT}`,
      `text: ${UPGRADE_TEXT}`,
      `opened: ${UPGRADE_TEXT}`,
      `text: ${OWN_TEXT}`,
      'text: null',
    ]);
    const items = await readAll<{ barcode?: string[] }>(page, 'kala');
    assert.equal(items.length, 3000);
    assert.ok(items.every((item) => item.barcode?.length === 1));
    await context.close();
  });

  it('upgrades every item of a catalogue of several pages in Chromium and in WebKitGTK', async () => {
    const pages = await openInBothEngines('tests/browser/fixtures/old-store.ts', 'openStore');
    try {
      for (const engine of pages.engines) {
        const name = `old-store-${Math.random()}`;
        await engine.call('storeOfVersion6', 4500, name);
        assert.deepEqual(await engine.call('openStore', name, 4500), { told: 1, found: 4500 }, engine.name);
        assert.deepEqual(await engine.call('openStore', name, 10), { told: 0, found: 10 }, engine.name);
      }
    } finally {
      await pages.close();
    }
  });
});
