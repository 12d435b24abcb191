// The page side of the figures-on-paper test: every receipt layout, the order, the Z report and a
// money receipt by transfer with amounts of 9 to 15 digits (the most a line or a cart may hold), a
// card charge's reference and trace and a 24-digit tracking code, and the exit slip and the
// kitchen ticket with counts of long units, each with item names of 60 letters without a space and
// one of short words, laid out at 48 mm (58 mm paper) and 72 mm (80 mm paper) and converted to
// raster: the page's ink across the head, each figure alone, and the letters each line of a name holds.
import { documentHtml } from '../../web/print/document-page';
import { renderExitSlipHtml, renderHazineReceiptHtml, renderPishFaktorHtml } from '../../web/print/document-templates';
import { renderKitchenTicketHtml } from '../../web/print/kitchen-ticket-template';
import { saleLineTotal, sumWholeRials } from '../../web/print/line-totals';
import { formatRial, toFa } from '../../web/print/print-text';
import { htmlToEscPos } from '../../web/print/raster/html-to-escpos';
import { inkOf, readEscPos } from '../../web/print/raster/testing/escpos-reader';
import { receiptBodyClass, receiptTemplates, renderReceiptHtml } from '../../web/print/receipt-template';
import { paymentLabel } from '../../web/print/sale-receipt-view';
import { renderShiftReportHtml } from '../../web/print/shift-report-template';
import {
  makeExitSlipView,
  makeHazineReceiptView,
  makeKitchenTicketView,
  makePishFaktorView,
  makeReceiptView,
  makeShiftReportView,
} from '../../web/print/testing/print-fixtures';
import { base64, overflowsOf, probeFigures, showInFrame, type ProbeResult } from './print-probe';

const ZWNJ = '\u200c';
const sixty = (piece: string) => piece.repeat(Math.ceil(60 / piece.length)).slice(0, 60);

/** Item names of 60 letters that break anywhere: a Persian name joined by ZWNJs, a Latin code. */
export const LONG_NAMES = [sixty(`نان${ZWNJ}سنگک${ZWNJ}`), sixty('SKU0123456789ABCDEFGHXYZ')] as const;
/** A name that breaks only at its spaces, whose short first word a line must hold with the next. */
export const SHORT_WORDS_NAME = 'آب معدنی\u200cگازدار\u200cطعم\u200cدار و نمک';
/** The names whose lines are counted: each must keep at least six letters on every line but its last. */
const COUNTED_NAMES: readonly string[] = [...LONG_NAMES, SHORT_WORDS_NAME];

/** The numbers a customer quotes to the bank: a card charge's reference and trace, a transfer's 24-digit tracking code. */
const CARD_REFERENCE = '601234567890';
const CARD_TRACE = '998877665544';
const TRACKING_CODE = '123456789012345678901234';

/** A figure of `digits` digits that starts with `lead` and repeats `fill`. */
const figure = (digits: number, lead: string, fill: string) => lead + fill.repeat(digits - 1);

/** The documents whose amounts grow with the digits of the case. */
export const AMOUNT_DOCUMENTS = [...receiptTemplates.map((t) => t.id), 'order', 'Z report', 'money receipt'] as const;
/** The documents that print counts with their units. */
export const COUNT_DOCUMENTS = ['exit slip', 'kitchen ticket'] as const;

export interface FigureCase {
  readonly document: string;
  readonly contentMm: number;
  /** The digits of the largest amounts; none for the documents that print counts. */
  readonly digits: number | null;
  /** The units of the counts, for the documents that print them. */
  readonly units?: 'long' | 'short';
}

export const FIGURE_CASES: readonly FigureCase[] = [
  ...AMOUNT_DOCUMENTS.flatMap((document) =>
    [48, 72].flatMap((contentMm) => [9, 11, 13, 15].map((digits) => ({ document, contentMm, digits }))),
  ),
  ...COUNT_DOCUMENTS.flatMap((document) =>
    [48, 72].flatMap((contentMm) => (['long', 'short'] as const).map((units) => ({ document, contentMm, digits: null, units }))),
  ),
];

export function figureCaseName(c: FigureCase): string {
  return c.digits === null
    ? `${c.document} at ${c.contentMm} mm, ${c.units} units`
    : `${c.document} at ${c.contentMm} mm, amounts of ${c.digits} digits`;
}

