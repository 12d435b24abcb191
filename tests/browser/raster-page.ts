// The page side of the engine comparison: runs one fixture and hands back its stream as base64,
// which both WebDriver and the Chromium driver carry cheaply.
import { RASTER_FIXTURES, type FixtureUrls } from '../../web/print/raster/testing/raster-fixtures';
import { runFixture } from '../../web/print/raster/testing/run-fixture';

function base64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

Object.assign(globalThis, {
  rasterFixture: async (index: number, urls: FixtureUrls) => {
    const outcome = await runFixture(RASTER_FIXTURES[index], urls);
    return { ...outcome, bytes: outcome.bytes && base64(outcome.bytes) };
  },
});
