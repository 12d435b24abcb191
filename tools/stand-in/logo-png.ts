// Draws the demo company's logo: a small PNG made here, so no image file is checked in.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** The bytes of an ancillary chunk ("ruLr", safe to ignore) that pads a PNG to a file size. */
function padding(bytes: number): Buffer {
  return bytes >= 12 ? chunk('ruLr', Buffer.alloc(bytes - 12)) : Buffer.alloc(0);
}

/**
 * A size x size RGB PNG: a dark ring on white. With `fileBytes` it is padded with an ancillary
 * chunk to that many bytes (when that is more than the image needs), as an oversized logo.
 */
export function makeLogoPng(size = 48, fileBytes?: number): Buffer {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // colour type: RGB
  const rows: Buffer[] = [];
  const mid = (size - 1) / 2;
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 3, 255);
    row[0] = 0; // no filter
    for (let x = 0; x < size; x++) {
      const r = Math.hypot(x - mid, y - mid);
      if (r > size * 0.3 && r < size * 0.45) row.fill(30, 1 + x * 3, 4 + x * 3);
    }
    rows.push(row);
  }
  const head = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
  ]);
  const end = chunk('IEND', Buffer.alloc(0));
  const pad = fileBytes === undefined ? Buffer.alloc(0) : padding(fileBytes - head.length - end.length);
  return Buffer.concat([head, pad, end]);
}
