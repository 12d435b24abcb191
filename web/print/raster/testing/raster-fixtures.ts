// Small pages that each show one thing the conversion must get right, with the check of the
// decoded result. Shared by the runs in every engine, so the checks are plain functions that
// throw; they allow for the few dots by which engines round a layout differently.
import { calibrationSheetHtml } from '../../calibration-sheet';
import { documentHtml } from '../../document-page';
import { receiptBodyClass, renderReceiptHtml } from '../../receipt-template';
import { makeReceiptView } from '../../testing/print-fixtures';
import { dotWidth } from '../raster-image';
import { inkOf, isBlack, readEscPos, type DecodedStream } from './escpos-reader';

/** Addresses a page may point its images at: one that cannot be fetched, one black square. */
export interface FixtureUrls {
  readonly missingImage: string;
  readonly blackImage: string;
}

export interface RasterOutcome {
  /** The stream, or null when the conversion failed. */
  readonly bytes: Uint8Array | null;
  readonly error: string | null;
  /** Frames left in the page afterwards. */
  readonly frames: number;
}

export interface RasterFixture {
  readonly name: string;
  readonly widthMm: number;
  readonly dpi: number;
  readonly cut: boolean;
  /**
   * How many rows apart the two engines may start and end a line of ink; 4 unless a page's text
   * runs on long enough for the engines' line heights to add up to more.
   */
  readonly rowSlack?: number;
  html(urls: FixtureUrls): string;
  check(outcome: RasterOutcome): void;
}

/** A black square as an SVG file, for the image that must be fetched and drawn. */
export const BLACK_SQUARE_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#000"/></svg>';

const page = (style: string, body: string, bodyClass = '') =>
  `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8"><style>${style}</style></head>` +
  `<body${bodyClass ? ` class="${bodyClass}"` : ''}>${body}</body></html>`;

function must(condition: boolean, message: string): void {
  if (!condition) throw new Error(message);
}

function near(actual: number, expected: number, slack: number, what: string): void {
  must(Math.abs(actual - expected) <= slack, `${what}: ${actual}, expected ${expected} ± ${slack}`);
}

function decoded(outcome: RasterOutcome): DecodedStream {
  must(outcome.frames === 0, `${outcome.frames} frame(s) left in the page`);
  must(outcome.bytes !== null, `conversion failed: ${outcome.error}`);
  return readEscPos(outcome.bytes as Uint8Array);
}

/**
 * Rows that hold black, as runs from top to bottom: one per line of text or block. Runs closer
 * than `gap` white rows are one line (the dots above Persian letters stand apart).
 */
export function inkBands(picture: DecodedStream, gap = 6): { top: number; bottom: number }[] {
  const rowBytes = picture.width / 8;
  const bands: { top: number; bottom: number }[] = [];
  for (let y = 0; y < picture.height; y++) {
    if (!picture.bits.subarray(y * rowBytes, (y + 1) * rowBytes).some((b) => b !== 0)) continue;
    const open = bands.at(-1);
    if (open && y - open.bottom <= gap) open.bottom = y;
    else bands.push({ top: y, bottom: y });
  }
  return bands;
}

/** Dots for a length in millimetres: the page's width is drawn across the whole head. */
type ToDots = (length: number) => number;

function fixture(spec: Omit<RasterFixture, 'check'> & { check(outcome: RasterOutcome, mm: ToDots): void }): RasterFixture {
  const perMm = dotWidth(spec.widthMm, spec.dpi) / spec.widthMm;
  return { ...spec, check: (outcome) => spec.check(outcome, (length) => length * perMm) };
}

/** The black runs of one row, left to right, as [first, last] dots. */
function runsOf(picture: DecodedStream, y: number): [number, number][] {
  const runs: [number, number][] = [];
  for (let x = 0; x < picture.width; x++) {
    if (!isBlack(picture, x, y)) continue;
    const open = runs.at(-1);
    if (open && open[1] === x - 1) open[1] = x;
    else runs.push([x, x]);
  }
  return runs;
}

/**
 * The calibration sheet read as a cashier reads it: the row across the ruler's ticks (the row of
 * the most separate runs of ink near the top) has one tick a millimetre, tick d at d mm from the
 * printed edge at the right, and above them one label every 10 mm, each wholly on the paper.
 */
