/** The longest side a printed logo keeps: far more than 45 mm at any receipt printer's resolution. */
export const LOGO_MAX_SIDE_PX = 1024;

/**
 * The company logo in grey, laid on white, as a PNG data URL. The page itself carries no filter:
 * engines print a CSS grey filter through their own paths, and the driver's path (and PDF) made
 * a solid black block of it; pixels that are grey already print the same everywhere. A logo with
 * transparent parts gets white there, as on the paper. Fails when the picture does not decode.
 */
export async function greyLogoDataUrl(dataUrl: string, page: Document): Promise<string> {
  const picture = page.createElement('img');
  picture.src = dataUrl;
  try {
    await picture.decode();
  } catch {
    throw new Error('the company logo does not decode');
  }
  const scale = Math.min(1, LOGO_MAX_SIDE_PX / Math.max(picture.naturalWidth, picture.naturalHeight));
  const canvas = page.createElement('canvas');
  canvas.width = Math.max(1, Math.round(picture.naturalWidth * scale));
  canvas.height = Math.max(1, Math.round(picture.naturalHeight * scale));
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('no canvas for the company logo');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(picture, 0, 0, canvas.width, canvas.height);
  const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height);
  const data = pixels.data;
  for (let i = 0; i < data.length; i += 4) {
    // The same weights the raster's threshold reads brightness with.
    const grey = Math.round(0.299 * data[i]! + 0.587 * data[i + 1]! + 0.114 * data[i + 2]!);
    data[i] = data[i + 1] = data[i + 2] = grey;
    data[i + 3] = 255;
  }
  ctx.putImageData(pixels, 0, 0);
  return canvas.toDataURL('image/png');
}
