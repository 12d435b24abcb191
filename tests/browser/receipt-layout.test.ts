// Every receipt layout at 48 mm (58 mm paper) and 72 mm (80 mm paper), with names of 60
// characters with and without spaces and amounts of up to nine digits, and every other printed
// document with names of 60 characters that have no space (Latin codes, Persian words joined by
// zero-width non-joiners) in its head and its lines, laid out in Chromium and in WebKitGTK (the
// desktop host's engine): nothing may leave the column, where the head cannot print it, and the
// raster of each large amount and each count must hold all of it, on one line.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openInBothEngines, type EnginePages } from './engine-page';
import { pictureFolder } from './kept-pictures';
import { figureProblems } from './print-probe';
import { LAYOUT_CASES, caseName, type LayoutCase, type LayoutOutcome } from './receipt-layout-page';

/** What is wrong with one engine's page: the boxes past the column, then each figure the raster cuts or breaks. */
function problemsOf(outcome: LayoutOutcome): string[] {
  return [...outcome.overflows.map((o) => `past the column: ${o}`), ...figureProblems(outcome.probes)];
}

function pictureName(c: LayoutCase): string {
  const what = c.kind === 'receipt' ? `${c.template}-${c.contentMm}mm-${c.names}` : `${c.document}-${c.contentMm}mm`;
  return what.replace(/ /g, '-');
}

describe('receipt and document layouts in Chromium and WebKitGTK', () => {
  let pages: EnginePages;
  let keepPicture: (name: string, stream: string) => void;

  before(async () => {
    keepPicture = pictureFolder('receipt-layout');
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
