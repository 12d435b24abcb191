// The sale page's camera button on a touch screen, with Chromium's fake camera showing a painted bar
// code of the demo shop: the scanner names the line it added and gives the success tone.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startCameraHarness } from './camera-harness';
import type { Harness } from './harness';
import { waitForText, waitForValue } from './shell-steps';
import { openEnrolled, signIn } from './sign-in';

let harness: Harness;
before(async () => {
  harness = await startCameraHarness([{ code: '6260300000016', seconds: 4 }]);
});
after(() => harness?.close());

describe('camera scanning on the sale page', () => {
  it('adds the scanned item and reports it with the success tone', async () => {
    const page = await openEnrolled(harness, undefined, { context: { hasTouch: true } });
    // Every tone the page starts, by its pitch.
    await page.addInitScript(() => {
      const tones: number[] = [];
      (window as unknown as { tones: number[] }).tones = tones;
      const start = OscillatorNode.prototype.start;
      OscillatorNode.prototype.start = function (this: OscillatorNode, ...args: [number?]) {
        tones.push(this.frequency.value);
        return start.apply(this, args);
      };
    });
    await page.reload();
    await signIn(page, '1111');
    const root = page.locator('app-sale-page');
    await page.locator('app-loading-overlay').waitFor({ state: 'detached' });
    await root.locator('app-product-typeahead').getByRole('button', { name: 'اسکن بارکد با دوربین' }).click();
    const scanner = page.getByRole('dialog', { name: 'اسکن بارکد با دوربین' });
    await waitForText(scanner.getByRole('status'), 'کیک یزدی (بسته) · تعداد ۱', 20_000);
    await waitForValue(() => page.evaluate(() => (window as unknown as { tones: number[] }).tones), [1200]);
    await scanner.getByRole('button', { name: 'تمام' }).click();
    await scanner.waitFor({ state: 'detached' });
    assert.deepEqual(await root.locator('tr.line-row .line-name > span').allTextContents(), ['کیک یزدی (بسته)']);
    await page.close();
  });
});
