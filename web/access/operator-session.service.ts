import { DestroyRef, DOCUMENT, Injectable, inject, signal } from '@angular/core';

import { Karbar, POS_STORE, readIdleLockMinutes } from '../store';
import { IdleLockHold } from './idle-lock-hold';
import { ManagerApprovalService } from './manager-approval.service';
import { MONOTONIC_CLOCK } from './monotonic-clock';
import { PAGE_PRESENCE } from './page-presence';
import { SLEPT_TIME } from './slept-time';
import { WALL_CLOCK } from './wall-clock';

/** How often the idle limit is checked. */
export const IDLE_CHECK_INTERVAL_MS = 10_000;
/** How long an idle check waits for the host to say how long the machine slept. */
export const SLEEP_LOOK_LIMIT_MS = 2_000;

/**
 * How far the date and time may run ahead of the steady clock between two inputs before the
 * machine is taken to have slept in between (or the date and time to have been set forward).
 */
export const WAKE_GAP_MS = 1_000;

/** Inputs that start a gesture; each is the operator's activity. */
const ACTIVITY_EVENTS = ['pointerdown', 'keydown', 'wheel', 'touchstart'] as const;
/** The rest of a gesture: what follows an input that the idle lock took reaches no page. */
const GESTURE_EVENTS = [
  'keypress',
  'keyup',
  'pointerup',
  'pointercancel',
  'mousedown',
  'mouseup',
  'click',
  'dblclick',
  'contextmenu',
  'touchmove',
  'touchend',
  'touchcancel',
] as const;

/**
 * Who works at the register. A start always comes up locked: the operator who was signed in last
 * (when still present and active) waits on the lock screen for the PIN. The operator record is the
 * copy read at sign-in or at start; later pulls of the operator list do not change it.
 */
@Injectable({ providedIn: 'root' })
export class OperatorSessionService {
  private readonly store = inject(POS_STORE);
  private readonly window = inject(DOCUMENT).defaultView;
  private readonly approvals = inject(ManagerApprovalService);
  private readonly idleHold = inject(IdleLockHold);
  // Idle time is measured on a steady clock: a date or time set back would otherwise keep the
  // register open for as long as the jump, and one set forward would lock it at once.
  private readonly clock = inject(MONOTONIC_CLOCK);
  // The steady clock stands still while the machine sleeps on most systems (a phone with its screen
  // off, a laptop closed), and so does the check. In the desktop host the host tells how long the
  // machine slept, in sight or not. In a browser, which cannot tell, the time a page spends out of
  // sight is read off the date and time as well, which go on in sleep.
  private readonly sleptTime = inject(SLEPT_TIME);
  private readonly wallClock = inject(WALL_CLOCK);
  private readonly presence = inject(PAGE_PRESENCE);

  private readonly operatorState = signal<Karbar | null>(null);
  private readonly lockedState = signal(true);

  readonly operator = this.operatorState.asReadonly();
  /** While true the signed-in area is closed. */
  readonly locked = this.lockedState.asReadonly();
  /** Minutes without input after which the register locks. */
  idleMinutes = 5;
  /** The steady clock's reading at the last input event. */
  lastActivity = this.clock();

