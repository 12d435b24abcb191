// What the printed-page tests share on the page side: a printed page laid out in a frame of its
// own at a content width, the lines a piece of it was laid out on, the same page with only some of
// its parts left visible, so the raster shows where exactly those parts print, and what the
// raster shows of each figure that must print whole. The checks of those findings run on either
// side, so they touch no page at load.
import { dotWidth } from '../../web/print/raster/raster-image';
import { htmlToEscPos } from '../../web/print/raster/html-to-escpos';
import { inkOf, readEscPos } from '../../web/print/raster/testing/escpos-reader';

const PX_PER_MM = 96 / 25.4;

/** The page in a frame a little wider than its column, laid out and with its fonts loaded. */
export async function showInFrame(html: string, contentMm: number): Promise<HTMLIFrameElement> {
  const frame = document.createElement('iframe');
  frame.style.cssText = `width: ${Math.ceil(contentMm * PX_PER_MM) + 40}px; height: 400px; border: 0`;
  const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
  frame.srcdoc = html;
  document.body.append(frame);
  await loaded;
  await frame.contentDocument!.fonts.ready;
  return frame;
}

/**
 * The lines a text was laid out on. A line of mixed scripts gives one box per direction run, so
 * boxes are told apart by height: a box whose middle lies below every box so far starts a line.
 */
export function linesOf(rects: Iterable<DOMRect>): number {
  let lines = 0;
  let bottom = -Infinity;
  for (const r of [...rects].filter((r) => r.width > 0).sort((a, b) => a.top - b.top)) {
    if ((r.top + r.bottom) / 2 > bottom) lines++;
    bottom = Math.max(bottom, r.bottom);
  }
  return lines;
}

/** The lines the content of a node (a text, or an element with all it holds) was laid out on. */
export function linesOfNode(node: Node): number {
  const range = node.ownerDocument!.createRange();
  range.selectNodeContents(node);
  return linesOf(range.getClientRects());
}

const PROBE_CLASS = 'layout-probe';
const PROBE_STYLE =
  `body * { visibility: hidden !important; }\n` +
  `body .${PROBE_CLASS}, body .${PROBE_CLASS} * { visibility: visible !important; color: #000 !important; }\n`;

/**
 * The page with only the parts that `pick` gives back left visible: elements as they are, texts
 * inside a span of their own. The parts keep the place they were laid out at.
 */
export function withOnlyVisible(html: string, pick: (parsed: Document) => readonly Node[]): string {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  for (const node of pick(parsed)) {
    if (node.nodeType === Node.ELEMENT_NODE) {
      (node as Element).classList.add(PROBE_CLASS);
      continue;
    }
    const span = parsed.createElement('span');
    span.className = PROBE_CLASS;
    node.parentNode!.replaceChild(span, node);
    span.append(node);
  }
  parsed.querySelector('style')!.append(PROBE_STYLE);
  return '<!doctype html>' + parsed.documentElement.outerHTML;
}

export function base64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// Engines place boxes on fractions of a pixel; a box this little past the edge prints nothing.
const SLACK_PX = 0.5;

// The frame's nodes belong to another window, so `instanceof` cannot tell them apart.
function describeNode(node: Node): string {
  const isText = node.nodeType === Node.TEXT_NODE;
  const element = (isText ? node.parentElement : node) as Element;
  const cls = element.getAttribute('class');
  const what = `${element.tagName.toLowerCase()}${cls ? '.' + cls.split(' ').join('.') : ''}`;
  return isText ? `text «${(node as Text).data.trim().slice(0, 24)}» in ${what}` : what;
}

/** Every box and every piece of text that reaches past the body's left or right edge. */
export function overflowsOf(doc: Document): string[] {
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

/**
 * What the raster shows of one figure (an amount, a count with its unit): its ink across the
 * head beside the width it was laid out at, and on how many lines it was laid out.
 */
export interface ProbeResult {
  readonly text: string;
  readonly matches: number;
  readonly lines: number;
  readonly dots: number;
  readonly expectedDots: number;
  readonly inkLeft: number | null;
  readonly inkRight: number | null;
}

/**
 * The innermost nodes that hold exactly this text: a text node, or an element whose pieces make
 * it up together (a count and its unit in spans of their own).
 */
export function nodesHolding(root: Document, text: string): Node[] {
  const found: Node[] = [];
  const walker = root.createTreeWalker(root.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.textContent?.trim() !== text) continue;
    if ([...node.childNodes].some((child) => child.textContent?.trim() === text)) continue;
    found.push(node);
  }
  return found;
}

/**
 * Where a text stands inside a longer one (a card's reference in its payment's label): a range
 * over it in each text node that holds it, when no node holds exactly this text.
 */
function rangesHolding(root: Document, text: string): Range[] {
  if (nodesHolding(root, text).length > 0) {
    return nodesHolding(root, text).map((node) => {
      const range = root.createRange();
      range.selectNodeContents(node);
      return range;
    });
  }
  const ranges: Range[] = [];
  const walker = root.createTreeWalker(root.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let at = (node as Text).data.indexOf(text); at >= 0; at = (node as Text).data.indexOf(text, at + text.length)) {
      const range = root.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + text.length);
      ranges.push(range);
    }
  }
  return ranges;
}

/** The nodes that hold exactly this text, a piece of a longer text split off into a node of its own. */
function nodesOfText(parsed: Document, text: string): Node[] {
  const whole = nodesHolding(parsed, text);
  if (whole.length > 0) return whole;
  return rangesHolding(parsed, text).map((range) => {
    const start = range.startContainer as Text;
    const piece = start.splitText(range.startOffset);
    piece.splitText(text.length);
    return piece;
  });
}

/** The page with only this text left visible, and how it was laid out in `doc`. */
function probePage(html: string, text: string, doc: Document): { html: string; matches: number; lines: number; widthPx: number } {
  const laidOut = rangesHolding(doc, text);
  let widthPx = 0;
  let lines = 0;
  for (const range of laidOut) {
    widthPx = Math.max(widthPx, range.getBoundingClientRect().width);
    lines = Math.max(lines, linesOf(range.getClientRects()));
  }
  const probe = withOnlyVisible(html, (parsed) => nodesOfText(parsed, text));
  return { html: probe, matches: laidOut.length, lines, widthPx };
}

/** Each text of `texts`, laid out in `doc` (the page `html` shown in a frame), converted alone to raster. */
export async function probeFigures(html: string, doc: Document, texts: readonly string[], contentMm: number): Promise<ProbeResult[]> {
  const probes: ProbeResult[] = [];
  const dots = dotWidth(contentMm, 203);
  const scale = dots / doc.body.getBoundingClientRect().width;
  for (const text of texts) {
    const probe = probePage(html, text, doc);
    const picture = readEscPos(await htmlToEscPos(probe.html, { widthMm: contentMm, dpi: 203, cut: false }));
    const { box } = inkOf(picture);
    probes.push({
      text,
      matches: probe.matches,
      lines: probe.lines,
      dots,
      expectedDots: probe.widthPx * scale,
      inkLeft: box?.left ?? null,
      inkRight: box?.right ?? null,
    });
  }
  return probes;
}

// A glyph's ink sits inside its advance by a dot or two at each side, which a count of one or two
// digits loses a large share of its laid-out width to.
const GLYPH_BEARINGS_DOTS = 4;

/** What is wrong with each figure: printed more than once, broken, blank, on an edge, or cut. */
export function figureProblems(probes: readonly ProbeResult[]): string[] {
  const problems: string[] = [];
  for (const probe of probes) {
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
