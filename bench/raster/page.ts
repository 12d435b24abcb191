// Runs inside headless Chromium: the first conversion with the load of its chunk, then timed
// conversions, then by turns the pixel stage alone on one decoded picture (the floor), the layout
// stage alone (the receipt laid out and decoded as a picture), and the pixel stage on the picture
// that layout just gave, never drawn before.
// The conversion's own module, not the print folder's index: that one also exports the receipt
// question's component, which cannot load without Angular's compiler.
import { htmlToEscPos } from '../../web/print/html-to-escpos';
import { assembleEscPos } from '../../web/print/raster/escpos-assemble';
import { dotWidth } from '../../web/print/raster/raster-image';
import { pagePicture, pictureToRaster } from '../../web/print/raster/rasterize-html';
import { jadvaliReceipt } from './receipt-page';

const OPTIONS = { widthMm: 72, dpi: 203, cut: true } as const;

async function timed<T>(work: () => Promise<T> | T): Promise<[number, T]> {
  const start = performance.now();
  const result = await work();
  return [performance.now() - start, result];
}

export async function benchRun(rounds: number, lines: number) {
  const html = jadvaliReceipt(lines);
  const [firstMs, first] = await timed(() => htmlToEscPos(html, OPTIONS));
  await htmlToEscPos(html, OPTIONS); // warm-up
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) times.push((await timed(() => htmlToEscPos(html, OPTIONS)))[0]);

  const dots = dotWidth(OPTIONS.widthMm, OPTIONS.dpi);
  const { picture, height } = await pagePicture(html, OPTIONS.widthMm, dots);
  const floor: number[] = [];
  const layout: number[] = [];
  const firstDraw: number[] = [];
  for (let i = 0; i < rounds + 1; i++) {
    floor.push((await timed(() => assembleEscPos(pictureToRaster(picture, dots, height, 160), true)))[0]);
    const [laidOut, fresh] = await timed(() => pagePicture(html, OPTIONS.widthMm, dots));
    layout.push(laidOut);
    firstDraw.push((await timed(() => assembleEscPos(pictureToRaster(fresh.picture, dots, height, 160), true)))[0]);
  }
  return { firstMs, bytes: first.length, rows: height, times, floor: floor.slice(1), layout: layout.slice(1), firstDraw: firstDraw.slice(1) };
}

Object.assign(globalThis, { benchRun });