  private timer: ReturnType<typeof setInterval> | null = null;
  private stopWatchingPresence: (() => void) | null = null;
  /** Both clocks' readings when the page went out of sight (or at the last input since); null in front. */
  private awaySince: { steady: number; wall: number } | null = null;
  /**
   * The host's figure of time slept at the last look, with the sign-in it was taken under; null
   * until the host has answered once, and for good where it cannot tell.
   */
  private slept: { signIn: number; ms: number } | null = null;
  /** Sign-ins so far: time slept before the latest one is no idle time of the operator it let in. */
  private signIns = 0;
  /**
   * Both clocks' readings at the last input or answer of the host: the date and time gone further
   * than the steady clock since tells that the machine may have slept.
   */
  private seen = this.readings();
  /**
   * While the host is asked how long the machine slept before an input: the steady clock's reading
   * at the latest input meanwhile, and whether those inputs are held from the page (the dates and
   * times say the limit may have passed).
   */
  private waking: { last: number; held: boolean } | null = null;
  /** An input the lock took began a gesture: the rest of it reaches no page either. */
  private gestureTaken = false;
  private readonly noteActivity = () => {
    this.lastActivity = this.clock();
    this.seen = this.readings();
    if (this.awaySince) this.awaySince = this.readings();
  };
  /**
   * An input: it counts as the operator's unless the idle limit has passed, which the first input
   * after a sleep would otherwise hide. Then the register locks at once and the input, with the
   * rest of its gesture, does not reach the page. Where the host tells the time slept, an input
   * after the date and time ran ahead of the steady clock waits for its figure first.
   */
  private readonly onInput = (event: Event) => {
    if (this.waking) {
      this.waking.last = this.clock();
      if (this.waking.held) this.take(event);
      return;
    }
    this.gestureTaken = false;
    if (this.lockedState() || !this.operatorState()) return this.noteActivity();
    const gap = this.sleptTime && this.slept ? this.gapSinceSeen() : 0;
    if (gap > WAKE_GAP_MS) return this.lookBeforeInput(event, gap);
    this.checkIdle();
    if (this.lockedState()) this.take(event);
    else this.noteActivity();
  };
  private readonly onGesture = (event: Event) => {
    if (this.gestureTaken) this.take(event);
  };
  private readonly noteAway = () => {
    this.awaySince ??= this.readings();
  };
  private readonly noteBack = () => {
    if (!this.slept) this.countTimeAway();
    this.check();
  };

  constructor() {
    inject(DestroyRef).onDestroy(() => this.stopTracking());
  }

  /** Restores the last operator, locked, reads the idle limit and starts watching for input. */
  async init(): Promise<void> {
    const meta = await this.store.getMeta();
    this.idleMinutes = readIdleLockMinutes(meta);
    const id = meta.operatorKarbarId;
    if (id != null && id !== '') {
      const karbar = await this.store.getKarbar(id);
      if (karbar?.faal) {
        this.operatorState.set(karbar);
        this.lockedState.set(true);
      }
    }
    this.startTracking();
  }

  /**
   * Locks the register once the operator has been idle for the limit. Not while a charge or a sale
   * is being stored: the lock comes at the first check after that work ends, if the operator is
   * still idle then.
   */
  checkIdle(): void {
    if (this.lockedState() || !this.operatorState() || this.idleHold.held()) return;
    if (this.clock() - this.lastActivity >= this.idleMinutes * 60_000) this.lock();
  }

  /** Signs the operator in (or unlocks for the same operator); the caller has checked the PIN. */
  async login(karbar: Karbar): Promise<void> {
    this.operatorState.set(karbar);
    this.lockedState.set(false);
    this.waking = null;
    this.noteActivity();
    this.signIns++;
    void this.lookAtSleep();
    await this.store.setMeta({ operatorKarbarId: karbar.id });
  }

  /**
   * Closes the signed-in area; the operator stays signed in. An approval still waiting belongs to
   * the page left behind: it is refused, so no PIN on the lock screen can resume it.
   */
  lock(): void {
    this.lockedState.set(true);
    this.waking = null;
    this.approvals.settle(null);
  }

  async logout(): Promise<void> {
    this.operatorState.set(null);
    this.lockedState.set(true);
    this.waking = null;
    this.approvals.settle(null);
    await this.store.setMeta({ operatorKarbarId: null });
  }

  /** Stores the idle limit, kept to whole minutes from 1 to 60 (0 or no number means 5). */
  async setIdleMinutes(minutes: number): Promise<void> {
    const idleLockMinutes = readIdleLockMinutes({ idleLockMinutes: minutes });
    this.idleMinutes = idleLockMinutes;
    await this.store.setMeta({ idleLockMinutes });
  }

  private startTracking(): void {
    if (this.timer !== null) return;
    // On the window, capturing: the session sees each input before any page does, and can keep it.
    for (const type of ACTIVITY_EVENTS) {
      this.window?.addEventListener(type, this.onInput, { capture: true, passive: type === 'wheel' });
    }
    for (const type of GESTURE_EVENTS) this.window?.addEventListener(type, this.onGesture, { capture: true });
    this.timer = setInterval(() => this.check(), IDLE_CHECK_INTERVAL_MS);
    if (this.presence.hidden()) this.noteAway();
    this.stopWatchingPresence = this.presence.watch(this.noteAway, this.noteBack);
    void this.lookAtSleep();
  }

