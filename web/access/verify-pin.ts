/** The answer of a PIN check. `legacyHash`: the stored hash is of a scheme the device cannot check. */
export interface PinCheck {
  ok: boolean;
  legacyHash: boolean;
}

const HASH_TAG = 'pbkdf2-sha256';
/** Larger counts from the server are refused, so that a bad record cannot hang the register. */
export const MAX_PIN_ITERATIONS = 10_000_000;

const LEGACY: PinCheck = { ok: false, legacyHash: true };

/** The iteration count and the lower-case key of a hash in the checked form; null for any other form. */
function parsePinHash(pinHash: string): { iterations: number; key: string } | null {
  const fields = pinHash.split('$');
  if (fields.length !== 3 || fields[0] !== HASH_TAG) return null;
  // Whole decimal counts only: "1.5", "1e5", "0x10" and blanks are not counts this form writes.
  if (!/^[0-9]+$/.test(fields[1])) return null;
  const iterations = Number(fields[1]);
  if (iterations < 1 || iterations > MAX_PIN_ITERATIONS) return null;
  const key = fields[2].toLowerCase();
  if (!/^[0-9a-f]{64}$/.test(key)) return null;
  return { iterations, key };
}

function toHex(bytes: ArrayBuffer): string {
  return [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/** Compares two texts without stopping at the first difference. */
function equalInConstantTime(a: string, b: string): boolean {
  if (a.length !== b.length) return false;
  let diff = 0;
  for (let i = 0; i < a.length; i++) diff |= a.charCodeAt(i) ^ b.charCodeAt(i);
  return diff === 0;
}

/**
 * Checks a typed PIN against the server's hash "pbkdf2-sha256$<iterations>$<64 hex>": PBKDF2 with
 * HMAC-SHA-256 over the PIN's UTF-8 bytes, salted with the UTF-8 bytes of the salt text as it is.
 * Never fails on a hash of another form; rejects only when the derivation itself fails.
 */
export async function verifyPin(
  pinSalt: string | null | undefined,
  pin: string,
  pinHash: string | null | undefined,
): Promise<PinCheck> {
  const parsed = parsePinHash(pinHash ?? '');
  if (!parsed) return LEGACY;
  if (pin === '') return { ok: false, legacyHash: false };
  const utf8 = new TextEncoder();
  const subtle = globalThis.crypto.subtle;
  const material = await subtle.importKey('raw', utf8.encode(pin), 'PBKDF2', false, ['deriveBits']);
  const bits = await subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: utf8.encode(pinSalt ?? ''), iterations: parsed.iterations },
    material,
    256,
  );
  return { ok: equalInConstantTime(toHex(bits), parsed.key), legacyHash: false };
}
