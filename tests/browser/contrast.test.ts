// Boxes that carry a state in colour, read as drawn in Chromium in both themes: each text against
// the background it sits on reaches the contrast of body text, and the shell's header keeps its
// logo rule at narrow widths.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import type { Locator, Page } from 'playwright-core';

import { settingsPage } from './fixtures/style-markup';
import { startHarness, type Harness } from './harness';
import { approveAsManager, openDrawer, openSignedIn, waitForCounts } from './shell-steps';

/**
 * The least contrast a state box must keep. The palette's faintest pair, error text on its own
 * background in the light theme, is 4.4:1; a box that takes the light colours in the dark theme
 * falls under 2:1.
 */
const LEAST_CONTRAST = 4;

let harness: Harness;
before(async () => {
  harness = await startHarness({ standIn: true });
});
after(() => harness?.close());

function channels(text: string): { rgb: number[]; alpha: number } {
  const [r, g, b, a] = (text.match(/[\d.]+/g) ?? []).map(Number);
  return { rgb: [r, g, b], alpha: a ?? 1 };
}

function luminance(rgb: number[]): number {
  const [r, g, b] = rgb.map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The text colour of the element against the first background at or above it that is not transparent. */
async function contrast(locator: Locator): Promise<number> {
  const [color, backgrounds] = await locator.evaluate((element) => {
    const seen: string[] = [];
    for (let holder: Element | null = element; holder; holder = holder.parentElement) {
      seen.push(getComputedStyle(holder).backgroundColor);
    }
    return [getComputedStyle(element).color, seen] as const;
  });
  const background = backgrounds.map(channels).find((c) => c.alpha > 0) ?? channels('rgb(255, 255, 255)');
  const [light, dark] = [luminance(channels(color).rgb), luminance(background.rgb)].sort((x, y) => y - x);
  return Math.round(((light + 0.05) / (dark + 0.05)) * 100) / 100;
}

async function contrasts(boxes: Record<string, Locator>): Promise<Record<string, number>> {
  const read: Record<string, number> = {};
  for (const [name, box] of Object.entries(boxes)) read[name] = await contrast(box);
  return read;
}

function assertLegible(theme: string, read: Record<string, number>): void {
  const faint = Object.entries(read).filter(([, ratio]) => ratio < LEAST_CONTRAST);
  assert.deepEqual(faint, [], `${theme}: ${JSON.stringify(read)}`);
}

async function toggleTheme(page: Page): Promise<string> {
  const before = await page.evaluate(() => document.documentElement.getAttribute('data-theme'));
  await page.locator('app-theme-toggle button').first().click();
  await page.waitForFunction((was) => document.documentElement.getAttribute('data-theme') !== was, before);
  return (await page.evaluate(() => document.documentElement.getAttribute('data-theme')))!;
}

describe('contrast of state colours', () => {
  it('the activation error can be read in both themes', async () => {
    const page = await harness.open('/activation');
    await page.locator('input[name=serverUrl]').fill(harness.standIn!.url);
    await page.locator('input[name=code]').fill('NOPE-NOPE-NOPE');
    await page.locator('button[type=submit]').click();
    const alert = page.locator('app-activation-page [role=alert]');
    await alert.waitFor();
    for (let round = 0; round < 2; round++) {
      const theme = await page.evaluate(() => document.documentElement.getAttribute('data-theme'));
      assertLegible(theme!, await contrasts({ alert }));
      if (round === 0) await toggleTheme(page);
    }
    await page.context().close();
  });

  it("the sync page's badges and alert, and the shell's counts on its header, in both themes; the logo shrinks at 700px", async () => {
    const standIn = harness.standIn!;
    const page = await openSignedIn(harness, 'SORM2025DEV1', '5555');
    await waitForCounts(page, '🔄 ۰', null);
    // One event rejected (an error row), then the server down (a pending row and the sync error).
    standIn.faults.add({ path: 'push', rejectRows: [{ kind: 'audit', message: 'رویداد پذیرفته نشد' }] });
    await openDrawer(page);
    await approveAsManager(page, '5555');
    await waitForCounts(page, '🔄 ۰', '⚠ ۱');
    standIn.faults.clear();
    standIn.faults.add({ path: 'push', status: 500, body: { message: 'سرور موقتاً در دسترس نیست' } });
    await openDrawer(page);
    await approveAsManager(page, '5555');
    await waitForCounts(page, '🔄 ۱', '⚠ ۱');

    await page.locator('app-shell .shell__pending').click();
    await page.waitForURL('**/sync');
    const sync = page.locator('app-sync-page');
    const boxes = {
      pending: sync.locator('.badge--pending').first(),
      sent: sync.locator('.badge--sent').first(),
      error: sync.locator('.badge--error').first(),
      alert: sync.locator('.alert').first(),
      count: page.locator('app-shell .shell__pending > span').first(),
      errorCount: page.locator('app-shell .shell__pending .err'),
    };
    for (const box of Object.values(boxes)) await box.waitFor();
    const themes: string[] = [];
    for (let round = 0; round < 2; round++) {
      const theme = (await page.evaluate(() => document.documentElement.getAttribute('data-theme')))!;
      themes.push(theme);
      assertLegible(theme, await contrasts(boxes));
      if (round === 0) await toggleTheme(page);
    }
    assert.deepEqual(themes.sort(), ['dark', 'light']);

    const logo = () => page.locator('app-shell .shell__brand img').evaluate((img) => [img.clientWidth, img.clientHeight]);
    assert.deepEqual(await logo(), [84, 38]);
    await page.setViewportSize({ width: 700, height: 800 });
    assert.deepEqual(await logo(), [60, 30]);
    standIn.faults.clear();
    await page.context().close();
  });

  it("a plain button on the settings page's dark identity panel can be read in both themes", async () => {
    for (const theme of ['light', 'dark']) {
      const page = await harness.openFixture(settingsPage, { localStorage: { 'pos-theme': theme } });
      assertLegible(theme, await contrasts({ updateCheck: page.locator('.update-check') }));
      await page.context().close();
    }
  });
});