function calibrationFixture(contentMm: number): RasterFixture {
  return fixture({
    name: `the calibration sheet at ${contentMm} mm puts its tick d at d mm from the edge, and every label on the paper`,
    widthMm: contentMm,
    dpi: 203,
    cut: false,
    // The sheet's two paragraphs of advice, in small type at a line height of 1.7.
    rowSlack: 10,
    html: () => documentHtml(calibrationSheetHtml(contentMm), 'calib', false, { widthMm: contentMm === 48 ? 58 : 80, contentMm }),
    check(outcome, mm) {
      const picture = decoded(outcome);
      const width = picture.width;
      let ticksRow = 0;
      for (let y = 0; y < Math.min(picture.height, mm(15)); y++) {
        if (runsOf(picture, y).length > runsOf(picture, ticksRow).length) ticksRow = y;
      }
      const ticks = runsOf(picture, ticksRow).reverse();
      const fromEdge = ticks.map(([first, last]) => (width - (first + last + 1) / 2) / mm(1));
      must(ticks.length === Math.floor(contentMm) + 1, `${ticks.length} ticks, at ${fromEdge.map((d) => d.toFixed(2)).join(', ')} mm`);
      // The first and the last tick lie against their edge: their middle is half a tick inside.
      const half = 0.15;
      fromEdge.forEach((at, d) => near(at, Math.min(Math.max(d, half), contentMm - half), 0.25, `tick ${d} from the edge in mm`));

      // The labels stand 4.4 mm above the ruler's foot, over the tallest ticks (4 mm).
      const labelRows = [...Array(Math.max(0, Math.floor(ticksRow - mm(3)))).keys()];
      const inked = new Set<number>();
      for (const y of labelRows) for (const [first, last] of runsOf(picture, y)) for (let x = first; x <= last; x++) inked.add(x);
      const columns = [...inked].sort((a, b) => a - b);
      const labels: [number, number][] = [];
      for (const x of columns) {
        const open = labels.at(-1);
        if (open && x - open[1] < mm(3)) open[1] = x;
        else labels.push([x, x]);
      }
      must(labels.length === Math.floor(contentMm / 10) + 1, `${labels.length} labels over the ticks`);
      must(columns[0]! > 0 && columns.at(-1)! < width - 1, `a label reaches the paper's edge: ink at dots ${columns[0]}..${columns.at(-1)} of ${width}`);
    },
  });
}

