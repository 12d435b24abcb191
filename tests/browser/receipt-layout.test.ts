// Every receipt layout at 48 mm (58 mm paper) and 72 mm (80 mm paper), with names of 60
// characters with and without spaces and amounts of up to nine digits, and every other printed
// document with names of 60 characters that have no space (Latin codes, Persian words joined by
// zero-width non-joiners) in its head and its lines, laid out in Chromium and in WebKitGTK (the
// desktop host's engine): nothing may leave the column, where the head cannot print it, and the
// raster of each large amount and each count must hold all of it, on one line.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { readEscPos, toPbm } from '../../web/print/raster/testing/escpos-reader';
import { openInBothEngines, type EnginePages } from './engine-page';
import { REPO_ROOT } from './harness';
import { LAYOUT_CASES, caseName, type LayoutCase, type LayoutOutcome } from './receipt-layout-page';

const OUT_DIR = join(REPO_ROOT, 'test-results/receipt-layout');

/** The receipt's picture as PBM and PNG, kept whether or not the case passes. */
function keepPicture(name: string, stream: string): void {
  const base = join(OUT_DIR, name);
  writeFileSync(`${base}.pbm`, toPbm(readEscPos(Buffer.from(stream, 'base64'))));
  spawnSync('convert', [`${base}.pbm`, `${base}.png`], { stdio: 'ignore' });
}

// A glyph's ink sits inside its advance by a dot or two at each side, which a count of one or two
// digits loses a large share of its laid-out width to.
const GLYPH_BEARINGS_DOTS = 4;

/** What is wrong with one engine's page: the boxes past the column, then each figure the raster cuts or breaks. */
function problemsOf(outcome: LayoutOutcome): string[] {
  const problems = outcome.overflows.map((o) => `past the column: ${o}`);
  for (const probe of outcome.probes) {
    const what = `«${probe.text}» in the raster`;
    if (probe.matches !== 1) {
      problems.push(`${what}: printed ${probe.matches} times, expected once`);
    } else if (probe.lines !== 1) {
      problems.push(`${what}: broken over ${probe.lines} lines`);
    } else if (probe.inkLeft === null || probe.inkRight === null) {
      problems.push(`${what}: no black at all`);
    } else if (probe.inkLeft === 0 || probe.inkRight >= probe.dots - 1) {
      // The body's padding keeps every glyph clear of the head's edges; ink on an edge is cut off.
      problems.push(`${what}: reaches the edge (dots ${probe.inkLeft}..${probe.inkRight} of ${probe.dots})`);
    } else if (probe.inkRight - probe.inkLeft + 1 + GLYPH_BEARINGS_DOTS < probe.expectedDots * 0.85) {
      problems.push(`${what}: ${probe.inkRight - probe.inkLeft + 1} dots wide, laid out ${probe.expectedDots.toFixed(0)}`);
    }
  }
  return problems;
}

function pictureName(c: LayoutCase): string {
  const what = c.kind === 'receipt' ? `${c.template}-${c.contentMm}mm-${c.names}` : `${c.document}-${c.contentMm}mm`;
  return what.replace(/ /g, '-');
}

describe('receipt and document layouts in Chromium and WebKitGTK', () => {
  let pages: EnginePages;

  before(async () => {
    rmSync(OUT_DIR, { recursive: true, force: true });
    mkdirSync(OUT_DIR, { recursive: true });
    pages = await openInBothEngines('tests/browser/receipt-layout-page.ts', 'layoutCase');
  });

  after(() => pages?.close());

  LAYOUT_CASES.forEach((c, index) => {
    test(caseName(c), async () => {
      const problems: string[] = [];
      for (const engine of pages.engines) {
        const outcome = await engine.call<LayoutOutcome>('layoutCase', index);
        if (outcome.stream) keepPicture(`${pictureName(c)}-${engine.name.toLowerCase()}`, outcome.stream);
        problems.push(...problemsOf(outcome).map((p) => `${engine.name}: ${p}`));
      }
      assert.deepEqual(problems, []);
    });
  });
});
