import { TestBed } from '@angular/core/testing';

import { POS_STORE, type Karbar } from '../store';
import { useTestStore } from '../store/testing/fixtures';
import { ManagerApprovalService } from './manager-approval.service';
import { LEAVE_REASON, OperatorLoginModel } from './login/operator-login';
import { IdleLockHold } from './idle-lock-hold';
import { MONOTONIC_CLOCK } from './monotonic-clock';
import { IDLE_CHECK_INTERVAL_MS, OperatorSessionService } from './operator-session.service';
import { documentPresence, PAGE_PRESENCE } from './page-presence';
import { SLEPT_TIME, type SleptTime } from './slept-time';
import { WALL_CLOCK } from './wall-clock';
import { lockoutOver, memoryStorage } from './testing/lockout';

function karbar(fields: Partial<Karbar> = {}): Karbar {
  return {
    id: '7', name: 'سارا', naghsh: 'sandoghdar', pinSalt: 's', pinHash: 'x', saghfTakhfifDarsad: 0, faal: true,
    ...fields,
  };
}

describe('OperatorSessionService', () => {
  const store = useTestStore();
  // The clock idle time is measured on, the date and time, and whether the page is in front; only
  // the test moves them.
  let steady = 0;
  let wall = 0;
  let hidden = false;
  let presence: { away: () => void; back: () => void } | null = null;

  /** The session, with the host's reading of the time slept where `host` is given (else a browser's). */
  function session(host: SleptTime | null = null): OperatorSessionService {
    steady = 50_000_000;
    wall = Date.UTC(2026, 2, 1, 9);
    hidden = false;
    presence = null;
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store() },
        { provide: MONOTONIC_CLOCK, useValue: () => steady },
        { provide: WALL_CLOCK, useValue: () => wall },
        { provide: SLEPT_TIME, useValue: host },
        {
          provide: PAGE_PRESENCE,
          useValue: {
            hidden: () => hidden,
            watch: (away: () => void, back: () => void) => {
              presence = { away, back };
              return () => (presence = null);
            },
          },
        },
      ],
    });
    return TestBed.inject(OperatorSessionService);
  }

  /** Time passes on both clocks and the fake timers alike, a second at a time. */
  function pass(ms: number): void {
    for (let left = ms; left > 0; left -= 1000) {
      const step = Math.min(1000, left);
      steady += step;
      wall += step;
      vi.advanceTimersByTime(step);
    }
  }

  /** As pass, letting the host's answers in after each check. */
  async function passAnswered(ms: number): Promise<void> {
    for (let left = ms; left > 0; left -= IDLE_CHECK_INTERVAL_MS) {
      const step = Math.min(IDLE_CHECK_INTERVAL_MS, left);
      steady += step;
      wall += step;
      await vi.advanceTimersByTimeAsync(step);
    }
  }

  function goAway(): void {
    hidden = true;
    presence?.away();
  }

  function comeBack(): void {
    hidden = false;
    presence?.back();
  }

  const GESTURES: Record<string, string[]> = {
    keydown: ['keydown', 'keyup'],
    pointerdown: ['pointerdown', 'pointerup', 'click'],
    touchstart: ['touchstart', 'touchend', 'click'],
  };

  /**
   * A gesture on the page: its first event, then (once `between` has run) the rest of it. Gives
   * the events the page heard.
   */
  async function press(type: string, between: () => Promise<void> = async () => undefined): Promise<string[]> {
    const heard: string[] = [];
    const hear = (event: Event) => heard.push(event.type);
    const [first, ...rest] = GESTURES[type];
    for (const name of GESTURES[type]) document.addEventListener(name, hear);
    try {
      document.body.dispatchEvent(new Event(first, { bubbles: true, cancelable: true }));
      await between();
      for (const name of rest) document.body.dispatchEvent(new Event(name, { bubbles: true, cancelable: true }));
    } finally {
      for (const name of GESTURES[type]) document.removeEventListener(name, hear);
    }
    return heard;
  }

  afterEach(() => vi.useRealTimers());

  it.each<[string, Partial<Karbar> | null, string | null]>([
    ['the last operator, locked', {}, '7'],
    ['nobody when the last operator was deactivated', { faal: false }, null],
    ['nobody when the last operator was removed', null, null],
  ])('a start restores %s', async (_what, stored, expected) => {
    if (stored) await store().putKarbar([karbar(stored)]);
    await store().setMeta({ operatorKarbarId: '7' });
    const s = session();
    await s.init();
    expect(s.operator()?.id ?? null).toBe(expected);
    expect(s.locked()).toBe(true);
  });

  it.each([
    ['a lock', (s: OperatorSessionService) => s.lock()],
    ['a sign-out', (s: OperatorSessionService) => s.logout()],
  ])('%s refuses the approval still waiting, so leaving the device then asks for its own', async (_name, leave) => {
    await store().putKarbar([karbar()]);
    const s = session();
    await s.login(karbar());
    const approval = TestBed.inject(ManagerApprovalService);
    const waiting = approval.requireApproval('ابطال فاکتور');
    await leave(s);
    expect(approval.pending()).toBeNull();

    const reload = vi.fn();
    const model = new OperatorLoginModel({
      session: s,
      lockout: lockoutOver(memoryStorage()),
      store: store(),
      sync: { pullAll: async () => undefined, exclusive: (task) => task() },
      device: { dastgah: () => null, company: () => null, wipeTenantData: async () => undefined },
      audit: { log: async () => undefined },
      requireApproval: (reason) => approval.requireApproval(reason),
      warmUp: async () => undefined,
      navigate: async () => true,
      reload,
    });
    await model.askLeave();
    const leaving = model.leaveDevice();
    expect(approval.pending()?.reason).toBe(LEAVE_REASON);
    approval.settle(karbar({ id: '9', naghsh: 'modir' }));
    await leaving;
    expect([model.error(), reload.mock.calls.length, await waiting]).toEqual([null, 1, null]);
  });

  it.each([
    [undefined, 5],
    [0, 5],
    [1, 1],
    [12, 12],
    [600, 60],
  ])('an idle limit stored as %j is %j minutes', async (stored, minutes) => {
    await store().setMeta({ idleLockMinutes: stored as number });
    const s = session();
    await s.init();
    expect(s.idleMinutes).toBe(minutes);
  });

  it('locks between the idle limit and ten seconds later; input and sign-in move the start', async () => {
    await store().setMeta({ idleLockMinutes: 2 });
    // Only the interval and the clock: the test database needs real timeouts.
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const t = session();
    await t.init();
    await t.login(karbar());

    pass(60_000);
    window.dispatchEvent(new Event('keydown')); // input after one minute: the limit counts from here
    pass(119_999);
    expect(t.locked()).toBe(false);
    pass(10_001);
    expect(t.locked()).toBe(true);
    expect(t.operator()?.id).toBe('7');

    await t.login(karbar());
    pass(110_000);
    expect(t.locked()).toBe(false);
    pass(10_000);
    expect(t.locked()).toBe(true);
  });

  it.each([
    ['back an hour', -3_600_000],
    ['forward an hour', 3_600_000],
  ])('a date and time set %s neither stretches the idle limit nor ends it at once', async (_what, jump) => {
    await store().setMeta({ idleLockMinutes: 5 });
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const t = session();
    await t.init();
    await t.login(karbar());

    pass(60_000);
    wall += jump;
    pass(IDLE_CHECK_INTERVAL_MS);
    expect(t.locked()).toBe(false);
    pass(4 * 60_000 - 2 * IDLE_CHECK_INTERVAL_MS);
    expect(t.locked()).toBe(false);
    pass(2 * IDLE_CHECK_INTERVAL_MS);
    expect(t.locked()).toBe(true);
  });

  // Each case: what happens while the page is out of sight (time on the steady clock, time on the
  // date and time), after one idle minute in front; then the idle time it comes back with.
  it.each<[string, number, number, number]>([
    // The steady clock stands still while the machine sleeps, and so do the timers.
    ['asleep for ten minutes', 0, 10 * 60_000, 11 * 60_000],
    ['asleep for two minutes', 0, 2 * 60_000, 3 * 60_000],
    // Awake in the background the steady clock runs on and the time is counted once, not twice.
    ['hidden and awake for three minutes', 3 * 60_000, 3 * 60_000, 4 * 60_000],
    ['hidden for two minutes while the date and time were set back an hour', 2 * 60_000, 2 * 60_000 - 3_600_000, 3 * 60_000],
  ])('a page %s comes back with its idle time counted, and locks at once when that is the limit', async (_what, onSteady, onWall, idle) => {
    await store().setMeta({ idleLockMinutes: 5 });
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const t = session();
    await t.init();
    await t.login(karbar());
    pass(60_000);

    goAway();
    if (onSteady > 0) pass(onSteady);
    wall += onWall - onSteady;
    comeBack();
    const limit = 5 * 60_000;
    expect(t.locked()).toBe(idle >= limit);
    if (idle >= limit) return;

    pass(limit - idle - IDLE_CHECK_INTERVAL_MS);
    expect(t.locked()).toBe(false);
    pass(2 * IDLE_CHECK_INTERVAL_MS);
    expect(t.locked()).toBe(true);
  });

  it('counts a sleep that a frozen page and a hidden one report twice only once', async () => {
    await store().setMeta({ idleLockMinutes: 5 });
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const t = session();
    await t.init();
    await t.login(karbar());

    goAway();
    presence?.away(); // frozen after going out of sight
    wall += 2 * 60_000;
    presence?.back(); // let run again, still out of sight
    wall += 2 * 60_000;
    comeBack();
    expect(t.locked()).toBe(false);
    pass(60_000 - IDLE_CHECK_INTERVAL_MS);
    expect(t.locked()).toBe(false);
    pass(2 * IDLE_CHECK_INTERVAL_MS);
    expect(t.locked()).toBe(true);
  });

  describe('where the host tells how long the machine slept', () => {
    const hours = (n: number) => n * 3_600_000;
    let slept = 0;
    const host: SleptTime = async () => slept;

    /** A session signed in for a minute under a 5-minute limit, the host having said `slept` so far. */
    async function signedIn(reading: SleptTime = host): Promise<OperatorSessionService> {
      slept = 4_000;
      await store().setMeta({ idleLockMinutes: 5 });
      vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
      const t = session(reading);
      await t.init();
      await t.login(karbar());
      await passAnswered(60_000);
      return t;
    }

    // Each case: whether the page was out of sight, what the host says was slept meanwhile and how
    // far the date and time moved; then whether the register is locked at the next look.
    it.each<[string, boolean, number, number, boolean]>([
      ['slept eight hours with the register in sight', false, hours(8), hours(8), true],
      ['slept eight hours with the register out of sight', true, hours(8), hours(8), true],
      ['had its date and time set eight hours forward in sight', false, 0, hours(8), false],
      ['had its date and time set eight hours forward out of sight', true, 0, hours(8), false],
    ])('a machine that %s follows the host', async (_what, outOfSight, sleep, moved, locks) => {
      const t = await signedIn();
      if (outOfSight) goAway();
      slept += sleep;
      wall += moved;
      if (outOfSight) comeBack();
      await passAnswered(IDLE_CHECK_INTERVAL_MS);
      expect(t.locked()).toBe(locks);
      if (locks) return;
      // A correction neither locks nor stretches the limit.
      await passAnswered(4 * 60_000 - 2 * IDLE_CHECK_INTERVAL_MS);
      expect(t.locked()).toBe(false);
      await passAnswered(2 * IDLE_CHECK_INTERVAL_MS);
      expect(t.locked()).toBe(true);
    });

    // Each case: what the host says was slept since the last input and how far the date and time
    // moved meanwhile, with the steady clock standing still; the first input after it; then whether
    // that input locks the register, and whether the page has the input (null: not looked at).
    it.each<[string, string, number, number, boolean, boolean | null]>([
      ['slept eight hours', 'keydown', hours(8), hours(8), true, false],
      ['slept eight hours', 'pointerdown', hours(8), hours(8), true, false],
      ['slept eight hours', 'touchstart', hours(8), hours(8), true, false],
      ['slept two minutes', 'keydown', 2 * 60_000, 2 * 60_000, false, true],
      ['slept two minutes', 'pointerdown', 2 * 60_000, 2 * 60_000, false, true],
      ['had its date and time set eight hours forward', 'keydown', 0, hours(8), false, null],
    ])('a machine that %s: the first %s after it looks at the time slept before it counts', async (_what, type, sleep, moved, locks, reaches) => {
      const t = await signedIn();
      slept += sleep;
      wall += moved;
      const heard = await press(type, () => vi.waitFor(() => expect(t.locked()).toBe(locks)));
      if (reaches !== null) expect(heard).toEqual(reaches ? GESTURES[type] : []);
      if (locks) return;
      // The input is the operator's, after the sleep: the limit counts from it.
      await passAnswered(5 * 60_000 - IDLE_CHECK_INTERVAL_MS);
      expect(t.locked()).toBe(false);
      await passAnswered(2 * IDLE_CHECK_INTERVAL_MS);
      expect(t.locked()).toBe(true);
    });

    it('hands the page every input after a date and time set forward that a check has seen', async () => {
      const t = await signedIn();
      wall += hours(8);
      await passAnswered(IDLE_CHECK_INTERVAL_MS);
      expect(await press('keydown')).toEqual(['keydown', 'keyup']);
      expect(t.locked()).toBe(false);
    });

    it('counts a sleep on the lock screen against nobody who signs in after it', async () => {
      const t = await signedIn();
      t.lock();
      slept += hours(8);
      wall += hours(8);
      await t.login(karbar());
      await passAnswered(IDLE_CHECK_INTERVAL_MS);
      expect(t.locked()).toBe(false);
    });

    it('a host that never answers does not hold the lock off', async () => {
      const t = await signedIn(() => new Promise<number>(() => {}));
      await passAnswered(4 * 60_000 + IDLE_CHECK_INTERVAL_MS);
      await vi.waitFor(() => expect(t.locked()).toBe(true));
    });

    it('a host that cannot tell leaves the page-visibility rule in force', async () => {
      const t = await signedIn(() => Promise.reject('Command slept_since_boot not found'));
      goAway();
      wall += 10 * 60_000;
      comeBack();
      await vi.waitFor(() => expect(t.locked()).toBe(true));
    });
  });

  it('an input after the limit, before the check has run, locks at once and does not reach the page', async () => {
    await store().setMeta({ idleLockMinutes: 5 });
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const t = session();
    await t.init();
    await t.login(karbar());
    steady += 5 * 60_000; // the timers held back, as for a page the browser let run again
    wall += 5 * 60_000;
    expect(await press('keydown')).toEqual([]);
    expect(t.locked()).toBe(true);
    // Input on the lock screen is the lock screen's.
    expect(await press('keydown')).toEqual(['keydown', 'keyup']);
  });

  it('does not lock while work holds it off, unless that work waits for a person; the lock comes after', async () => {
    const s = session();
    await s.init();
    await s.login(karbar());
    const hold = TestBed.inject(IdleLockHold);
    s.lastActivity = 0;
    const release = hold.hold();
    s.checkIdle();
    expect(s.locked()).toBe(false);

    let answer!: (pin: string) => void;
    const asking = hold.forPerson(new Promise<string>((resolve) => (answer = resolve)));
    s.checkIdle();
    expect(s.locked()).toBe(true);
    await s.login(karbar());
    s.lastActivity = 0;
    answer('5555');
    expect(await asking).toBe('5555');
    s.checkIdle();
    expect(s.locked()).toBe(false);

    release();
    release();
    s.checkIdle();
    expect(s.locked()).toBe(true);
  });

  it.each(['pointerdown', 'wheel', 'touchstart', 'keydown'])('a %s on the window counts as input', async (type) => {
    const s = session();
    await s.init();
    s.lastActivity = 0;
    window.dispatchEvent(new Event(type));
    expect(s.lastActivity).toBe(steady);
  });

  it('checks nothing while locked or nobody is signed in', async () => {
    const s = session();
    await s.init();
    s.lastActivity = 0;
    s.checkIdle();
    expect(s.locked()).toBe(true);
    await s.login(karbar());
    s.lock();
    s.lastActivity = 0;
    s.checkIdle();
    expect(s.locked()).toBe(true);
  });

  it('lock keeps the operator in the device record; logout clears it; signals change before the write', async () => {
    const s = session();
    await s.init();
    const signingIn = s.login(karbar());
    expect([s.operator()?.id, s.locked()]).toEqual(['7', false]);
    await signingIn;
    s.lock();
    expect((await store().getMeta()).operatorKarbarId).toBe('7');
    const signingOut = s.logout();
    expect([s.operator(), s.locked()]).toEqual([null, true]);
    await signingOut;
    expect((await store().getMeta()).operatorKarbarId).toBeNull();
  });

  it('stores the idle limit within 1 to 60 minutes', async () => {
    const s = session();
    await s.init();
    for (const [given, kept] of [[15, 15], [90, 60], [7.8, 7]]) {
      await s.setIdleMinutes(given);
      expect([s.idleMinutes, (await store().getMeta()).idleLockMinutes]).toEqual([kept, kept]);
    }
  });

  it('stops the timer and the input listeners when destroyed', async () => {
    const s = session();
    await s.init();
    await s.login(karbar());
    const remove = vi.spyOn(window, 'removeEventListener');
    const clear = vi.spyOn(globalThis, 'clearInterval');
    TestBed.resetTestingModule();
    expect(remove.mock.calls.map((c) => c[0])).toEqual(
      expect.arrayContaining(['keydown', 'pointerdown', 'touchstart', 'wheel', 'keyup', 'click']),
    );
    expect(clear).toHaveBeenCalledTimes(1);
    expect(presence).toBeNull();
    s.lastActivity = 0;
    window.dispatchEvent(new Event('keydown'));
    expect(s.lastActivity).toBe(0);
  });

  it.each<[string, 'document' | 'window', 'hidden' | 'visible', 'away' | 'back' | 'nothing']>([
    ['visibilitychange', 'document', 'hidden', 'away'],
    ['visibilitychange', 'document', 'visible', 'back'],
    ['freeze', 'document', 'hidden', 'away'],
    ['resume', 'document', 'hidden', 'back'],
    ['pagehide', 'window', 'hidden', 'away'],
    ['pageshow', 'window', 'visible', 'back'],
    ['keydown', 'document', 'hidden', 'nothing'],
  ])('the page reports a %s on the %s (%s) as %s', (type, target, state, expected) => {
    const state$ = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(state);
    const heard: string[] = [];
    const presence = documentPresence(document);
    const stop = presence.watch(() => heard.push('away'), () => heard.push('back'));
    (target === 'document' ? document : window).dispatchEvent(new Event(type));
    const once = expected === 'nothing' ? [] : [expected];
    expect([presence.hidden(), heard]).toEqual([state === 'hidden', once]);
    stop();
    (target === 'document' ? document : window).dispatchEvent(new Event(type));
    expect(heard).toEqual(once);
    state$.mockRestore();
  });

  it('a failing store read fails the start', async () => {
    TestBed.configureTestingModule({
      providers: [{ provide: POS_STORE, useValue: { getMeta: () => Promise.reject(new Error('closed')) } }],
    });
    await expect(TestBed.inject(OperatorSessionService).init()).rejects.toThrow('closed');
  });
});
