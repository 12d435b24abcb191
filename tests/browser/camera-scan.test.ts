// The camera scanner in real Chromium, fed by its fake camera from a file of painted bar codes.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { runInChromium } from '../../bench/chromium-page.mjs';
import { ean13Modules, writeEan13Video } from './fixtures/ean13-video';

const here = dirname(fileURLToPath(import.meta.url));
// Of the demo shop's bar codes only this one has a valid check digit.
const CODE = '6260300000016';

describe('camera scanning in Chromium', () => {
  const dir = mkdtempSync(join(tmpdir(), 'camera-scan-'));
  after(() => rmSync(dir, { recursive: true, force: true }));

  it('refuses to paint a code with a wrong check digit', () => {
    assert.throws(() => ean13Modules('6260100000011'), /check digit/);
    assert.equal(ean13Modules('6260100000018').length, 95);
  });

  it('reports a code held in view once, and again after it was away for 2.5 s', async () => {
    const video = join(dir, 'codes.y4m');
    writeEan13Video(video, [
      { code: CODE, seconds: 3 },
      { code: null, seconds: 2.5 },
      { code: CODE, seconds: 3 },
    ]);
    const r = await runInChromium({
      entry: join(here, 'fixtures/camera-page.ts'),
      name: 'camera',
      fn: 'scanRun',
      args: [2, 20_000],
      extraArgs: [
        '--use-fake-device-for-media-stream',
        '--use-fake-ui-for-media-stream',
        `--use-file-for-fake-video-capture=${video}`,
      ],
      // A touch screen: the coarse pointer that offers camera scanning.
      contextOptions: { hasTouch: true },
    });
    assert.equal(r.failed, null);
    assert.equal(r.offered, true);
    assert.deepEqual(r.size, { width: 320, height: 240 });
    // Chromium on Linux has no platform detector: the library path is the one that ships here.
    assert.equal(r.hasDetector, false);
    assert.equal(r.libraryLoaded, true);
    assert.deepEqual(
      r.reports.map((x: { code: string }) => x.code),
      [CODE, CODE],
      `reports: ${JSON.stringify(r.reports)}`,
    );
    assert.ok(r.reports[1].atMs - r.reports[0].atMs >= 2000, `second report too soon: ${JSON.stringify(r.reports)}`);
  });
});
