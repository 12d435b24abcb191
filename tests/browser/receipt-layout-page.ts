// The page side of the receipt layout test: every receipt layout with the longest names and the
// largest amounts a shop prints, laid out at a content width, measured for anything that leaves
// the column, and the amounts that must print whole converted to raster one at a time.
import { documentHtml } from '../../web/print/document-page';
import { formatRial } from '../../web/print/print-text';
import type { ReceiptView } from '../../web/print/print-views';
import { dotWidth } from '../../web/print/raster/raster-image';
import { htmlToEscPos } from '../../web/print/raster/html-to-escpos';
import { inkOf, readEscPos } from '../../web/print/raster/testing/escpos-reader';
import { receiptBodyClass, receiptTemplates, renderReceiptHtml } from '../../web/print/receipt-template';
import { makeReceiptView } from '../../web/print/testing/print-fixtures';

const ZWNJ = '\u200c';
const sixty = (piece: string) => piece.repeat(Math.ceil(60 / piece.length)).slice(0, 60);

/** Names of 60 characters: words with spaces, or one word without a break (codes, joined Persian). */
const NAMES = {
  spaced: {
    item: sixty('پنیر سفید لیقوان '),
    customer: sixty('شرکت بازرگانی نمونه '),
    code: sixty('کیک شکلاتی خانگی '),
  },
  unbroken: {
    item: sixty(`نان${ZWNJ}سنگک${ZWNJ}`),
    customer: sixty(`فروشگاه${ZWNJ}زنجیره${ZWNJ}ای${ZWNJ}`),
    code: sixty('SKU0123456789-ABCDEFGH-'),
  },
} as const;

/** Amounts that must print whole at 48 mm: line totals of 8 and 9 digits, the sum to pay. */
const LINE_TOTAL_8 = '15000000';
const LINE_TOTAL_9 = '875000000';
const TO_PAY = '879499999';
export const PROBED_AMOUNTS = [LINE_TOTAL_8, LINE_TOTAL_9, TO_PAY] as const;

function bigReceipt(names: (typeof NAMES)[keyof typeof NAMES]): ReceiptView {
  const line = (kalaName: string, teadad: string, mablaghVahed: string, total: string) => ({
    kalaName,
    vahedName: 'عدد',
    teadad,
    mablaghVahed,
    takhfif: '0',
    total,
  });
  return makeReceiptView({
    companyName: names.customer,
    karbarName: names.item,
    customerLabel: names.customer,
    mizName: names.code,
    lines: [
      line(names.item, '12', '1250000', LINE_TOTAL_8),
      line(names.code, '3', '2500000', '7500000'),
      line(names.customer, '1', '999999', '999999'),
      line(names.item, '7', '125000000', LINE_TOTAL_9),
    ],
    mablaghKolBedoneTakhfif: '898499999',
    takhfif: '100000000',
    maliat: '81000000',
    mablaghKol: TO_PAY,
    payments: [
      { label: 'کارتخوان (مرجع 123456789012 · پیگیری 998877665544)', mablagh: '800000000' },
      { label: 'نقد', mablagh: '79499999' },
    ],
    voided: true,
    voidReason: names.code,
  });
}

export interface LayoutCase {
  readonly template: string;
  readonly names: keyof typeof NAMES;
  readonly contentMm: number;
}

export const LAYOUT_CASES: readonly LayoutCase[] = receiptTemplates.flatMap(({ id }) =>
  (['spaced', 'unbroken'] as const).flatMap((names) =>
    [48, 72].map((contentMm) => ({ template: id, names, contentMm })),
  ),
);

function casePage(c: LayoutCase): string {
  const body = renderReceiptHtml(bigReceipt(NAMES[c.names]), {
    template: c.template,
    header: `${NAMES[c.names].customer}\n${NAMES.unbroken.code}`,
    footer: NAMES[c.names].item,
    companyLogo: null,
  });
  return documentHtml(body, receiptBodyClass(c.template), false, {
    widthMm: c.contentMm === 48 ? 58 : 80,
    contentMm: c.contentMm,
  });
}

const PX_PER_MM = 96 / 25.4;
// Engines place boxes on fractions of a pixel; a box this little past the edge prints nothing.
const SLACK_PX = 0.5;

async function showInFrame(html: string, contentMm: number): Promise<HTMLIFrameElement> {
  const frame = document.createElement('iframe');
  frame.style.cssText = `width: ${Math.ceil(contentMm * PX_PER_MM) + 40}px; height: 400px; border: 0`;
  const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
  frame.srcdoc = html;
  document.body.append(frame);
  await loaded;
  await frame.contentDocument!.fonts.ready;
  return frame;
}

