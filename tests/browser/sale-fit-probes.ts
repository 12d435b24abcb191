// Page functions that measure what the cashier sees of the sale page, shared by the browser tests
// (Chromium, which take them as they are) and the desktop tests (the host's WebKitGTK, which send
// their text: `host.run(`return (${probe})(...args)`)`). Each is self-contained, and keeps its
// helpers inline: the test runner's compiler wraps a named inner function in a helper that the
// page does not have.

/** Catalogue items whose names have no place to break: a product code, a Persian name joined by ZWNJs. */
export const LATIN_CODE_NAME = 'QWERTYUIOPASDFGHJKLZXCVBNM0123456789QWERTYUIOPASDFGHJKLZXCVB';
export const JOINED_PERSIAN_NAME = 'نان\u200cسنگک\u200c'.repeat(8).slice(0, 60);

/** Items with those names, in the shape of the catalogue's store; their codes are 7001 and 7002. */
export const LONG_NAMED_ITEMS = [LATIN_CODE_NAME, JOINED_PERSIAN_NAME].map((name, i) => ({
  id: `long-${i + 1}`,
  code: String(7001 + i),
  name,
  groupId: '1',
  barcodes: [],
  sellPrice: '1000',
  vahedName: 'عدد',
  darsadeMaliat: 0,
  vazni: false,
  mojodi: null,
  controlMojodi: false,
  imageUrl: null,
}));

/**
 * Whether the element lies inside the window and inside every box around it that clips, and is
 * the topmost thing at its centre (nothing sticky or fixed lies over it).
 */
export function inSight(element: Element): boolean {
  const box = element.getBoundingClientRect();
  if (box.width < 1 || box.height < 1) return false;
  if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth) return false;
  for (let holder = element.parentElement; holder; holder = holder.parentElement) {
    if (getComputedStyle(holder).overflow === 'visible') continue;
    const clip = holder.getBoundingClientRect();
    if (box.top < clip.top - 0.5 || box.bottom > clip.bottom + 0.5 || box.left < clip.left - 0.5 || box.right > clip.right + 0.5) return false;
  }
  const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return top !== null && (top === element || element.contains(top));
}

/**
 * The update banner needs the desktop shell's updater, which no test runs; its markup, with its
 * real texts, is laid into its host element under the component's style scope, so it takes the
 * room the real one takes.
 */
export function showUpdateBanner(): void {
  const host = document.querySelector('app-desktop-update-banner')!;
  const scope = [...host.attributes].map((a) => a.name).find((name) => name.startsWith('_nghost-'))!.replace('_nghost-', '_ngcontent-');
  host.innerHTML =
    '<div class="update-banner" role="status"><span class="update-banner__text">نسخهٔ تازهٔ برنامه (۲٫۴٫۰) آماده است. ' +
    '<span class="update-banner__detail">نصب، برنامه را چند ثانیه میبندد و دوباره باز میکند؛ اطلاعات و فروشهای ارسالنشده محفوظ میمانند.</span></span>' +
    '<button type="button" class="pos-btn pos-btn--primary pos-btn--sm">نصب و راهاندازی دوباره</button></div>';
  for (const element of host.querySelectorAll('*')) element.setAttribute(scope, '');
}

/** The tile layout's cart lines that lie wholly inside the panel's list box and the window. */
export function panelLinesInView(): number {
  const list = document.querySelector('app-sale-page .panel-lines')!;
  const box = list.getBoundingClientRect();
  return [...list.querySelectorAll('.panel-line')].filter((line) => {
    const { top, bottom } = line.getBoundingClientRect();
    return top >= box.top - 0.5 && bottom <= Math.min(box.bottom, innerHeight) + 0.5;
  }).length;
}

/**
 * What of the tile layout's cart lines lies outside the panel: a list that scrolls sideways, and
 * every control, name, unit and amount of a line that reaches beyond its line or the list's box.
 */
export function panelPartsOutside(page = 'app-sale-page'): string[] {
  const list = document.querySelector(`${page} .panel-lines`)!;
  const box = list.getBoundingClientRect();
  const left = box.left + list.clientLeft;
  const right = left + list.clientWidth;
  const out: string[] = [];
  if (list.scrollWidth > list.clientWidth + 1) out.push(`the lines scroll sideways: ${list.scrollWidth} px in ${list.clientWidth}`);
  [...list.querySelectorAll('.panel-line')].forEach((line, i) => {
    const own = line.getBoundingClientRect();
    const [from, to] = [Math.max(left, own.left), Math.min(right, own.right)];
    for (const part of line.querySelectorAll('button, input, .line-total, .panel-line__unit, .panel-line__name')) {
      const at = part.getBoundingClientRect();
      if (at.left < from - 0.5 || at.right > to + 0.5) {
        const name = part.getAttribute('aria-label') || part.getAttribute('title') || part.className;
        out.push(`line ${i + 1}: ${name} at ${Math.round(at.left)}..${Math.round(at.right)} outside ${Math.round(from)}..${Math.round(to)}`);
      }
    }
  });
  return out;
}

export interface NameShown {
  readonly title: string | null;
  readonly ellipsis: boolean;
  readonly cut: boolean;
  readonly firstShown: boolean;
  readonly lastShown: boolean;
}

/**
 * How a name is shown in the element at `selector` (the first match): its title, whether it is
 * cut and ends in an ellipsis, and whether its first and its last letter are in sight.
 */
export function nameShown(selector: string): NameShown {
  const element = document.querySelector(selector)!;
  const text = [...element.childNodes].find((node) => node.nodeType === Node.TEXT_NODE && (node as Text).data.trim()) as Text;
  const box = element.getBoundingClientRect();
  const start = text.data.length - text.data.trimStart().length;
  const shown = [start, text.data.trimEnd().length - 1].map((at) => {
    const range = document.createRange();
    range.setStart(text, at);
    range.setEnd(text, at + 1);
    // WebKit gives a letter that the ellipsis hides no width.
    const letter = range.getBoundingClientRect();
    return letter.width > 0 && letter.left >= box.left - 0.5 && letter.right <= box.right + 0.5;
  });
  return {
    title: element.getAttribute('title'),
    ellipsis: getComputedStyle(element).textOverflow === 'ellipsis',
    cut: element.scrollWidth > element.clientWidth,
    firstShown: shown[0]!,
    lastShown: shown[1]!,
  };
}

/** The width in pixels of the items table's name cell in its first row. */
export function nameColumnWidth(): number {
  return document.querySelector('app-sale-page .invoice-scroll tr.line-row td.line-name')!.getBoundingClientRect().width;
}