/** A printed page and the figures on it that must print whole. */
interface CasePage {
  readonly body: string;
  readonly bodyClass: string;
  readonly figures: readonly string[];
}

/**
 * Three lines: one of the largest price, one of two at a price that doubles to the same digits,
 * and a weighed one; the sum keeps the digits, as the cart's limit allows.
 */
function amountLines(digits: number) {
  const [priceA, priceB] = [figure(digits, '4', '5'), figure(digits, '1', '6')];
  return [
    { kalaName: LONG_NAMES[0], teadad: '1', price: priceA },
    { kalaName: LONG_NAMES[1], teadad: '2', price: priceB },
    { kalaName: SHORT_WORDS_NAME, teadad: '12.345', price: '125000' },
  ].map((line) => ({ ...line, total: saleLineTotal(line.teadad, line.price, '0') }));
}

function receiptPage(template: string, digits: number): CasePage {
  const lines = amountLines(digits);
  const sum = sumWholeRials(lines.map((l) => l.total.split('.')[0]!));
  const [cash, transfer] = ['500000', '700000'];
  const card = (BigInt(sum) - BigInt(cash) - BigInt(transfer)).toString();
  const row = (noe: 'pos' | 'enteghal' | 'naghd', mablagh: string, codeRahgiri: string | null, traceNumber: string | null) =>
    ({ label: paymentLabel({ noe, mablagh, posDeviceId: null, codeRahgiri, traceNumber, raveshPardakhtId: null }), mablagh });
  const view = makeReceiptView({
    lines: lines.map((l) => ({ kalaName: l.kalaName, vahedName: 'عدد', teadad: l.teadad, mablaghVahed: l.price, takhfif: '0', total: l.total })),
    mablaghKolBedoneTakhfif: sum,
    mablaghKol: sum,
    payments: [row('pos', card, CARD_REFERENCE, CARD_TRACE), row('enteghal', transfer, TRACKING_CODE, null), row('naghd', cash, null, null)],
  });
  return {
    body: renderReceiptHtml(view, { template, header: '', footer: '', companyLogo: null }),
    bodyClass: receiptBodyClass(template),
    figures: [formatRial(lines[1]!.price), formatRial(lines[1]!.total), formatRial(card), ...[CARD_REFERENCE, CARD_TRACE, TRACKING_CODE].map(toFa)],
  };
}

function orderPage(digits: number): CasePage {
  const lines = amountLines(digits);
  const sum = sumWholeRials(lines.map((l) => l.total.split('.')[0]!));
  const view = makePishFaktorView({
    lines: lines.map((l) => ({ kalaName: l.kalaName, vahedName: 'عدد', teadad: l.teadad, gheymat: l.price, takhfif: '0', total: l.total.split('.')[0]! })),
    mablaghKol: sum,
  });
  return {
    body: renderPishFaktorHtml(view),
    bodyClass: '',
    figures: [formatRial(lines[1]!.price), formatRial(lines[1]!.total), formatRial(sum)],
  };
}

function zReportPage(digits: number): CasePage {
  const [sold, counted, received, paid] = [figure(digits, '8', '7'), figure(digits, '8', '6'), figure(digits, '3', '2'), figure(digits, '1', '9')];
  const view = makeShiftReportView({
    noe: 'z',
    closedAt: '2025-03-21T13:00:00.000Z',
    jameForosh: sold,
    naghdForosh: sold,
    mablaghSystem: sold,
    mablaghShomaresh: counted,
    kasriEzafe: (BigInt(counted) - BigInt(sold)).toString(),
    hazineNoe: [{ noe: 'havale', tedadDaryaft: 2, daryaft: received, tedadPardakht: 1, pardakht: paid }],
  });
  return {
    body: renderShiftReportHtml(view),
    bodyClass: '',
    figures: [formatRial(counted), formatRial(received), formatRial(paid)],
  };
}

/** A receipt of money received by transfer, with its tracking code, from a party of a long name. */
function moneyReceiptPage(digits: number): CasePage {
  const mablagh = figure(digits, '3', '4');
  const view = makeHazineReceiptView({ noe: 'havale', mablagh, kodPeygiri: TRACKING_CODE, customerLabel: LONG_NAMES[0] });
  return { body: renderHazineReceiptHtml(view), bodyClass: '', figures: [formatRial(mablagh), toFa(TRACKING_CODE)] };
}

