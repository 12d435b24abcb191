import { uuid7 } from './uuid7';

describe('uuid7', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('has the 8-4-4-4-12 lowercase layout with version 7 and variant 10', () => {
    for (let i = 0; i < 200; i++) {
      const id = uuid7();
      expect(id).toHaveLength(36);
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    }
  });

  it('carries the millisecond clock as its first 48 bits', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    expect(uuid7().replace(/-/g, '').slice(0, 12)).toBe('018bcfe56800');
    vi.spyOn(Date, 'now').mockReturnValue(2 ** 48 - 1);
    expect(uuid7().replace(/-/g, '').slice(0, 12)).toBe('ffffffffffff');
  });

  it('sorts as text in the order of making when a millisecond apart', () => {
    const made: string[] = [];
    const clock = vi.spyOn(Date, 'now');
    for (let ms = 1_700_000_000_000; ms < 1_700_000_000_300; ms++) {
      clock.mockReturnValue(ms);
      made.push(uuid7());
    }
    expect([...made].sort()).toEqual(made);
  });

  it('fills the random part from the cryptographic source, else from Math.random', () => {
    const spy = vi.spyOn(globalThis.crypto, 'getRandomValues');
    const a = uuid7();
    expect(spy).toHaveBeenCalledTimes(1);
    expect(uuid7()).not.toBe(a);

    vi.stubGlobal('crypto', undefined);
    vi.spyOn(Math, 'random').mockReturnValue(0.999);
    // Every random byte is 255; version and variant bits still overwrite theirs.
    expect(uuid7().slice(14)).toBe('7fff-bfff-ffffffffffff');
  });
});
