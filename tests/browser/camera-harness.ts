// A browser-test harness whose Chromium has a fake camera playing painted bar codes in a loop.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { writeEan13Video, type VideoSegment } from './fixtures/ean13-video';
import { startHarness, type Harness } from './harness';

/** Starts the harness with the stand-in server; its `close` also removes the camera's video file. */
export async function startCameraHarness(segments: readonly VideoSegment[]): Promise<Harness> {
  const dir = mkdtempSync(join(tmpdir(), 'fake-camera-'));
  const video = join(dir, 'codes.y4m');
  try {
    writeEan13Video(video, segments);
    const harness = await startHarness({
      standIn: true,
      chromiumArgs: [
        '--use-fake-device-for-media-stream',
        '--use-fake-ui-for-media-stream',
        `--use-file-for-fake-video-capture=${video}`,
      ],
    });
    return {
      ...harness,
      async close() {
        await harness.close();
        rmSync(dir, { recursive: true, force: true });
      },
    };
  } catch (err) {
    rmSync(dir, { recursive: true, force: true });
    throw err;
  }
}