/** Counts as a shop and a kitchen send them: units that name a size, and the short ones a kitchen mostly sends. */
const COUNT_LINES = {
  long: [
    { kalaName: LONG_NAMES[0], teadad: '48', vahedName: 'قوطی ۳۳۰ سی‌سی' },
    { kalaName: LONG_NAMES[1], teadad: '12.345', vahedName: 'کیلوگرم' },
    { kalaName: 'آب معدنی', teadad: '1250', vahedName: 'کارتن ۱۲ عددی بطری ۱٫۵ لیتری' },
  ],
  short: [
    { kalaName: LONG_NAMES[0], teadad: '12', vahedName: 'پرس' },
    { kalaName: LONG_NAMES[1], teadad: '0.75', vahedName: 'کیلو' },
  ],
};

function countPage(document: (typeof COUNT_DOCUMENTS)[number], units: 'long' | 'short'): CasePage {
  const lines = COUNT_LINES[units];
  const body =
    document === 'exit slip'
      ? renderExitSlipHtml(makeExitSlipView({ lines }))
      : renderKitchenTicketHtml(makeKitchenTicketView({ lines }));
  // The figure of each count never breaks; a long unit may go under it.
  return { body, bodyClass: '', figures: lines.map((line) => toFa(line.teadad)) };
}

function casePage(c: FigureCase): CasePage {
  if (c.digits === null) return countPage(c.document as (typeof COUNT_DOCUMENTS)[number], c.units ?? 'long');
  if (c.document === 'order') return orderPage(c.digits);
  if (c.document === 'Z report') return zReportPage(c.digits);
  if (c.document === 'money receipt') return moneyReceiptPage(c.digits);
  return receiptPage(c.document, c.digits);
}

/** The letters (ZWNJs not counted) on each line that a text was laid out on, top to bottom. */
function lettersPerLine(text: Text): number[] {
  const doc = text.ownerDocument;
  const lines: number[] = [];
  let bottom = -Infinity;
  for (let i = 0; i < text.data.length; i++) {
    const letter = text.data[i]!;
    if (letter === ZWNJ || !letter.trim()) continue;
    const range = doc.createRange();
    range.setStart(text, i);
    range.setEnd(text, i + 1);
    const box = [...range.getClientRects()].find((r) => r.width > 0);
    // A letter a line lower than every letter so far starts a line; one without a box of its own
    // (a joined form drawn with its neighbour) counts on the line it follows.
    if (lines.length === 0 || (box && (box.top + box.bottom) / 2 > bottom)) lines.push(0);
    lines[lines.length - 1]!++;
    if (box) bottom = Math.max(bottom, box.bottom);
  }
  return lines;
}

/** How one long name was laid out: the letters of each of its lines. */
export interface NameLines {
  readonly name: string;
  readonly letters: readonly number[];
}

export interface FigureOutcome {
  readonly dots: number;
  readonly overflows: string[];
  readonly figures: ProbeResult[];
  /** Where the whole page's ink lies across the head, null when it has none. */
  readonly inkLeft: number | null;
  readonly inkRight: number | null;
  readonly names: NameLines[];
  /** The whole page as the printer gets it, base64, kept for a reader to look at. */
  readonly stream: string;
}

export async function figureCase(index: number): Promise<FigureOutcome> {
  const c = FIGURE_CASES[index]!;
  const page = casePage(c);
  const html = documentHtml(page.body, page.bodyClass, false, { widthMm: c.contentMm === 48 ? 58 : 80, contentMm: c.contentMm });
  const frame = await showInFrame(html, c.contentMm);
  try {
    const doc = frame.contentDocument!;
    const names: NameLines[] = [];
    const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const name = (node as Text).data.trim();
      if (COUNTED_NAMES.includes(name)) names.push({ name, letters: lettersPerLine(node as Text) });
    }
    const figures = await probeFigures(html, doc, page.figures, c.contentMm);
    const stream = await htmlToEscPos(html, { widthMm: c.contentMm, dpi: 203, cut: false });
    const whole = readEscPos(stream);
    const { box } = inkOf(whole);
    return {
      dots: whole.width,
      overflows: overflowsOf(doc),
      figures,
      inkLeft: box?.left ?? null,
      inkRight: box?.right ?? null,
      names,
      stream: base64(stream),
    };
  } finally {
    frame.remove();
  }
}

Object.assign(globalThis, { figureCase });
