/**
 * The one generator of identities made on the device: a version 7 UUID, 48-bit millisecond
 * time, version 7, variant 10, the other 74 bits random. There is no sequence counter, so two
 * identities of the same millisecond sort either way; identities a millisecond apart sort as text
 * in the order they were made.
 */
export function uuid7(): string {
  const bytes = new Uint8Array(16);
  const cryptoSource = globalThis.crypto;
  if (cryptoSource && typeof cryptoSource.getRandomValues === 'function') {
    cryptoSource.getRandomValues(bytes);
  } else {
    for (let i = 0; i < 16; i++) bytes[i] = Math.floor(Math.random() * 256);
  }

  // 48-bit big-endian milliseconds; beyond 32 bits, so divide instead of shifting.
  let ms = Date.now();
  for (let i = 5; i >= 0; i--) {
    bytes[i] = ms % 256;
    ms = Math.floor(ms / 256);
  }
  bytes[6] = (bytes[6] & 0x0f) | 0x70;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;

  let hex = '';
  for (const byte of bytes) hex += byte.toString(16).padStart(2, '0');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The millisecond time a version 7 identity was made at, or null for any other text. */
export function uuid7Time(uuid: string): number | null {
  const match = /^([0-9a-f]{8})-([0-9a-f]{4})-7/i.exec(uuid);
  return match ? parseInt(match[1] + match[2], 16) : null;
}
