/** Fetches a URL's content; the platform's `fetch` unless a caller supplies another. */
export type FetchContent = (url: string) => Promise<Pick<Response, 'ok' | 'status' | 'blob'>>;

/**
 * Every `img` below `root` with an address gets its content as a `data:` URL, because a picture
 * drawn from an SVG image may not load anything itself. An image that cannot be fetched is
 * removed: a receipt without its logo beats no receipt.
 */
export async function inlineImages(root: Element, baseUrl: string, fetchContent: FetchContent): Promise<void> {
  const images = Array.from(root.querySelectorAll('img')).filter((img) => {
    const src = img.getAttribute('src');
    return !!src && !src.startsWith('data:');
  });
  await Promise.all(
    images.map(async (img) => {
      try {
        img.setAttribute('src', await fetchAsDataUrl(new URL(img.getAttribute('src') as string, baseUrl).href, fetchContent));
      } catch {
        img.remove();
      }
    }),
  );
}

async function fetchAsDataUrl(url: string, fetchContent: FetchContent): Promise<string> {
  const response = await fetchContent(url);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const blob = await response.blob();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}