  /**
   * The idle check, once the host has said how long the machine slept where there is a host. A host
   * that does not answer within `SLEEP_LOOK_LIMIT_MS` does not hold the lock off: the check goes on
   * without its figure.
   */
  private check(): void {
    if (!this.sleptTime) return this.checkIdle();
    const limit = new Promise<void>((resolve) => setTimeout(resolve, SLEEP_LOOK_LIMIT_MS));
    void Promise.race([this.lookAtSleep(), limit]).then(() => this.checkIdle());
  }

  /**
   * An input after the date and time ran `gap` ahead of the steady clock: the machine slept, or the
   * date and time were set forward, and the host tells which. The time slept is idle time from
   * before the input, so it is added first and the input counts only after it: if the limit passed,
   * the register locks. Inputs meanwhile wait with it; where the dates and times say the limit
   * may have passed they are kept from the page until the host has answered.
   */
  private lookBeforeInput(event: Event, gap: number): void {
    const waking = { last: this.clock(), held: this.clock() - this.lastActivity + gap >= this.idleMinutes * 60_000 };
    this.waking = waking;
    if (waking.held) this.take(event);
    const limit = new Promise<void>((resolve) => setTimeout(resolve, SLEEP_LOOK_LIMIT_MS));
    void Promise.race([this.lookAtSleep(), limit]).then(() => {
      if (this.waking !== waking) return;
      this.waking = null;
      this.checkIdle();
      if (this.lockedState()) return;
      this.lastActivity = Math.max(this.lastActivity, waking.last);
      this.seen = this.readings();
    });
  }

  /** Keeps an input from the page, and the rest of the gesture it began. */
  private take(event: Event): void {
    if (event.type !== 'wheel') event.preventDefault(); // a wheel is heard passively, so scrolling stays smooth
    event.stopImmediatePropagation();
    this.gestureTaken = true;
  }

  /** How far the date and time went beyond the steady clock since the last input or answer of the host. */
  private gapSinceSeen(): number {
    const now = this.readings();
    return now.wall - this.seen.wall - (now.steady - this.seen.steady);
  }

  /**
   * Adds to the idle time what the host's figure of time slept grew by since the last look. The
   * first look after the start or a sign-in only notes the figure, and an answer that comes after a
   * later sign-in is dropped, so a sleep on the lock screen never locks the operator who signed in
   * after it. A look the host cannot answer leaves everything as it was.
   */
  private async lookAtSleep(): Promise<void> {
    if (!this.sleptTime) return;
    const signIn = this.signIns;
    let ms: unknown;
    try {
      ms = await this.sleptTime();
    } catch {
      return;
    }
    if (typeof ms !== 'number' || !Number.isFinite(ms) || signIn !== this.signIns) return;
    const last = this.slept?.signIn === signIn ? this.slept : null;
    if (last && ms < last.ms) return; // an earlier look answering late
    if (last) this.lastActivity -= ms - last.ms;
    this.slept = { signIn, ms };
    this.seen = this.readings();
  }

  /**
   * Where no host tells the time slept: adds to the idle time what the date and time say passed
   * out of sight beyond what the steady clock counted, so that time asleep counts and time awake
   * in the background does not count twice. A date and time set back meanwhile adds nothing; one
   * set forward counts, as nothing tells it from a sleep. A page let run again while still out of
   * sight starts a new span.
   */
  private countTimeAway(): void {
    const since = this.awaySince;
    if (!since) return;
    const now = this.readings();
    const missed = now.wall - since.wall - (now.steady - since.steady);
    if (missed > 0) this.lastActivity -= missed;
    this.awaySince = this.presence.hidden() ? now : null;
  }

  private readings(): { steady: number; wall: number } {
    return { steady: this.clock(), wall: this.wallClock() };
  }

  private stopTracking(): void {
    if (this.timer === null) return;
    clearInterval(this.timer);
    this.timer = null;
    this.stopWatchingPresence?.();
    this.stopWatchingPresence = null;
    for (const type of ACTIVITY_EVENTS) this.window?.removeEventListener(type, this.onInput, { capture: true });
    for (const type of GESTURE_EVENTS) this.window?.removeEventListener(type, this.onGesture, { capture: true });
  }
}
