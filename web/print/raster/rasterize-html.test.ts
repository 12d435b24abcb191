// Real layout and drawing: these run in the Chromium unit-test run; jsdom has neither.
import { afterEach, describe, expect, test, vi } from 'vitest';

import { htmlToEscPos } from './html-to-escpos';
import { BLACK_SQUARE_SVG, RASTER_FIXTURES, type FixtureUrls } from './testing/raster-fixtures';
import { runFixture } from './testing/run-fixture';

const realEngine = typeof navigator !== 'undefined' && !/jsdom/i.test(navigator.userAgent);

describe.runIf(realEngine)('page conversion in the engine', () => {
  // Nothing listens on port 9 here, so this fetch is refused.
  const urls = (): FixtureUrls => ({
    missingImage: 'http://127.0.0.1:9/logo.png',
    blackImage: URL.createObjectURL(new Blob([BLACK_SQUARE_SVG], { type: 'image/svg+xml' })),
  });

  afterEach(() => vi.restoreAllMocks());

  test.each(RASTER_FIXTURES.map((f) => [f.name, f] as const))('%s', async (_name, fixture) => {
    fixture.check(await runFixture(fixture, urls()));
  });

  test.each([
    ['the page picture does not decode', () => vi.spyOn(HTMLImageElement.prototype, 'decode').mockRejectedValue(new DOMException('bad', 'EncodingError'))],
    ['no canvas can be made', () => vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null)],
  ])('when %s the conversion fails and leaves no frame', async (_name, breakIt) => {
    breakIt();
    const page = RASTER_FIXTURES[1];
    await expect(htmlToEscPos(page.html(urls()), page)).rejects.toThrow();
    expect(document.querySelectorAll('iframe')).toHaveLength(0);
  });
});
