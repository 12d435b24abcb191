// Operator PIN check values in the form the register verifies: "pbkdf2-sha256$<iterations>$<64 hex>",
// derived from the PIN's UTF-8 bytes with the salt text's UTF-8 bytes.
import { pbkdf2Sync, randomBytes } from 'node:crypto';

export const DEFAULT_PIN_ITERATIONS = 10_000;

export function hashPin(pin: string, salt: string, iterations = DEFAULT_PIN_ITERATIONS): string {
  const key = pbkdf2Sync(Buffer.from(pin, 'utf8'), Buffer.from(salt, 'utf8'), iterations, 32, 'sha256');
  return `pbkdf2-sha256$${iterations}$${key.toString('hex')}`;
}

/** A fresh salt text (hex digits, used as text, not decoded). */
export function newPinSalt(): string {
  return randomBytes(16).toString('hex');
}
