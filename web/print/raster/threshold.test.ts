import { describe, expect, test } from 'vitest';

import { dotWidth } from './raster-image';
import { thresholdPixels } from './threshold';

type Rgba = [number, number, number, number];

/** A picture `width` wide where every pixel is `paper` except those listed. */
function pixels(width: number, height: number, paper: Rgba, marks: Record<string, Rgba> = {}) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) data.set(marks[`${x},${y}`] ?? paper, (y * width + x) * 4);
  }
  return data;
}

const WHITE: Rgba = [255, 255, 255, 255];

describe('dotWidth', () => {
  test.each([
    [72, 203, 568],
    [48, 203, 376],
    [72.1, 203, 576],
    [72, 180, 504],
    [16, 203, 120],
    [16.1, 203, 128],
  ])('%s mm at %s dpi is %s dots', (mm, dpi, dots) => {
    expect(dotWidth(mm, dpi)).toBe(dots);
  });
});

describe('thresholdPixels', () => {
  test.each<[string, Rgba, boolean]>([
    ['mid grey (127)', [127, 127, 127, 255], true],
    ['light grey (200)', [200, 200, 200, 255], false],
    ['just below the threshold (159)', [159, 159, 159, 255], true],
    ['at the threshold (160)', [160, 160, 160, 255], false],
    ['pure red, luminance 76', [255, 0, 0, 255], true],
    ['pure blue, luminance 29', [0, 0, 255, 255], true],
    ['pure green, luminance 150', [0, 255, 0, 255], true],
    ['yellow, luminance 226', [255, 255, 0, 255], false],
    ['transparent black (alpha 0)', [0, 0, 0, 0], false],
    ['half transparent black (value 127)', [0, 0, 0, 128], true],
  ])('%s: black %s', (_name, colour, black) => {
    const { raster } = thresholdPixels(pixels(8, 1, colour), 8, 1, 160);
    expect(raster.bits[0]).toBe(black ? 0xff : 0);
  });

  test('the leftmost dot is the high bit and rows follow each other', () => {
    const black: Rgba = [0, 0, 0, 255];
    const { raster } = thresholdPixels(
      pixels(16, 2, WHITE, { '0,0': black, '7,0': black, '8,0': black, '15,1': black }),
      16,
      2,
      160,
    );
    expect(Array.from(raster.bits)).toEqual([0x81, 0x80, 0x00, 0x01]);
  });

  test.each([
    { height: 100, blackRow: null, kept: 17 },
    { height: 10, blackRow: null, kept: 10 },
    { height: 100, blackRow: 50, kept: 67 },
    { height: 60, blackRow: 50, kept: 60 },
    { height: 100, blackRow: 0, kept: 17 },
  ])('$height rows with black in row $blackRow keep $kept', ({ height, blackRow, kept }) => {
    const marks: Record<string, Rgba> = blackRow === null ? {} : { [`3,${blackRow}`]: [0, 0, 0, 255] };
    const { raster } = thresholdPixels(pixels(8, height, WHITE, marks), 8, height, 160);
    expect(raster.height).toBe(kept);
    expect(raster.bits.length).toBe(kept);
    if (blackRow !== null) expect(raster.bits[blackRow]).toBe(0x10);
  });

  test('a pixel that is not fully opaque marks the read-back as not opaque', () => {
    expect(thresholdPixels(pixels(8, 4, WHITE), 8, 4, 160).opaque).toBe(true);
    expect(thresholdPixels(pixels(8, 4, WHITE, { '5,3': [255, 255, 255, 254] }), 8, 4, 160).opaque).toBe(false);
  });
});
