import { bytesToBase64 } from '../host-bridge/base64';
import type { PrinterDeps } from './print-platform';

export const PRODUCT_LOGO_ASSET = 'images/sor.svg';

/** UTF-8 first: `btoa` alone refuses any character above U+00FF, and the logo holds Persian text. */
export function svgDataUrl(svg: string): string {
  return 'data:image/svg+xml;base64,' + bytesToBase64(new TextEncoder().encode(svg));
}

/**
 * Puts the product logo into the page as a data URL. The Android print bridge renders the page
 * outside this origin, where the asset's address means nothing. One fetch per address for the
 * life of the cache. A failed fetch costs the logo, never the print, and is not kept, so the next
 * print tries again.
 */
export async function inlineProductLogo(
  html: string,
  baseUrl: string,
  fetchAsset: PrinterDeps['fetch'],
  cache: Map<string, Promise<string>>,
): Promise<string> {
  const url = new URL(PRODUCT_LOGO_ASSET, baseUrl).href;
  if (!html.includes(url)) return html;
  let dataUrl = cache.get(url);
  if (!dataUrl) {
    dataUrl = fetchAsset(url).then(async (response) => {
      if (!response.ok) throw new Error(`logo ${url}: HTTP ${response.status}`);
      return svgDataUrl(await response.text());
    });
    cache.set(url, dataUrl);
    dataUrl.catch(() => cache.delete(url));
  }
  try {
    return html.split(url).join(await dataUrl);
  } catch (error) {
    console.warn('[print] the product logo could not be inlined', error);
    return html;
  }
}
