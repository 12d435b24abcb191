import { pbkdf2Sync } from 'node:crypto';

import { verifyPin } from './verify-pin';

// Reference keys come from Node's own PBKDF2, not from the code under test.
function reference(pin: string, salt: string | Buffer, iterations: number): string {
  return pbkdf2Sync(Buffer.from(pin, 'utf8'), typeof salt === 'string' ? Buffer.from(salt, 'utf8') : salt, iterations, 32, 'sha256')
    .toString('hex');
}

describe('verifyPin', () => {
  it('matches an independently derived key, upper-case digits included, and refuses other PINs', async () => {
    const key = reference('1234', 'نمک-salt', 1000);
    for (const stored of [key, key.toUpperCase()]) {
      const hash = `pbkdf2-sha256$1000$${stored}`;
      expect(await verifyPin('نمک-salt', '1234', hash)).toEqual({ ok: true, legacyHash: false });
      expect(await verifyPin('نمک-salt', '1235', hash)).toEqual({ ok: false, legacyHash: false });
      expect(await verifyPin('other', '1234', hash)).toEqual({ ok: false, legacyHash: false });
    }
  });

  it('the RFC 7914 test vector (password "passwd", salt "salt", one iteration)', async () => {
    const hash = 'pbkdf2-sha256$1$55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc';
    expect((await verifyPin('salt', 'passwd', hash)).ok).toBe(true);
  });

  it('uses a salt of hexadecimal digits as its text, not as the bytes the digits spell', async () => {
    const salt = '00ff10ab';
    const asText = `pbkdf2-sha256$500$${reference('4444', salt, 500)}`;
    const asBytes = `pbkdf2-sha256$500$${reference('4444', Buffer.from(salt, 'hex'), 500)}`;
    expect((await verifyPin(salt, '4444', asText)).ok).toBe(true);
    expect((await verifyPin(salt, '4444', asBytes)).ok).toBe(false);
  });

  const key = 'a'.repeat(64);
  it.each([
    ['missing', undefined],
    ['empty', ''],
    ['another tag', `pbkdf2-sha1$1000$${key}`],
    ['a fourth field', `pbkdf2-sha256$1000$${key}$x`],
    ['two fields', `pbkdf2-sha256$${key}`],
    ['63 digits', `pbkdf2-sha256$1000$${key.slice(1)}`],
    ['65 digits', `pbkdf2-sha256$1000$${key}a`],
    ['a non-hex key', `pbkdf2-sha256$1000$${'g'.repeat(64)}`],
    ['a count of 0', `pbkdf2-sha256$0$${key}`],
    ['a negative count', `pbkdf2-sha256$-5$${key}`],
    ['a count that is not whole', `pbkdf2-sha256$1.5$${key}`],
    ['a count in exponent form', `pbkdf2-sha256$1e5$${key}`],
    ['a count above ten million', `pbkdf2-sha256$10000001$${key}`],
    ['no count', `pbkdf2-sha256$$${key}`],
    ['an older scheme', '$2b$10$abcdefghijklmnopqrstuu'],
  ])('a hash with %s is of an older form', async (_what, hash) => {
    expect(await verifyPin('salt', '1111', hash)).toEqual({ ok: false, legacyHash: true });
  });

  it('accepts a count of exactly ten million as the checked form', async () => {
    // Only the form is under test: an empty PIN answers without deriving.
    expect(await verifyPin('salt', '', `pbkdf2-sha256$10000000$${key}`)).toEqual({ ok: false, legacyHash: false });
  });
});
