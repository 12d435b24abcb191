// What the printed-page tests share on the page side: a printed page laid out in a frame of its
// own at a content width, the lines a piece of it was laid out on, and the same page with only
// some of its parts left visible, so the raster shows where exactly those parts print.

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
