import { htmlToEscPos } from '../html-to-escpos';
import type { FixtureUrls, RasterFixture, RasterOutcome } from './raster-fixtures';

/** Converts a fixture page in this window and notes what the conversion left behind. */
export async function runFixture(fixture: RasterFixture, urls: FixtureUrls): Promise<RasterOutcome> {
  let bytes: Uint8Array | null = null;
  let error: string | null = null;
  try {
    bytes = await htmlToEscPos(fixture.html(urls), fixture);
  } catch (e) {
    error = e instanceof Error ? e.message : String(e);
  }
  return { bytes, error, frames: document.querySelectorAll('iframe').length };
}
