// The fixture pages converted in Chromium and in WebKitGTK (the desktop host's engine), each page
// served with the host's content policy. Every picture is kept as PBM and PNG under
// test-results/raster, and the two engines' pictures are compared by structure: text is drawn a
// few dots apart by each engine, so pixel counts never match exactly.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { readEscPos, toPbm } from '../../web/print/raster/testing/escpos-reader';
import { BLACK_SQUARE_SVG, inkBands, RASTER_FIXTURES, type FixtureUrls, type RasterOutcome } from '../../web/print/raster/testing/raster-fixtures';
import { inkOf } from '../../web/print/raster/testing/escpos-reader';
import { openInBothEngines, type EnginePages } from './engine-page';
import { REPO_ROOT } from './harness';

const OUT_DIR = join(REPO_ROOT, 'test-results/raster');
const URLS: FixtureUrls = { missingImage: '/missing-logo.png', blackImage: '/black.svg' };

interface WireOutcome extends Omit<RasterOutcome, 'bytes'> {
  bytes: string | null;
}

// ImageMagick's default policy refuses pictures metres long; those stay PBM only.
const PNG_MAX_ROWS = 10_000;

function keepPicture(engine: string, fixture: number, bytes: Uint8Array): void {
  const base = join(OUT_DIR, `${fixture + 1}-${engine.toLowerCase()}`);
  const picture = readEscPos(bytes);
  writeFileSync(`${base}.pbm`, toPbm(picture));
  if (picture.height > PNG_MAX_ROWS) return;
  const convert = spawnSync('convert', [`${base}.pbm`, `${base}.png`], { stdio: ['ignore', 'ignore', 'inherit'] });
  assert.equal(convert.status, 0, `convert ${base}.pbm failed`);
}

describe('page conversion in Chromium and WebKitGTK', () => {
  let pages: EnginePages;

  before(async () => {
    rmSync(OUT_DIR, { recursive: true, force: true });
    mkdirSync(OUT_DIR, { recursive: true });
    pages = await openInBothEngines('tests/browser/raster-page.ts', 'rasterFixture', {
      '/black.svg': { type: 'image/svg+xml', body: BLACK_SQUARE_SVG },
    });
  });

  after(() => pages?.close());

  RASTER_FIXTURES.forEach((fixture, index) => {
    test(fixture.name, async () => {
      const pictures = new Map<string, ReturnType<typeof readEscPos>>();
      for (const engine of pages.engines) {
        const wire = await engine.call<WireOutcome>('rasterFixture', index, URLS);
        const bytes = wire.bytes === null ? null : Uint8Array.from(Buffer.from(wire.bytes, 'base64'));
        try {
          // Kept first, so a failing picture is there to look at.
          if (bytes) keepPicture(engine.name, index, bytes);
          fixture.check({ ...wire, bytes });
        } catch (e) {
          throw new Error(`${engine.name}: ${(e as Error).message}`);
        }
        if (bytes) pictures.set(engine.name, readEscPos(bytes));
      }
      const [a, b] = [pictures.get('Chromium'), pictures.get('WebKitGTK')];
      if (!a || !b) return;
      assert.equal(b.width, a.width, 'widths differ');
      const [bandsA, bandsB] = [inkBands(a), inkBands(b)];
      assert.equal(bandsB.length, bandsA.length, `lines of ink: Chromium ${bandsA.length}, WebKitGTK ${bandsB.length}`);
      const slack = fixture.rowSlack ?? 4;
      bandsA.forEach((band, i) => {
        assert.ok(Math.abs(bandsB[i].top - band.top) <= slack, `line ${i + 1} starts at row ${band.top} and ${bandsB[i].top}`);
        assert.ok(Math.abs(bandsB[i].bottom - band.bottom) <= slack, `line ${i + 1} ends at row ${band.bottom} and ${bandsB[i].bottom}`);
      });
      const [inkA, inkB] = [inkOf(a).black, inkOf(b).black];
      assert.ok(Math.abs(inkA - inkB) <= Math.max(16, inkA * 0.05), `black dots: Chromium ${inkA}, WebKitGTK ${inkB}`);
    });
  });
});
