// The theme before the first paint, the global stylesheet at its breakpoints, and the typeface, in Chromium.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { startHarness, type Harness, type OpenOptions } from './harness';
import { customersPage, salePage, settingsPage, shiftPage, tablesPage } from './fixtures/style-markup';

let harness: Harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

const DARK_BG = 'rgb(17, 23, 30)';
const LIGHT_BG = 'rgb(243, 245, 247)';

function style(page: Page, selector: string, property: string): Promise<string> {
  return page.$eval(selector, (el, p) => getComputedStyle(el).getPropertyValue(p), property);
}

describe('pre-paint theme', () => {
  const cases: Array<[string, OpenOptions, 'light' | 'dark']> = [
    ['stored dark on a light device', { localStorage: { 'pos-theme': 'dark' }, colorScheme: 'light' }, 'dark'],
    ['stored light on a dark device', { localStorage: { 'pos-theme': 'light' }, colorScheme: 'dark' }, 'light'],
    ['stored system on a dark device', { localStorage: { 'pos-theme': 'system' }, colorScheme: 'dark' }, 'dark'],
    ['nothing stored on a dark device', { colorScheme: 'dark' }, 'dark'],
    ['nothing stored on a light device', { colorScheme: 'light' }, 'light'],
    ['an unknown text on a dark device', { localStorage: { 'pos-theme': 'blue' }, colorScheme: 'dark' }, 'dark'],
    ['unreadable storage on a dark device', { blockStorage: true, colorScheme: 'dark' }, 'light'],
  ];
  for (const [name, options, expected] of cases) {
    it(`${name}: ${expected} from the first frame`, async () => {
      const context = await harness.newContext(options);
      // Record the theme when <body> is parsed and at the first animation frame, both before the first paint.
      await context.addInitScript(() => {
        const w = window as unknown as Record<string, unknown>;
        new MutationObserver((_, observer) => {
          if (!document.body) return;
          w['themeAtBody'] = document.documentElement.getAttribute('data-theme');
          observer.disconnect();
        }).observe(document, { childList: true, subtree: true });
        requestAnimationFrame(() => {
          w['themeAtFrame'] = document.documentElement.getAttribute('data-theme');
          w['bgAtFrame'] = getComputedStyle(document.body).backgroundColor;
        });
      });
      const page = await context.newPage();
      await page.goto(harness.baseUrl + '/', { waitUntil: 'load' });
      await page.evaluate(() => new Promise(requestAnimationFrame));
      const seen = await page.evaluate(() => {
        const w = window as unknown as Record<string, unknown>;
        return [w['themeAtBody'], w['themeAtFrame'], w['bgAtFrame']];
      });
      assert.deepEqual(seen, [expected, expected, expected === 'dark' ? DARK_BG : LIGHT_BG]);
      await context.close();
    });
  }
});

