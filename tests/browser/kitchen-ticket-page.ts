// The page side of the kitchen ticket's layout test: tickets whose lines carry long units and
// tickets of the usual short ones, at the content widths of 58 mm and 80 mm paper, laid out and
// converted to raster, with the name cells, the count cells and each cell alone made visible in
// turn so the raster shows where each of them prints.
import { documentHtml } from '../../web/print/document-page';
import { renderKitchenTicketHtml } from '../../web/print/kitchen-ticket-template';
import type { KitchenTicketView } from '../../web/print/print-views';
import { dotWidth } from '../../web/print/raster/raster-image';
import { htmlToEscPos } from '../../web/print/raster/html-to-escpos';
import { inkOf, readEscPos } from '../../web/print/raster/testing/escpos-reader';
import { makeKitchenTicketView } from '../../web/print/testing/print-fixtures';
import { base64, linesOf, linesOfNode, showInFrame, withOnlyVisible } from './print-probe';

type Line = KitchenTicketView['lines'][number];

/** Units as drinks and groceries name them: a size in the unit, long enough to fill a line. */
const LONG_UNITS: readonly Line[] = [
  { kalaName: 'نوشابه', teadad: '48', vahedName: 'قوطی ۳۳۰ سی‌سی' },
  { kalaName: 'آب معدنی', teadad: '12', vahedName: 'بطری ۱٫۵ لیتری' },
  { kalaName: 'کباب', teadad: '2', vahedName: 'پرس' },
];

/** The units a kitchen mostly sends: each prints whole beside its count. */
const SHORT_UNITS: readonly Line[] = [
  { kalaName: 'کباب', teadad: '2', vahedName: 'پرس' },
  { kalaName: 'دوغ', teadad: '3', vahedName: 'عدد' },
  { kalaName: 'برنج', teadad: '2', vahedName: 'کیلوگرم' },
  { kalaName: 'آب', teadad: '1', vahedName: 'کارتن ۲۴ عددی' },
];

export interface KitchenCase {
  readonly units: 'long' | 'short';
  readonly contentMm: number;
}

export const KITCHEN_CASES: readonly KitchenCase[] = (['long', 'short'] as const).flatMap((units) =>
  [48, 72].map((contentMm) => ({ units, contentMm })),
);

/** Where a part of the ticket prints: the dots its ink spans across the head, none when all white. */
export interface Ink {
  readonly left: number | null;
  readonly right: number | null;
}

export interface CellLayout {
  /** The lines its text was laid out on. */
  readonly lines: number;
  /** The lines its first word was laid out on: a count's figure, which must never break. */
  readonly firstWordLines: number;
  readonly ink: Ink;
}

export interface KitchenOutcome {
  readonly dots: number;
  readonly lines: readonly Line[];
  /** The whole ticket. */
  readonly page: Ink;
  /** Every count cell together: the column as wide as its widest count prints. */
  readonly countColumn: Ink;
  readonly names: readonly CellLayout[];
  readonly counts: readonly CellLayout[];
  /** The whole ticket as the printer gets it, base64, kept for a reader to look at. */
  readonly stream: string;
}

function raster(html: string, contentMm: number): Promise<Uint8Array> {
  return htmlToEscPos(html, { widthMm: contentMm, dpi: 203, cut: false });
}

function inkAcross(stream: Uint8Array): Ink {
  const { box } = inkOf(readEscPos(stream));
  return { left: box?.left ?? null, right: box?.right ?? null };
}

/** The lines the cell's first word (up to its first space) was laid out on. */
function firstWordLines(cell: Element): number {
  const first = cell.ownerDocument.createTreeWalker(cell, NodeFilter.SHOW_TEXT).nextNode() as Text;
  const word = first.data.trimStart();
  const start = first.data.length - word.length;
  const range = cell.ownerDocument.createRange();
  range.setStart(first, start);
  range.setEnd(first, start + (word.indexOf(' ') < 0 ? word.length : word.indexOf(' ')));
  return linesOf(range.getClientRects());
}

export async function kitchenCase(index: number): Promise<KitchenOutcome> {
  const c = KITCHEN_CASES[index];
  const lines = c.units === 'long' ? LONG_UNITS : SHORT_UNITS;
  const html = documentHtml(renderKitchenTicketHtml(makeKitchenTicketView({ lines: [...lines] })), '', false, {
    widthMm: c.contentMm === 48 ? 58 : 80,
    contentMm: c.contentMm,
  });
  const frame = await showInFrame(html, c.contentMm);
  try {
    const doc = frame.contentDocument!;
    const cells = async (selector: string): Promise<CellLayout[]> => {
      const laidOut = [...doc.querySelectorAll(selector)];
      const out: CellLayout[] = [];
      for (const [i, cell] of laidOut.entries()) {
        const alone = withOnlyVisible(html, (parsed) => [parsed.querySelectorAll(selector)[i]!]);
        out.push({ lines: linesOfNode(cell), firstWordLines: firstWordLines(cell), ink: inkAcross(await raster(alone, c.contentMm)) });
      }
      return out;
    };
    const whole = await raster(html, c.contentMm);
    const counts = withOnlyVisible(html, (parsed) => [...parsed.querySelectorAll('td.count')]);
    return {
      dots: dotWidth(c.contentMm, 203),
      lines,
      page: inkAcross(whole),
      countColumn: inkAcross(await raster(counts, c.contentMm)),
      names: await cells('td.name'),
      counts: await cells('td.count'),
      stream: base64(whole),
    };
  } finally {
    frame.remove();
  }
}

Object.assign(globalThis, { kitchenCase });
