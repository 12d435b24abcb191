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

// The figures' tests: the window sizes, a catalogue of prices of every length and a weighed item,
// and the carts made of them.
export const DESKTOP_SCREENS = [
  { width: 1024, height: 640 },
  { width: 1024, height: 768 },
  { width: 1280, height: 800 },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
];
export const PHONE_SCREENS = [
  { width: 390, height: 844 },
  { width: 844, height: 390 },
];
/** Where the other pages' long figures are measured: a phone upright, a tablet upright, the narrowest window. */
export const FIGURE_PAGE_SCREENS = [
  { width: 390, height: 844, phone: true },
  { width: 800, height: 1280, phone: false },
  { width: 1024, height: 640, phone: false },
];

/** A figure of `digits` digits. */
const figure = (digits: number, lead = '4', fill = '5') => lead + fill.repeat(digits - 1);

const LONG_NAME = 'یخچال فریزر ساید بای ساید ۳۲ فوت با آبسردکن و یخساز';
const PRICE_DIGITS = [8, 10, 12, 15];
const WEIGHED_CODE = '8100';
const WEIGHTS = ['0.75', '1.235', '12.345', '123.5'];

/** Items with prices of every length the cases use, and a weighed one, in the catalogue's shape. */
export const FIGURE_ITEMS = [
  ...PRICE_DIGITS.map((digits) => ({ code: `80${digits}`, name: `${LONG_NAME} ${digits}`, sellPrice: figure(digits), vazni: false, vahedName: 'عدد' })),
  { code: WEIGHED_CODE, name: 'پنیر لیقوان درجه یک (کیلویی)', sellPrice: '1250000', vazni: true, vahedName: 'کیلوگرم' },
].map((item) => ({
  ...item,
  id: `figures-${item.code}`,
  groupId: '1',
  barcodes: [],
  darsadeMaliat: 0,
  mojodi: null,
  controlMojodi: false,
  imageUrl: null,
}));

/** What a case puts into the cart: its lines by code (with a quantity prefix), a line discount, the cash received. */
export interface FigureCase {
  readonly name: string;
  readonly codes: readonly string[];
  readonly discount: string | null;
  readonly cash: string;
}

export const FIGURE_CASES: readonly FigureCase[] = [
  { name: 'weights of 0.75 to 123.5 kg', codes: WEIGHTS.map((w) => `${w}*${WEIGHED_CODE}`), discount: null, cash: '999999999' },
  ...PRICE_DIGITS.map((digits) => ({
    name: `a price of ${digits} digits`,
    codes: [`80${digits}`, `12.345*${WEIGHED_CODE}`],
    discount: figure(digits - 2, '1', '2'),
    cash: '9'.repeat(digits),
  })),
];

/** A page expression that calls a probe of this file with these arguments, for a probe of more than one. */
export function probeCall(probe: (...args: never[]) => unknown, ...args: unknown[]): string {
  return `(${probe.toString()})(...${JSON.stringify(args)})`;
}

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

/**
 * Every figure the sale page shows (a quantity, a price, a discount, an amount; in the items table,
 * the tile layout's cart and tiles, the phone's line cards, sheet and bar, the payment panel and
 * dialog) that is not shown whole: a field whose text is wider than the room inside it, a text
 * that reaches past its own cell or line or a box that clips it, or one that something else lies
 * over. Each is first scrolled to the middle of its boxes. With `within`, only the figures inside
 * that element (an open dialog) count. Another page's figures are measured alike when `figures`
 * names them, with `holders` naming the lines, cells or tiles each must stay inside.
 */
