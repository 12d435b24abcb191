// The catalogue page against the stand-in's demo shop in real Chromium: a camera scan through
// Chromium's fake camera, and the virtual list over a catalogue of ten thousand products.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { putAll } from './device-db';
import { inSight } from './sale-fit-probes';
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
    await waitForText(catalogue.root.locator('.row .row-meta'), 'کد ۲۰۳، عدد، موجودی ۰ ناموجود');
  });

  it('on a phone shows the name, the code line and the whole price of every row, names of 20 to 70 letters included', async () => {
    const page = await openSignedIn(harness, 'SORM2025DEV1', '666666', {
      viewport: { width: 390, height: 844 },
      context: { hasTouch: true, isMobile: true },
    });
    // One word all the names share, so a search lists them alone; the rest is a long product's name.
    const words = 'روغن آفتابگردان مخصوص سرخ‌کردنی ۱٫۸ لیتری با ویتامین دی و ای بدون کلسترول در بطری پت';
    const long = [20, 30, 41, 55, 70].map((letters, i) => ({
      id: `long-${letters}`, code: String(90_001 + i), name: `زعفرانسرا ${words}`.slice(0, letters), groupId: '9', barcodes: [],
      sellPrice: '123456789012345', vahedName: 'بطری', darsadeMaliat: 0, vazni: false, mojodi: '12', controlMojodi: true, imageUrl: null,
    }));
    await putAll(page, 'kala', long);
    const catalogue = await openCatalogue(page);
    await catalogue.search.fill('زعفرانسرا');
    await waitForValue(() => catalogue.rows.count(), long.length);

    const faults = await catalogue.root.evaluate((root, probe) => {
      const inView = new Function(`return (${probe})`)() as (element: Element) => boolean;
      const list = root.querySelector('cdk-virtual-scroll-viewport')!.getBoundingClientRect();
      return [...root.querySelectorAll('.row')].flatMap((row, i) => {
        // Brought up the list first: a phone's list holds about three rows at a time.
        row.scrollIntoView({ block: 'nearest', behavior: 'instant' });
        const box = row.getBoundingClientRect();
        const out = box.left < list.left - 0.5 || box.right > list.right + 0.5 ? [`row ${i + 1} at ${box.left}..${box.right} outside the list ${list.left}..${list.right}`] : [];
        for (const part of ['.name', '.row-meta', '.price']) {
          if (!inView(row.querySelector(part)!)) out.push(`row ${i + 1}: ${part} not in view`);
        }
        const price = row.querySelector('.price')!;
        if (price.scrollWidth > price.clientWidth + 1) out.push(`row ${i + 1}: the price is cut`);
        return out;
      });
    }, inSight.toString());
    assert.deepEqual(faults, []);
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
