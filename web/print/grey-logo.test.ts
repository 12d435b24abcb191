/** The logo's grey conversion needs a real canvas, so it runs in the headless-browser configuration. */
import { greyLogoDataUrl, LOGO_MAX_SIDE_PX } from './grey-logo';

const inRealBrowser = !navigator.userAgent.includes('jsdom');

/** A PNG data URL of the given size whose first pixels are `colours` (CSS), the rest transparent. */
function pngOf(width: number, height: number, colours: string[]): string {
  const canvas = document.createElement('canvas');
  Object.assign(canvas, { width, height });
  const ctx = canvas.getContext('2d')!;
  colours.forEach((colour, x) => {
    ctx.fillStyle = colour;
    ctx.fillRect(x, 0, 1, 1);
  });
  return canvas.toDataURL('image/png');
}

async function pixelsOf(dataUrl: string): Promise<{ width: number; height: number; rgba: number[][] }> {
  const picture = new Image();
  picture.src = dataUrl;
  await picture.decode();
  const canvas = document.createElement('canvas');
  Object.assign(canvas, { width: picture.naturalWidth, height: picture.naturalHeight });
  const ctx = canvas.getContext('2d')!;
  ctx.drawImage(picture, 0, 0);
  const data = ctx.getImageData(0, 0, canvas.width, 1).data;
  const rgba = Array.from({ length: Math.min(canvas.width, 4) }, (_, x) => [...data.subarray(x * 4, x * 4 + 4)]);
  return { width: canvas.width, height: canvas.height, rgba };
}

describe.runIf(inRealBrowser)('the company logo in grey', () => {
  it('turns each colour into its grey and transparent parts into white, as PNG', async () => {
    const grey = await greyLogoDataUrl(pngOf(4, 1, ['#f00', '#0000ff', 'rgba(0, 0, 0, 0.5)']), document);
    expect(grey.startsWith('data:image/png;base64,')).toBe(true);
    const { width, height, rgba } = await pixelsOf(grey);
    expect([width, height]).toEqual([4, 1]);
    // Red and blue by the printer's weights; half-transparent black laid on white; none at all.
    const expected = [76, 29, 128, 255].map((v) => [v, v, v, 255]);
    rgba.forEach((pixel, x) => pixel.forEach((v, i) => expect(Math.abs(v - expected[x]![i]!)).toBeLessThanOrEqual(1)));
  });

  it('keeps a very large logo to its longest side', async () => {
    const { width, height } = await pixelsOf(await greyLogoDataUrl(pngOf(2 * LOGO_MAX_SIDE_PX, 20, []), document));
    expect([width, height]).toEqual([LOGO_MAX_SIDE_PX, 10]);
  });

  it('fails for a logo that is not a picture', async () => {
    await expect(greyLogoDataUrl('data:image/png;base64,AAAA', document)).rejects.toThrow('the company logo does not decode');
  });
});