export function figuresNotWhole(within: string | null = null, figures: readonly string[] | null = null, holders: string | null = null): string[] {
  const FIGURES = figures ?? [
    'app-sale-page tr.line-row input[data-cell]:not([data-cell=note])',
    'app-sale-page tr.line-row .line-total',
    'app-sale-page .panel-line input:not(.panel-line__note)',
    'app-sale-page .panel-line .line-total',
    'app-sale-page .panel-summary .panel-row > :last-child',
    'app-sale-page .line-card :is(.line-card__price, .qty, .line-total)',
    'app-sale-page .phone-bar__sum strong',
    'app-sale-page .grid-tile__price',
    'app-payment-panel :is(input.amount, .totals .line > :last-child, .balance > :last-child, .pool > :last-child)',
    'app-payment-dialog :is(input.amount, .payable strong, .balance strong, .change)',
    'app-line-sheet :is(input.sheet__qty, input.sheet__price, input.sheet__discount, .sheet__total)',
  ];
  // The line, cell or row a figure belongs to, which it must stay inside.
  const HOLDER = holders ?? 'td, .grid-tile, .panel-line__head, .panel-line__controls, .panel-row, .line-card__title, .line-card__foot, .phone-bar__sum, .line, .balance, .pool, .pay-row, .field, .payable, .sheet__field, .sheet__foot, .dialog';
  const problems: string[] = [];
  const measure = document.createElement('span');
  measure.style.cssText = 'position: fixed; left: -10000px; top: 0; white-space: pre; visibility: hidden;';
  document.body.append(measure);
  for (const figure of document.querySelectorAll<HTMLElement>(FIGURES.join(', '))) {
    if (!figure.checkVisibility() || (within !== null && !figure.closest(within))) continue;
    const input = figure instanceof HTMLInputElement ? figure : null;
    const text = (input ? input.value : figure.textContent ?? '').trim();
    if (!text) continue;
    figure.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
    const style = getComputedStyle(figure);
    const what = `${(figure.getAttribute('aria-label') ?? figure.getAttribute('title') ?? figure.className) || figure.tagName.toLowerCase()} «${text}»`;
    let box: DOMRect;
    if (input) {
      for (const property of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'letterSpacing', 'fontFeatureSettings'] as const) {
        measure.style[property] = style[property];
      }
      measure.textContent = input.value;
      const need = measure.getBoundingClientRect().width;
      const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (need > room + 0.5) problems.push(`${what}: ${need.toFixed(1)} px of text in ${room.toFixed(1)} px`);
      box = input.getBoundingClientRect();
    } else {
      const range = document.createRange();
      range.selectNodeContents(figure);
      box = range.getBoundingClientRect();
      const own = figure.getBoundingClientRect();
      if (figure.scrollWidth > figure.clientWidth + 1 && style.overflowX !== 'visible') {
        problems.push(`${what}: cut in its own box, ${figure.scrollWidth} px in ${figure.clientWidth}`);
      } else if (box.left < own.left - 0.5 && style.overflowX !== 'visible') {
        problems.push(`${what}: cut in its own box`);
      }
    }
    const holder = figure.parentElement?.closest(HOLDER);
    if (holder) {
      const at = holder.getBoundingClientRect();
      // A text's box holds its font's whole height, a little more than a tight line's; its letters do not.
      const rise = input ? 0.5 : parseFloat(style.fontSize) / 4;
      if (box.left < at.left - 0.5 || box.right > at.right + 0.5 || box.top < at.top - rise || box.bottom > at.bottom + rise) {
        problems.push(`${what}: ${Math.round(box.left)}..${Math.round(box.right)} × ${Math.round(box.top)}..${Math.round(box.bottom)} past its ${holder.className || holder.tagName.toLowerCase()} ${Math.round(at.left)}..${Math.round(at.right)} × ${Math.round(at.top)}..${Math.round(at.bottom)}`);
        continue;
      }
    }
    for (let clip = figure.parentElement; clip; clip = clip.parentElement) {
      if (getComputedStyle(clip).overflowX === 'visible') continue;
      const at = clip.getBoundingClientRect();
      if (box.left < at.left - 0.5 || box.right > at.right + 0.5) {
        problems.push(`${what}: cut by ${clip.className || clip.tagName.toLowerCase()} at ${Math.round(at.left)}..${Math.round(at.right)}`);
        break;
      }
    }
    // Something else lies over it where its text is: sampled at both ends and the middle.
    const y = (box.top + box.bottom) / 2;
    for (const x of [box.left + 2, (box.left + box.right) / 2, box.right - 2]) {
      const shown = document.elementFromPoint(x, y);
      if (shown === null || !(shown === figure || figure.contains(shown))) {
        problems.push(`${what}: under ${shown ? `${shown.tagName.toLowerCase()}.${shown.className}` : 'nothing in the window'} at ${Math.round(x)},${Math.round(y)}`);
        break;
      }
    }
  }
  measure.remove();
  return problems;
}
