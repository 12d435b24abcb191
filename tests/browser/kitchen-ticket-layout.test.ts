// The kitchen ticket at 48 mm (58 mm paper) and 72 mm (80 mm paper) in Chromium and in WebKitGTK
// (the desktop host's engine), measured in the raster the printer gets: a count with a long unit
// («قوطی ۳۳۰ سی‌سی», «بطری ۱٫۵ لیتری») keeps its column to less than half the ticket, so the
// names beside it print whole on their line and nothing reaches the head's edges; the count
// itself never breaks, and the short units a kitchen mostly sends print on one line beside it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openInBothEngines, type EnginePages } from './engine-page';
import { pictureFolder } from './kept-pictures';
import { KITCHEN_CASES, type Ink, type KitchenCase, type KitchenOutcome } from './kitchen-ticket-page';

/** The body's padding keeps 1.5 mm (12 dots) clear at each side; ink within 1 mm of an edge is cut off. */
const EDGE_DOTS = 8;
/** The count column's share of the ticket's width at most. */
const COUNT_SHARE = 0.45;
/** Units that must print beside their count on one line, and at which content widths. */
const ONE_LINE_AT: Record<string, readonly number[]> = {
  'پرس': [48, 72],
  'عدد': [48, 72],
  'کیلوگرم': [48, 72],
  'کارتن ۲۴ عددی': [72],
};

const width = (ink: Ink) => (ink.left === null || ink.right === null ? 0 : ink.right - ink.left + 1);

function problemsOf(c: KitchenCase, outcome: KitchenOutcome): string[] {
  const problems: string[] = [];
  const { dots, page } = outcome;
  if (page.left === null || page.right === null || page.left < EDGE_DOTS || page.right > dots - 1 - EDGE_DOTS) {
    problems.push(`ink at dots ${page.left}..${page.right} of ${dots}, within ${EDGE_DOTS} of an edge`);
  }
  if (width(outcome.countColumn) > dots * COUNT_SHARE) {
    problems.push(`the counts print ${width(outcome.countColumn)} dots wide, more than ${COUNT_SHARE * 100} % of ${dots}`);
  }
  outcome.lines.forEach((line, i) => {
    const name = outcome.names[i]!;
    const count = outcome.counts[i]!;
    if (name.lines !== 1) problems.push(`«${line.kalaName}» squeezed onto ${name.lines} lines`);
    if (count.firstWordLines !== 1) problems.push(`the count ${line.teadad} broken over ${count.firstWordLines} lines`);
    if ((ONE_LINE_AT[line.vahedName] ?? []).includes(c.contentMm) && count.lines !== 1) {
      problems.push(`«${line.teadad} ${line.vahedName}» over ${count.lines} lines`);
    }
    if (width(count.ink) === 0) problems.push(`«${line.teadad} ${line.vahedName}» prints no ink`);
  });
  return problems;
}

describe('the kitchen ticket with long and short units in Chromium and WebKitGTK', () => {
  let pages: EnginePages;
  let keepPicture: (name: string, stream: string) => void;

  before(async () => {
    keepPicture = pictureFolder('kitchen-ticket');
    pages = await openInBothEngines('tests/browser/kitchen-ticket-page.ts', 'kitchenCase');
  });

  after(() => pages?.close());

  KITCHEN_CASES.forEach((c, index) => {
    test(`${c.units} units at ${c.contentMm} mm`, async () => {
      const problems: string[] = [];
      for (const engine of pages.engines) {
        const outcome = await engine.call<KitchenOutcome>('kitchenCase', index);
        keepPicture(`${c.units}-${c.contentMm}mm-${engine.name.toLowerCase()}`, outcome.stream);
        problems.push(...problemsOf(c, outcome).map((p) => `${engine.name}: ${p}`));
      }
      assert.deepEqual(problems, []);
    });
  });
});