describe('global stylesheet', () => {
  it('the workspace frame outranks a page rule and folds at 1000px and 700px', async () => {
    const page = await harness.openFixture(shiftPage);
    const frame = () =>
      page.$eval('main', (el) => {
        const s = getComputedStyle(el);
        return [s.padding, s.maxWidth, s.rowGap];
      });
    assert.deepEqual(await frame(), ['28px 36px', '1440px', '20px']);
    assert.equal(await style(page, '.grid strong', 'font-size'), '30px');
    assert.equal(await style(page, '.heading-metric strong', 'font-size'), '26px');

    await page.setViewportSize({ width: 1000, height: 800 });
    assert.deepEqual(await frame(), ['22px', '1440px', '20px']);

    await page.setViewportSize({ width: 701, height: 800 });
    assert.equal(await style(page, '.grid strong', 'font-size'), '30px');
    assert.equal(await style(page, '.list-caption', 'display'), 'flex');

    await page.setViewportSize({ width: 700, height: 800 });
    assert.deepEqual(await frame(), ['18px 14px', '1440px', '16px']);
    assert.equal(await style(page, '.grid strong', 'font-size'), '18px');
    assert.equal(await style(page, '.heading-metric strong', 'font-size'), '20px');
    assert.equal(await style(page, '.list-caption', 'display'), 'none');
    await page.context().close();
  });

  it('shared classes take the tokens of the theme in force', async () => {
    for (const [theme, primary, bg] of [
      ['light', 'rgb(216, 75, 43)', LIGHT_BG],
      ['dark', 'rgb(255, 152, 124)', DARK_BG],
    ]) {
      const page = await harness.openFixture(shiftPage, { localStorage: { 'pos-theme': theme } });
      assert.equal(await style(page, 'body', 'background-color'), bg);
      assert.equal(await style(page, 'html', 'color-scheme'), theme);
      assert.equal(await style(page, '.pos-btn--primary', 'background-color'), primary);
      assert.equal(await style(page, '.pos-btn', 'min-height'), '44px');
      assert.equal(await style(page, '.pos-btn:disabled', 'opacity'), '0.5');
      assert.equal(await style(page, '.pos-toast', 'z-index'), '70');
      assert.equal(await style(page, 'input[type=checkbox]', 'width'), '19px');
      assert.equal(await style(page, '.search', 'min-height'), '48px');
      await harness.screenshot(page, `theme-${theme}`);
      await page.context().close();
    }
  });

  it('the settings page has two columns above 700px and one at 700px', async () => {
    const page = await harness.openFixture(settingsPage, { viewport: { width: 701, height: 800 } });
    const columns = () => style(page, 'main', 'grid-template-columns').then((v) => v.split(' ').length);
    assert.equal(await columns(), 2);
    await page.setViewportSize({ width: 700, height: 800 });
    assert.equal(await columns(), 1);
    await page.context().close();
  });

  it('customer initial tiles cycle info, accent and success colours', async () => {
    const page = await harness.openFixture(customersPage);
    const colours = await page.$$eval('.avatar', (els) => els.map((el) => getComputedStyle(el).backgroundColor));
    const [info, accent, success] = ['rgb(237, 244, 252)', 'rgb(255, 240, 233)', 'rgb(234, 246, 239)'];
    assert.deepEqual(colours, [info, accent, success, info, accent, success]);
    await page.context().close();
  });

  it('an open table turns to warning colours, a free one keeps success colours', async () => {
    const page = await harness.openFixture(tablesPage);
    const shapes = await page.$$eval('.table-shape', (els) => els.map((el) => getComputedStyle(el).borderColor));
    assert.deepEqual(shapes.slice(0, 3), ['rgb(35, 122, 89)', 'rgb(220, 183, 126)', 'rgb(164, 189, 220)']);
    assert.equal(await style(page, '.tile.state-open', 'border-color'), 'rgb(232, 200, 148)');
    await page.context().close();
  });

  it('the sale screen has its own palette and maps the shared classes onto it', async () => {
    const light = await harness.openFixture(salePage);
    assert.equal(await style(light, '.sale-primary', 'background-color'), 'rgb(79, 70, 229)');
    assert.equal(await style(light, '.sale-primary', 'color'), 'rgb(255, 255, 255)');
    assert.equal(await style(light, '.workspace-primary', 'background-color'), 'rgb(216, 75, 43)');
    assert.equal(await style(light, '.zimbrel', 'font-size'), '14px');
    await harness.screenshot(light, 'sale-light');
    await light.context().close();

    const dark = await harness.openFixture(salePage, { localStorage: { 'pos-theme': 'dark' } });
    assert.equal(await style(dark, '.zimbrel', 'background-color'), 'rgb(21, 23, 28)');
    assert.equal(await style(dark, '.sale-primary', 'color'), 'rgb(255, 255, 255)');
    assert.equal(await style(dark, '.workspace-primary', 'background-color'), 'rgb(255, 152, 124)');
    await harness.screenshot(dark, 'sale-dark');
    await dark.context().close();
  });

  it('the settlement column is 300px beside the invoice up to 1100px and goes under it at 860px', async () => {
    const page = await harness.openFixture(salePage, { viewport: { width: 861, height: 800 } });
    const columns = () => style(page, '.pos-grid', 'grid-template-columns');
    assert.match(await columns(), / 300px$/);
    // The held button's word gives way to its icon but stays its name for a screen reader.
    assert.equal(await style(page, '.head-btn__label', 'width'), '1px');
    assert.equal(await style(page, '.head-btn__label', 'clip-path'), 'inset(50%)');
    await page.setViewportSize({ width: 860, height: 800 });
    assert.equal((await columns()).split(' ').length, 1);
    await page.setViewportSize({ width: 1280, height: 800 });
    assert.match(await columns(), / 340px$/);
    await page.context().close();
  });
});

describe('typeface', () => {
  it('loads Vazirmatn 400, 500 and 700 from the app own /fonts/', async () => {
    const page = await harness.openFixture(shiftPage);
    const faces = await page.evaluate(async () => {
      await Promise.all(['400', '500', '700'].map((w) => document.fonts.load(`${w} 16px Vazirmatn`, 'سلام')));
      return [...document.fonts]
        .filter((f) => f.family.replace(/"/g, '') === 'Vazirmatn')
        .map((f) => `${f.weight}:${f.status}:${f.display}`)
        .sort();
    });
    assert.deepEqual(faces, ['400:loaded:swap', '500:loaded:swap', '700:loaded:swap']);
    for (const file of ['Regular', 'Medium', 'Bold']) {
      assert.ok(harness.server.requests.includes(`/fonts/Vazirmatn-${file}.woff2`), `fetched ${file}`);
    }
    assert.match(await style(page, 'body', 'font-family'), /^Vazirmatn, Tahoma/);
    await page.context().close();
  });
});
