import { describe, expect, test } from 'vitest';

import { assembleEscPos } from './escpos-assemble';
import type { RasterImage } from './raster-image';
import { readEscPos } from './testing/escpos-reader';

/** A picture whose every byte says where it sits, so misplaced rows show. */
function picture(width: number, height: number): RasterImage {
  const bits = new Uint8Array((width / 8) * height);
  for (let i = 0; i < bits.length; i++) bits[i] = (i * 7 + (i >> 8)) & 0xff;
  return { width, height, bits };
}

describe('assembleEscPos', () => {
  test.each([
    { width: 568, height: 500, cut: false, bands: [240, 240, 20] },
    { width: 568, height: 240, cut: true, bands: [240] },
    { width: 376, height: 241, cut: true, bands: [240, 1] },
    { width: 128, height: 17, cut: false, bands: [17] },
    { width: 2048, height: 3, cut: false, bands: [3] },
  ])('$height rows of $width dots go out as bands $bands', ({ width, height, cut, bands }) => {
    const raster = picture(width, height);
    const out = assembleEscPos(raster, cut);
    const rowBytes = width / 8;

    expect(out.length).toBe(2 + 8 * bands.length + rowBytes * height + 3 + (cut ? 4 : 0));
    const decoded = readEscPos(out);
    expect(decoded.bands).toEqual(bands);
    expect(decoded.width).toBe(width);
    // Element by element: a deep comparison of tens of thousands of bytes takes seconds.
    const firstDifference = raster.bits.findIndex((b, i) => decoded.bits[i] !== b);
    expect({ length: decoded.bits.length, firstDifference }).toEqual({ length: raster.bits.length, firstDifference: -1 });
    expect(decoded.cut).toBe(cut);
    // The first band head in full: width in bytes, then rows, each low byte first.
    expect(Array.from(out.subarray(0, 10))).toEqual([
      0x1b, 0x40, 0x1d, 0x76, 0x30, 0x00, rowBytes & 0xff, rowBytes >> 8, bands[0], 0,
    ]);
  });

  test.each([
    { cut: false, ending: [0x1b, 0x64, 0x04] },
    { cut: true, ending: [0x1b, 0x64, 0x04, 0x1d, 0x56, 0x42, 0x00] },
  ])('with cut $cut the stream ends with $ending', ({ cut, ending }) => {
    const out = assembleEscPos(picture(128, 20), cut);
    expect(Array.from(out.subarray(out.length - ending.length))).toEqual(ending);
    expect(out[out.length - ending.length - 1]).toBe(picture(128, 20).bits.at(-1));
  });
});
