// The line sheet on a phone-sized screen in Chromium: the device's Back closes it without leaving
// the page, and the history is left as it was.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import type { Browser, Page } from 'playwright-core';

import { buildAotPage, type AotPage } from './aot-page';
import { launchChromium, serveStatic, type StaticServer } from './harness';

const here = dirname(fileURLToPath(import.meta.url));

interface Where {
  readonly url: string;
  readonly length: number;
  readonly state: unknown;
}

const where = (page: Page): Promise<Where> =>
  page.evaluate(() => ({ url: location.href, length: history.length, state: history.state }));

const events = (page: Page) => page.locator('.events li').allTextContents();

describe('line sheet and the phone Back in Chromium', () => {
  let aot: AotPage;
  let server: StaticServer;
  let browser: Browser;

  before(async () => {
    aot = await buildAotPage(join(here, 'fixtures/line-sheet-page.ts'), 'app-sheet-page');
    server = await serveStatic(aot.dir);
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
    aot?.remove();
  });

  const pageErrors: string[] = [];

  /** A phone page reached from another page, with a state of its own on its history entry. */
  async function salePage(): Promise<Page> {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    pageErrors.length = 0;
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.goto(`${server.url}/before`);
    await page.goto(`${server.url}/sale`);
    await page.locator('.open').waitFor({ timeout: 15_000 }).catch((err) => {
      throw new Error(`the page did not start: ${pageErrors.join('; ') || err}`);
    });
    await page.evaluate(() => history.replaceState({ router: 3 }, ''));
    return page;
  }

  async function openSheet(page: Page, start: Where) {
    await page.tap('.open');
    const sheet = page.getByRole('dialog', { name: 'چای' });
    await sheet.waitFor();
    const opened = await where(page);
    assert.equal(opened.url, start.url);
    assert.equal(opened.length, start.length + 1);
    // The page's own state is kept, beside the sheet's mark and the run of the page that made it.
    const { posRun, ...state } = opened.state as Record<string, unknown>;
    assert.deepEqual(state, { router: 3, posOverlay: 1 });
    assert.equal(typeof posRun, 'string');
    return sheet;
  }

  it('Back closes the sheet on the same address, back where it opened; a second Back leaves the page', async () => {
    const page = await salePage();
    const start = await where(page);
    const sheet = await openSheet(page, start);

    await page.goBack();
    await sheet.waitFor({ state: 'detached' });
    assert.deepEqual(await events(page), ['cancel']);
    const back = await where(page);
    assert.equal(back.url, start.url);
    assert.deepEqual(back.state, start.state);

    await page.goBack();
    await page.waitForURL(`${server.url}/before`);
    assert.deepEqual(pageErrors, []);
    await page.context().close();
  });

  it('a sheet closed by its own button takes its history entry with it, so Back then leaves the page', async () => {
    const page = await salePage();
    const start = await where(page);
    const sheet = await openSheet(page, start);

    await sheet.getByRole('button', { name: 'ذخیره' }).tap();
    await sheet.waitFor({ state: 'detached' });
    assert.deepEqual(await events(page), ['save 2.000']);
    await page.waitForFunction(() => history.state?.posOverlay === undefined);
    assert.deepEqual((await where(page)).state, start.state);

    await page.goBack();
    await page.waitForURL(`${server.url}/before`);
    assert.deepEqual(pageErrors, []);
    await page.context().close();
  });
});
