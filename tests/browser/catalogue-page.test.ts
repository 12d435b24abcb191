// The catalogue page against the stand-in's demo shop in real Chromium: a camera scan through
// Chromium's fake camera, and the virtual list over a catalogue of ten thousand products.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { putAll } from './device-db';
import { writeEan13Video } from './fixtures/ean13-video';
import { startHarness, type Harness } from './harness';
import { navigateInApp, openSignedIn, waitForText, waitForValue } from './shell-steps';

// The demo cake (group 3): the one demo bar code with a valid check digit.
const CAKE_BARCODE = '6260300000016';
const DEMO_ITEMS = 17;

const dir = mkdtempSync(join(tmpdir(), 'catalogue-'));
const video = join(dir, 'cake.y4m');
let harness: Harness;
before(async () => {
  writeEan13Video(video, [{ code: CAKE_BARCODE, seconds: 4 }]);
  harness = await startHarness({
    standIn: true,
    chromiumArgs: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-video-capture=${video}`],
  });
});
after(async () => {
  await harness?.close();
  rmSync(dir, { recursive: true, force: true });
});
beforeEach(() => harness.standIn!.reset());

async function openCatalogue(page: Page) {
  await navigateInApp(page, '/kala');
  const root = page.locator('app-kala-page');
  await root.locator('.row').first().waitFor();
  return {
    root,
    rows: root.locator('.row'),
    names: () => root.locator('.row .name').allTextContents(),
    group: root.locator('select[name=kalaGroup]'),
    search: root.locator('input[name=kalaSearch]'),
  };
}

describe('catalogue page', () => {
  it('a camera scan of another group\'s bar code clears the group and lists that product alone', async () => {
    // A touch screen: the coarse pointer that offers camera scanning.
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666', { context: { hasTouch: true } });
    const catalogue = await openCatalogue(page);
    await catalogue.group.selectOption({ label: 'نوشیدنی' });
    await waitForValue(async () => (await catalogue.names()).includes('کیک یزدی (بسته)'), false);

    await catalogue.root.getByRole('button', { name: 'اسکن بارکد با دوربین' }).click();
    await waitForValue(() => catalogue.names(), ['کیک یزدی (بسته)'], 20_000);
    assert.equal(await catalogue.search.inputValue(), CAKE_BARCODE);
    assert.equal(await catalogue.group.inputValue(), '');
    // Single-shot: the scanner closed after the hit.
    await page.locator('app-camera-scanner').waitFor({ state: 'detached' });
    await waitForText(catalogue.root.locator('.heading-metric strong'), '۱');

    // The demo cheese is kept in stock with none left; the cake's stock is not kept.
    await catalogue.search.fill('203');
    await waitForText(catalogue.root.locator('.row .row-meta'), 'کد ۲۰۳ · عدد · موجودی ۰ ناموجود');
  });

  it('builds only the rows in view of ten thousand products, and scrolling reaches the last', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666');
    const seeded = Array.from({ length: 10_000 }, (_, i) => ({
      // Keys after the demo items' keys, so the seeded products come last in the store's order.
      id: `t${String(i).padStart(5, '0')}`, code: String(100_000 + i), name: `کالای آزمون ${i + 1}`, groupId: '9', barcodes: [],
      sellPrice: '1000', vahedName: 'عدد', darsadeMaliat: 0, vazni: false, mojodi: null, controlMojodi: false, imageUrl: null,
    }));
    await putAll(page, 'kala', seeded);
    const catalogue = await openCatalogue(page);
    await waitForText(catalogue.root.locator('.heading-metric strong'), '۱۰۰۱۷');

    const viewport = catalogue.root.locator('cdk-virtual-scroll-viewport');
    const counts: number[] = [];
    for (const at of [0, 0.25, 0.5, 0.75, 1]) {
      const top = await viewport.evaluate((el, share) => (el.scrollTop = Math.round(share * (el.scrollHeight - el.clientHeight))), at);
      // Wait for the row at the top of the view: the list has followed the scroll.
      const first = Math.floor(top / 80) - DEMO_ITEMS + 1;
      if (first >= 1) await waitForValue(async () => (await catalogue.names()).includes(`کالای آزمون ${first}`), true);
      counts.push(await catalogue.rows.count());
    }
    assert.ok(counts.every((n) => n <= 20), `row elements at the scroll positions: ${counts}`);
    await waitForValue(async () => (await catalogue.names()).includes('کالای آزمون 10000'), true);
    assert.equal(await catalogue.root.getByText('کالای آزمون 10000', { exact: true }).isVisible(), true);
  });
});
