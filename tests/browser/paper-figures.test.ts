// Every figure the register accepts prints whole on 58 mm and 80 mm paper, in Chromium and in
// WebKitGTK (the desktop host's engine): the four receipt layouts, the order and the Z report with
// amounts of 9 to 15 digits, the exit slip and the kitchen ticket with counts of long units. In
// the raster the printer gets, the page's ink keeps off the dots at the head's edges, each figure
// prints once, on one line and all of it, and a long item name keeps at least six letters a line:
// where the columns cannot hold the figures beside the name, they go under it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openInBothEngines, type EnginePages } from './engine-page';
import { pictureFolder } from './kept-pictures';
import { FIGURE_CASES, figureCaseName, type FigureCase, type FigureOutcome } from './paper-figures-page';
import { figureProblems } from './print-probe';

/** The body's padding keeps 1.5 mm (12 dots) clear at each side; ink within 1 mm of an edge is cut off. */
const EDGE_DOTS = 8;
/** The fewest letters a line of an item name may hold. */
const NAME_LETTERS = 6;

function problemsOf(c: FigureCase, outcome: FigureOutcome): string[] {
  const problems = [...outcome.overflows.map((o) => `past the column: ${o}`), ...figureProblems(outcome.figures)];
  const { inkLeft, inkRight, dots } = outcome;
  if (inkLeft === null || inkRight === null || inkLeft < EDGE_DOTS || inkRight > dots - 1 - EDGE_DOTS) {
    problems.push(`ink at dots ${inkLeft}..${inkRight} of ${dots}, within ${EDGE_DOTS} of an edge`);
  }
  if (c.document !== 'Z report' && outcome.names.length === 0) problems.push('no long name laid out');
  for (const { name, letters } of outcome.names) {
    const squeezed = letters.slice(0, -1).filter((n) => n < NAME_LETTERS);
    if (squeezed.length) problems.push(`«${name.slice(0, 12)}…» on ${letters.length} lines of ${letters.join(', ')} letters`);
  }
  return problems;
}

describe('figures on 58 mm and 80 mm paper in Chromium and WebKitGTK', () => {
  let pages: EnginePages;
  let keepPicture: (name: string, stream: string) => void;

  before(async () => {
    keepPicture = pictureFolder('paper-figures');
    pages = await openInBothEngines('tests/browser/paper-figures-page.ts', 'figureCase');
  });

  after(() => pages?.close());

  FIGURE_CASES.forEach((c, index) => {
    test(figureCaseName(c), async () => {
      const problems: string[] = [];
      for (const engine of pages.engines) {
        const outcome = await engine.call<FigureOutcome>('figureCase', index);
        keepPicture(`${c.document}-${c.contentMm}mm-${c.digits ?? `${c.units}-units`}-${engine.name.toLowerCase()}`, outcome.stream);
        problems.push(...problemsOf(c, outcome).map((p) => `${engine.name}: ${p}`));
      }
      assert.deepEqual(problems, []);
    });
  });
});