// The frame's nodes belong to another window, so `instanceof` cannot tell them apart.
function describeNode(node: Node): string {
  const isText = node.nodeType === Node.TEXT_NODE;
  const element = (isText ? node.parentElement : node) as Element;
  const cls = element.getAttribute('class');
  const what = `${element.tagName.toLowerCase()}${cls ? '.' + cls.split(' ').join('.') : ''}`;
  return isText ? `text «${(node as Text).data.trim().slice(0, 24)}» in ${what}` : what;
}

/** Every box and every piece of text that reaches past the body's left or right edge. */
function overflowsOf(doc: Document): string[] {
  const body = doc.body.getBoundingClientRect();
  const out: string[] = [];
  const check = (node: Node, rects: Iterable<DOMRect>) => {
    for (const r of rects) {
      if (r.width === 0 && r.height === 0) continue;
      if (r.left < body.left - SLACK_PX || r.right > body.right + SLACK_PX) {
        out.push(`${describeNode(node)}: ${r.left.toFixed(1)}..${r.right.toFixed(1)} outside ${body.left.toFixed(1)}..${body.right.toFixed(1)}`);
        return;
      }
    }
  };
  for (const element of doc.body.querySelectorAll('*')) check(element, [element.getBoundingClientRect()]);
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!(node as Text).data.trim()) continue;
    const range = doc.createRange();
    range.selectNodeContents(node);
    check(node, range.getClientRects());
  }
  return out;
}

/** What the raster shows of one amount: its ink across the head beside the width it was laid out at. */
export interface ProbeResult {
  readonly amount: string;
  readonly matches: number;
  readonly dots: number;
  readonly expectedDots: number;
  readonly inkLeft: number | null;
  readonly inkRight: number | null;
}

const PROBE_STYLE =
  'body * { visibility: hidden !important; }\n' +
  'body .layout-probe, body .layout-probe * { visibility: visible !important; color: #000 !important; }\n';

/** The page with only this amount left visible, and its width as laid out in `doc`. */
function probePage(html: string, amount: string, doc: Document): { html: string; matches: number; widthPx: number } {
  const text = formatRial(amount);
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const matching = (root: Document) => {
    const found: Text[] = [];
    const walker = root.createTreeWalker(root.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if ((node as Text).data.trim() === text) found.push(node as Text);
    }
    return found;
  };
  const laidOut = matching(doc);
  let widthPx = 0;
  for (const node of laidOut) {
    const range = doc.createRange();
    range.selectNodeContents(node);
    widthPx = Math.max(widthPx, range.getBoundingClientRect().width);
  }
  for (const node of matching(parsed)) {
    const span = parsed.createElement('span');
    span.className = 'layout-probe';
    node.replaceWith(span);
    span.append(node);
  }
  parsed.querySelector('style')!.append(PROBE_STYLE);
  return { html: '<!doctype html>' + parsed.documentElement.outerHTML, matches: laidOut.length, widthPx };
}

export interface LayoutOutcome {
  readonly overflows: string[];
  readonly probes: ProbeResult[];
  /** The whole receipt as the printer gets it, base64, kept for a reader to look at. */
  readonly stream: string;
}

function base64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function layoutCase(index: number): Promise<LayoutOutcome> {
  const c = LAYOUT_CASES[index];
  const html = casePage(c);
  const frame = await showInFrame(html, c.contentMm);
  try {
    const doc = frame.contentDocument!;
    const overflows = overflowsOf(doc);
    const probes: ProbeResult[] = [];
    if (c.contentMm === 48) {
      const dots = dotWidth(c.contentMm, 203);
      const scale = dots / doc.body.getBoundingClientRect().width;
      for (const amount of PROBED_AMOUNTS) {
        const probe = probePage(html, amount, doc);
        const picture = readEscPos(await htmlToEscPos(probe.html, { widthMm: c.contentMm, dpi: 203, cut: false }));
        const { box } = inkOf(picture);
        probes.push({
          amount,
          matches: probe.matches,
          dots,
          expectedDots: probe.widthPx * scale,
          inkLeft: box?.left ?? null,
          inkRight: box?.right ?? null,
        });
      }
    }
    const stream = base64(await htmlToEscPos(html, { widthMm: c.contentMm, dpi: 203, cut: false }));
    return { overflows, probes, stream };
  } finally {
    frame.remove();
  }
}

Object.assign(globalThis, { layoutCase, layoutCaseCount: LAYOUT_CASES.length });
