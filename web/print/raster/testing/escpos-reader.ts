// Reads back what a thermal printer would do with a raster stream, so tests check the picture and
// not the bytes that happen to carry it. Anything a printer would not take is an error.

export interface DecodedStream {
  readonly width: number;
  readonly height: number;
  /** Rows one after the other, `width / 8` bytes each, most significant bit leftmost. */
  readonly bits: Uint8Array;
  /** Rows per raster band, in order. */
  readonly bands: readonly number[];
  readonly cut: boolean;
}

const hex = (bytes: ArrayLike<number>) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join(' ');

export function readEscPos(stream: ArrayLike<number>): DecodedStream {
  const bytes = Uint8Array.from(stream);
  let at = 0;
  const expect = (want: number[], what: string) => {
    const got = bytes.subarray(at, at + want.length);
    if (hex(got) !== hex(want)) throw new Error(`${what} expected at ${at}: ${hex(want)}, found ${hex(got)}`);
    at += want.length;
  };
  expect([0x1b, 0x40], 'ESC @');
  const rows: Uint8Array[] = [];
  const bands: number[] = [];
  let rowBytes = -1;
  while (bytes[at] === 0x1d && bytes[at + 1] === 0x76) {
    expect([0x1d, 0x76, 0x30, 0x00], 'GS v 0 mode 0');
    const a = bytes[at] + 256 * bytes[at + 1];
    const l = bytes[at + 2] + 256 * bytes[at + 3];
    at += 4;
    if (rowBytes >= 0 && a !== rowBytes) throw new Error(`band width changed from ${rowBytes} to ${a} bytes`);
    if (l < 1 || l > 240) throw new Error(`band of ${l} rows`);
    if (at + a * l > bytes.length) throw new Error('band runs past the end of the stream');
    rowBytes = a;
    rows.push(bytes.slice(at, at + a * l));
    bands.push(l);
    at += a * l;
  }
  if (rowBytes < 0) throw new Error('no raster band');
  expect([0x1b, 0x64, 0x04], 'ESC d 4');
  const cut = at < bytes.length;
  if (cut) expect([0x1d, 0x56, 0x42, 0x00], 'GS V 66 0');
  if (at !== bytes.length) throw new Error(`${bytes.length - at} bytes after the end`);
  const bits = new Uint8Array(rows.reduce((n, r) => n + r.length, 0));
  rows.reduce((offset, r) => (bits.set(r, offset), offset + r.length), 0);
  return { width: rowBytes * 8, height: bits.length / rowBytes, bits, bands, cut };
}

export function isBlack(picture: Pick<DecodedStream, 'width' | 'bits'>, x: number, y: number): boolean {
  return (picture.bits[y * (picture.width / 8) + (x >> 3)] & (0x80 >> (x & 7))) !== 0;
}

/** Where the black is: its bounding box (null when all white) and how many dots. */
export interface InkSummary {
  readonly black: number;
  readonly box: { readonly left: number; readonly right: number; readonly top: number; readonly bottom: number } | null;
}

export function inkOf(picture: Pick<DecodedStream, 'width' | 'height' | 'bits'>): InkSummary {
  let black = 0;
  let left = Infinity;
  let right = -1;
  let top = Infinity;
  let bottom = -1;
  for (let y = 0; y < picture.height; y++) {
    for (let x = 0; x < picture.width; x++) {
      if (!isBlack(picture, x, y)) continue;
      black++;
      left = Math.min(left, x);
      right = Math.max(right, x);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
  }
  return { black, box: black === 0 ? null : { left, right, top, bottom } };
}

/** The picture as a binary PBM: the printer's own bit layout behind a short header. */
export function toPbm(picture: Pick<DecodedStream, 'width' | 'height' | 'bits'>): Uint8Array {
  const header = new TextEncoder().encode(`P4\n${picture.width} ${picture.height}\n`);
  const out = new Uint8Array(header.length + picture.bits.length);
  out.set(header);
  out.set(picture.bits, header.length);
  return out;
}
