import { PIN_LOCKOUT_KEY, type LockoutStorage } from './pin-lockout';
import { lockoutOver, memoryStorage } from './testing/lockout';

describe('PinLockout', () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it('counts 4, 3, 2, 1 attempts left, then locks for 30 seconds; two screens share the count', () => {
    const storage = memoryStorage();
    const login = lockoutOver(storage);
    const dialog = lockoutOver(storage);
    expect([login.registerWrong(), dialog.registerWrong(), login.registerWrong(), dialog.registerWrong()]).toEqual([4, 3, 2, 1]);
    expect(login.secondsLeft()).toBe(0);
    expect(dialog.registerWrong()).toBe(0);
    expect(JSON.parse(storage.data.get(PIN_LOCKOUT_KEY)!)).toEqual({ wrong: 5, until: 1_030_000 });
    expect(login.secondsLeft()).toBe(30);
    vi.advanceTimersByTime(100);
    expect(login.secondsLeft()).toBe(30); // rounded up
    vi.advanceTimersByTime(28_900);
    expect(dialog.secondsLeft()).toBe(1);
    vi.advanceTimersByTime(1000);
    expect(dialog.secondsLeft()).toBe(0);
    // A lock-out that ran out clears the count: the next wrong PIN leaves 4.
    expect(login.registerWrong()).toBe(4);
  });

  it.each([
    ['set back an hour', -3_600_000],
    ['set back 5 seconds', -5_000],
    ['set forward an hour', 3_600_000],
    ['set forward 25 seconds', 25_000],
  ])('a lock-out lasts its 30 seconds on the steady clock when the date is %s during it', (_what, jump) => {
    const storage = memoryStorage();
    const lockout = lockoutOver(storage);
    for (let i = 0; i < 5; i++) lockout.registerWrong();
    vi.advanceTimersByTime(10_000);
    vi.setSystemTime(Date.now() + jump);
    expect(lockout.secondsLeft()).toBe(20);
    vi.advanceTimersByTime(10_000);
    expect(lockout.secondsLeft()).toBe(10);
    // Another screen, or the next start, counts from the stored end, which never lies further away
    // than a whole lock-out.
    expect(lockoutOver(storage).secondsLeft()).toBeLessThanOrEqual(30);
    vi.advanceTimersByTime(10_000);
    expect(lockout.secondsLeft()).toBe(0);
    expect(lockout.registerWrong()).toBe(4);
  });

  it('a lock-out the date was moved under is stored anew, so the next start ends it when this page does', () => {
    const storage = memoryStorage();
    const lockout = lockoutOver(storage);
    for (let i = 0; i < 5; i++) lockout.registerWrong();
    vi.advanceTimersByTime(10_000);
    vi.setSystemTime(Date.now() + 3_600_000);
    expect(lockout.secondsLeft()).toBe(20);
    expect(lockoutOver(storage).secondsLeft()).toBe(20);
    vi.setSystemTime(Date.now() - 7_200_000);
    expect(lockout.secondsLeft()).toBe(20);
    expect(lockoutOver(storage).secondsLeft()).toBe(20);
  });

  it('a lock-out whose new end cannot be stored still lasts its 30 seconds on this page', () => {
    const storage = memoryStorage();
    const lockout = lockoutOver(storage);
    for (let i = 0; i < 5; i++) lockout.registerWrong();
    storage.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
    vi.advanceTimersByTime(10_000);
    vi.setSystemTime(Date.now() + 3_600_000);
    expect(lockout.secondsLeft()).toBe(20);
    vi.advanceTimersByTime(10_000);
    expect(lockout.secondsLeft()).toBe(10);
  });

  it('a stored end further away than a whole lock-out, read at a start, ends one lock-out from then', () => {
    const storage = memoryStorage();
    storage.data.set(PIN_LOCKOUT_KEY, JSON.stringify({ wrong: 5, until: Date.now() + 3_600_000 }));
    const lockout = lockoutOver(storage);
    expect(lockout.secondsLeft()).toBe(30);
    vi.advanceTimersByTime(10_000);
    expect(lockoutOver(storage).secondsLeft()).toBe(20);
    vi.advanceTimersByTime(20_000);
    expect(lockout.secondsLeft()).toBe(0);
  });

  it('forgets nothing by time alone and starts again only after reset', () => {
    const storage = memoryStorage();
    const first = lockoutOver(storage);
    for (let i = 0; i < 4; i++) first.registerWrong();
    vi.advanceTimersByTime(24 * 3600_000);
    expect(lockoutOver(storage).registerWrong()).toBe(0); // a restart next day still locks
    lockoutOver(storage).reset();
    expect(first.secondsLeft()).toBe(0);
    expect(first.registerWrong()).toBe(4);
  });

  it.each([
    ['not JSON', '{'],
    ['not an object', '7'],
    ['null', 'null'],
    ['fields of the wrong type', '{"wrong":"4","until":"soon"}'],
    ['an empty object', '{}'],
  ])('a stored value that is %s reads as no wrong PINs', (_what, text) => {
    const storage = memoryStorage();
    storage.data.set(PIN_LOCKOUT_KEY, text);
    expect(lockoutOver(storage).secondsLeft()).toBe(0);
    expect(lockoutOver(storage).registerWrong()).toBe(4);
  });

  it('storage that refuses writes or reads, or none at all, is ignored', () => {
    const refusing: LockoutStorage = {
      getItem: () => null,
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    };
    const blocked: LockoutStorage = {
      getItem: () => {
        throw new DOMException('denied', 'SecurityError');
      },
      setItem: () => {},
    };
    for (const storage of [refusing, blocked, null]) {
      const lockout = lockoutOver(storage);
      expect([lockout.registerWrong(), lockout.registerWrong(), lockout.secondsLeft()]).toEqual([4, 4, 0]);
      expect(() => lockout.reset()).not.toThrow();
    }
  });
});
