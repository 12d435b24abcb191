// Every page of the register fits the width of a phone's screen, upright at 360x740 and on its side
// at 844x390 (touch, a mobile browser): neither the document nor the shell's scrolling main area is
// wider than the window, so nothing lies off the left edge. The owner walks every route the shell
// offers, after the enrolment and sign-in pages.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Page } from 'playwright-core';

import { startHarness, type Harness } from './harness';
import { navigateInApp } from './shell-steps';
import { DEMO_DEVICE_CODE, enrolDevice, signIn } from './sign-in';

const OWNER_PIN = '666666';
const ROUTES = ['/sale', '/sales', '/miz', '/sefaresh', '/hazine', '/ghabz', '/shift', '/kala', '/customer', '/ruz', '/sync', '/settings', '/help'];
const SCREENS = [
  { width: 360, height: 740 },
  { width: 844, height: 390 },
];

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

interface Overflow {
  /** How far the document and the main area reach beyond the window's width, in pixels. */
  document: number;
  main: number;
  /** The outermost elements that reach beyond the window's edges, for the failure's message. */
  outside: string[];
}

/** How far the page reaches beyond the window's width, measured once the page has drawn twice. */
function overflowOf(page: Page): Promise<Overflow> {
  return page.evaluate(async () => {
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const width = document.documentElement.clientWidth;
    const main = document.querySelector<HTMLElement>('.shell__main');
    // Named helpers cannot be passed into the page (the test runner's compiler renames them).
    const beyond = new Set<Element>();
    for (const element of document.querySelectorAll('body *')) {
      if (!element.checkVisibility()) continue;
      const box = element.getBoundingClientRect();
      if (box.width > 0 && (box.left < -0.5 || box.right > width + 0.5)) beyond.add(element);
    }
    const outside: string[] = [];
    for (const element of beyond) {
      if (element.parentElement && beyond.has(element.parentElement)) continue;
      const box = element.getBoundingClientRect();
      outside.push(`${element.tagName.toLowerCase()}.${[...element.classList].join('.')} ${Math.round(box.left)}..${Math.round(box.right)}`);
    }
    return {
      document: document.documentElement.scrollWidth - width,
      main: main ? main.scrollWidth - main.clientWidth : 0,
      outside: outside.slice(0, 6),
    };
  });
}

/** Notes the page under `where` when it is wider than the window. */
async function measure(page: Page, where: string, tooWide: Record<string, Overflow>): Promise<void> {
  const overflow = await overflowOf(page);
  if (overflow.document > 0 || overflow.main > 0) tooWide[where] = overflow;
}

/** Waits until the routed page has drawn and finished loading. */
async function pageShown(page: Page, path: string): Promise<void> {
  await page.waitForURL((url) => url.pathname === path);
  const routed = page.locator('app-shell main > router-outlet + *');
  await routed.waitFor();
  await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
}

describe('every page fits a phone screen', () => {
  for (const viewport of SCREENS) {
    it(`at ${viewport.width}x${viewport.height}`, async () => {
      const tooWide: Record<string, Overflow> = {};
      const page = await harness.open('/activation', { viewport, context: { hasTouch: true, isMobile: true } });
      await page.locator('input[name=serverUrl]').waitFor();
      await measure(page, '/activation', tooWide);
      await enrolDevice(page, harness.standIn!.url, DEMO_DEVICE_CODE);
      await measure(page, '/login', tooWide);
      await signIn(page, OWNER_PIN);
      for (const path of ROUTES) {
        await navigateInApp(page, path);
        await pageShown(page, path);
        await measure(page, path, tooWide);
      }
      assert.deepEqual(tooWide, {}, 'pages wider than the window');
      await page.context().close();
    });
  }
});