export const RASTER_FIXTURES: readonly RasterFixture[] = [
  calibrationFixture(48),
  calibrationFixture(72),
  fixture({
    name: 'a page without black is one band of 17 white rows',
    widthMm: 48,
    dpi: 203,
    cut: false,
    html: () => page('html, body { margin: 0; } .space { height: 30mm; }', '<div class="space"></div>'),
    check(outcome, mm) {
      const picture = decoded(outcome);
      must(picture.width === 376, `width ${picture.width}`);
      must(picture.bands.join() === '17', `bands ${picture.bands.join()}`);
      must(inkOf(picture).black === 0, 'black dots on a white page');
      must(!picture.cut, 'cut without asking');
    },
  }),
  fixture({
    name: 'a block at the right edge of a right-to-left page prints in the rightmost dots',
    widthMm: 48,
    dpi: 203,
    cut: true,
    html: () =>
      page(
        'html, body { margin: 0; } .block { width: 10mm; height: 10mm; background: #000; }',
        '<div class="block"></div><div style="height: 10mm"></div>',
      ),
    check(outcome, mm) {
      const picture = decoded(outcome);
      const { box, black } = inkOf(picture);
      must(box !== null, 'no black');
      near(box!.left, 376 - mm(10), 2, 'left edge of the block');
      near(box!.right, 375, 1, 'right edge of the block');
      near(box!.top, 0, 1, 'top of the block');
      near(box!.bottom + 1, mm(10), 2, 'bottom of the block');
      near(black, mm(10) * mm(10), mm(10) * 4, 'black dots');
      must(picture.height === box!.bottom + 1 + 16, `height ${picture.height}: not 16 white rows below the block`);
      must(picture.cut, 'no cut');
    },
  }),
  fixture({
    name: 'rules written for the body and its class apply to the picture',
    widthMm: 72,
    dpi: 203,
    cut: false,
    html: () =>
      page(
        '@page { size: 80mm auto; margin: 0; }\nhtml ,\n body { margin: 0; }\n' +
          'body { padding-top: 5mm; }\n.mark { height: 4mm; background: #fff; }\n' +
          'body.tpl-bozorg .mark { background: #000; }',
        '<div class="mark"></div>',
        'tpl-bozorg',
      ),
    check(outcome, mm) {
      const picture = decoded(outcome);
      const { box } = inkOf(picture);
      must(box !== null, 'the rule for body.tpl-bozorg did not apply');
      must(picture.width === 568, `width ${picture.width}`);
      near(box!.top, mm(5), 2, 'top of the mark below the body padding');
      near(box!.bottom + 1 - box!.top, mm(4), 2, 'height of the mark');
      near(box!.right - box!.left + 1, 568, 2, 'width of the mark');
    },
  }),
  fixture({
    name: 'an image that cannot be fetched is left out and one that can is drawn',
    widthMm: 48,
    dpi: 203,
    cut: false,
    html: (urls) =>
      page(
        'html, body { margin: 0; } img { display: block; width: 10mm; height: 10mm; }',
        `<img src="${urls.missingImage}" alt="لوگو"><img src="${urls.blackImage}" alt="">`,
      ),
    check(outcome, mm) {
      const picture = decoded(outcome);
      const { box } = inkOf(picture);
      must(box !== null, 'the fetched image is missing');
      near(box!.top, 0, 1, 'top of the drawn image (the missing one must take no room)');
      near(box!.bottom + 1, mm(10), 2, 'bottom of the drawn image');
      near(box!.right - box!.left + 1, mm(10), 2, 'width of the drawn image');
    },
  }),
  fixture({
    name: 'Persian text and a white-on-black head print as separate lines of ink',
    widthMm: 72,
    dpi: 203,
    cut: true,
    html: () =>
      page(
        'html, body { margin: 0; } body { font-family: Tahoma, Vazirmatn, sans-serif; width: 72mm; ' +
          'padding: 3mm 1.5mm; font-size: 11px; color: #000; box-sizing: border-box; } ' +
          '.head { background: #000; color: #fff; font-weight: bold; padding: 1mm; } p { margin: 2mm 0; }',
        '<div class="head">کالا · تعداد · جمع</div><p>نان سنگک ۲ × ۱۵٬۰۰۰</p><p>شیر کم‌چرب ۱ × ۴۸٬۰۰۰</p>' +
          '<p>قابل پرداخت: ۷۸٬۰۰۰ ریال</p>',
      ),
    check(outcome, mm) {
      const picture = decoded(outcome);
      const bands = inkBands(picture);
      must(bands.length === 4, `ink in ${bands.length} bands, expected the head and three lines`);
      const head = bands[0];
      must(head.bottom - head.top > mm(4), `head band only ${head.bottom - head.top + 1} rows`);
      const { box } = inkOf(picture);
      must(box!.left <= mm(1.5) + 2 && box!.right >= 568 - mm(1.5) - 3, 'the black head does not span the line');
      // Right to left: every line of text starts at the right, so short lines leave the left white.
      const last = bands[3];
      const rowBytes = 568 / 8;
      const leftQuarterInk = picture.bits
        .subarray(last.top * rowBytes, (last.bottom + 1) * rowBytes)
        .some((b, i) => i % rowBytes < rowBytes / 4 && b !== 0);
      must(!leftQuarterInk, 'a short line reaches the left quarter: not laid out right to left');
    },
  }),
  fixture({
    // Positioned boxes are painted in layers of their own, which one engine once drew unscaled.
    name: 'a positioned block is drawn at the same scale as the flow around it',
    widthMm: 48,
    dpi: 203,
    cut: false,
    html: () =>
      page(
        'html, body { margin: 0; } div { height: 10mm; } .lifted { position: relative; background: #000; }',
        '<div></div><div class="lifted"></div>',
      ),
    check(outcome, mm) {
      const { box } = inkOf(decoded(outcome));
      must(box !== null, 'no black');
      near(box!.top, mm(10), 2, 'top of the positioned block');
      near(box!.bottom + 1 - box!.top, mm(10), 2, 'height of the positioned block');
      near(box!.right - box!.left + 1, 376, 2, 'width of the positioned block');
    },
  }),
  fixture({
    name: 'a "bozorg" receipt from the templates fills the head between its side paddings',
    widthMm: 72,
    dpi: 203,
    cut: true,
    html: () =>
      documentHtml(
        renderReceiptHtml(makeReceiptView(), { template: 'bozorg', header: '', footer: '', companyLogo: null }),
        receiptBodyClass('bozorg'),
        false,
        { widthMm: 80, contentMm: 72 },
      ),
    check(outcome, mm) {
      const picture = decoded(outcome);
      const { box } = inkOf(picture);
      must(box !== null, 'no black');
      // The grid's black head and total row run from padding to padding: the body's C mm are
      // what is drawn across the head, padding included.
      near(box!.left, mm(1.5), 3, 'left edge of the ink');
      near(box!.right, 567 - mm(1.5), 3, 'right edge of the ink');
      near(box!.top, mm(3), 3, 'top of the ink below the body padding');
      must(inkBands(picture).length >= 6, `only ${inkBands(picture).length} lines of ink`);
    },
  }),
  fixture({
    // Taller than some engines will keep a canvas: it must fail or print, never print blank.
    name: 'a page too tall for the canvas fails or prints its ink, and leaves no frame',
    widthMm: 16.1,
    dpi: 203,
    cut: false,
    html: () =>
      page(
        'html, body { margin: 0; } .tall { height: 9000mm; } .foot { height: 2mm; background: #000; }',
        '<div class="tall"></div><div class="foot"></div>',
      ),
    check(outcome, mm) {
      must(outcome.frames === 0, `${outcome.frames} frame(s) left in the page`);
      if (outcome.bytes === null) return;
      const { box } = inkOf(readEscPos(outcome.bytes));
      must(box !== null && box.bottom > mm(8900), 'a blank picture counted as a success');
    },
  }),
];
