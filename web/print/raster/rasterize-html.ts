import { inlineImages, type FetchContent } from './inline-images';
import type { RasterImage } from './raster-image';
import { RENDER_ROOT_CLASS, rewriteStyles } from './rewrite-styles';
import { thresholdPixels } from './threshold';

const XHTML = 'http://www.w3.org/1999/xhtml';
const SVG = 'http://www.w3.org/2000/svg';
const FRAME_PAGE =
  '<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8" /></head><body style="margin:0"></body></html>';

/** What the conversion takes from the live page; tests and other windows pass their own. */
export interface RasterEnv {
  readonly document: Document;
  readonly fetch: FetchContent;
}

function liveEnv(): RasterEnv {
  return { document, fetch: (url) => fetch(url) };
}

/**
 * Lays the page out off-screen at `widthMm`, draws it `dots` wide and gives it as a one-bit
 * picture. Fails when the page cannot be drawn or read back.
 */
export async function rasterizeHtml(
  html: string,
  widthMm: number,
  dots: number,
  threshold: number,
  env: RasterEnv = liveEnv(),
): Promise<RasterImage> {
  const { picture, height } = await pagePicture(html, widthMm, dots, env);
  return pictureToRaster(picture, dots, height, threshold, env.document);
}

/** The page laid out at `widthMm` and decoded as an image `dots` wide and `height` rows tall. */
export async function pagePicture(
  html: string,
  widthMm: number,
  dots: number,
  env: RasterEnv = liveEnv(),
): Promise<{ picture: HTMLImageElement; height: number }> {
  const page = env.document;
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const styles = rewriteStyles(Array.from(parsed.querySelectorAll('style'), (s) => s.textContent ?? ''));
  const bodyClass = parsed.body.getAttribute('class') ?? '';
  await inlineImages(parsed.body, page.baseURI, env.fetch);

  const frame = page.createElement('iframe');
  try {
    frame.setAttribute('aria-hidden', 'true');
    Object.assign(frame.style, {
      position: 'fixed',
      left: '-10000px',
      top: '0',
      width: `${widthMm}mm`,
      height: '10px',
      border: '0',
      visibility: 'hidden',
    });
    page.body.appendChild(frame);
    const doc = frame.contentDocument;
    if (!doc) throw new Error('the layout frame has no document');
    doc.open();
    doc.write(FRAME_PAGE);
    doc.close();

    const root = doc.createElementNS(XHTML, 'div') as HTMLDivElement;
    root.setAttribute('class', `${RENDER_ROOT_CLASS} ${bodyClass}`.trim());
    root.setAttribute('dir', 'rtl');
    root.setAttribute('lang', 'fa');
    const style = doc.createElementNS(XHTML, 'style');
    style.textContent = styles;
    root.appendChild(style);
    for (const node of Array.from(parsed.body.childNodes)) root.appendChild(doc.importNode(node, true));
    doc.body.appendChild(root);

    await doc.fonts.ready.catch(() => undefined);
    await imagesSettled(root);

    const w = root.getBoundingClientRect().width;
    const f = Math.ceil(root.scrollHeight);
    if (!(w > 0) || !(f > 0)) throw new Error('the page has no size');
    const height = Math.max(8, Math.ceil(f * (dots / w)));
    const svg = svgOf(new XMLSerializer().serializeToString(root), dots, height, w, f);
    return { picture: await loadSvg(page, svg), height };
  } finally {
    frame.remove();
  }
}

/** The pixel stage: the decoded page drawn over white and read back as one-bit rows. */
export function pictureToRaster(
  picture: HTMLImageElement,
  dots: number,
  h: number,
  threshold: number,
  page: Document = document,
): RasterImage {
  const canvas = page.createElement('canvas');
  canvas.width = dots;
  canvas.height = h;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('no canvas for the page picture');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, dots, h);
  ctx.drawImage(picture, 0, 0, dots, h);
  const { raster, opaque } = thresholdPixels(ctx.getImageData(0, 0, dots, h).data, dots, h, threshold);
  // Everything was painted over white, so a pixel that is not opaque means the engine gave up
  // on the canvas (too large) and handed back an empty one: that must fail, not print blank.
  if (!opaque) throw new Error('the page picture could not be read back');
  return raster;
}

function imagesSettled(root: Element): Promise<unknown> {
  return Promise.all(
    Array.from(root.querySelectorAll('img'), (img) =>
      img.complete
        ? undefined
        : new Promise((settle) => {
            img.addEventListener('load', settle, { once: true });
            img.addEventListener('error', settle, { once: true });
          }),
    ),
  );
}

/**
 * The laid-out root as an SVG picture `dots` wide. The scale to the head's dots is a CSS
 * transform inside the picture, not the SVG's own viewBox: WebKitGTK paints positioned boxes
 * (the receipt's top block is one) in layers that ignore the viewBox scale, so they came out at
 * half size beside the rest of the page.
 */
function svgOf(xhtml: string, dots: number, h: number, w: number, f: number): string {
  const scale = dots / w;
  return (
    `<svg xmlns="${SVG}" width="${dots}" height="${h}" viewBox="0 0 ${dots} ${h}">` +
    `<foreignObject x="0" y="0" width="${dots}" height="${h}">` +
    `<div xmlns="${XHTML}" style="width: ${w}px; height: ${f}px; transform: scale(${scale}); transform-origin: 0 0;">` +
    `${xhtml}</div></foreignObject></svg>`
  );
}

async function loadSvg(page: Document, svg: string): Promise<HTMLImageElement> {
  const picture = page.createElement('img');
  picture.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  try {
    await picture.decode();
  } catch {
    throw new Error('the page picture did not decode');
  }
  return picture;
}
