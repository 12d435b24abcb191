import { DOCUMENT, DestroyRef, Injectable, InjectionToken, inject } from '@angular/core';
import { NavigationCancel, NavigationEnd, NavigationError, NavigationSkipped, NavigationStart, Router } from '@angular/router';

/** The window's history and its popstate event, as far as the overlay stack uses them. */
export interface OverlayHistoryHost {
  readonly history: Pick<History, 'state' | 'pushState' | 'back'>;
  addEventListener(type: 'popstate', listener: (event: Event) => void, options?: boolean): void;
  removeEventListener(type: 'popstate', listener: (event: Event) => void, options?: boolean): void;
}

export const OVERLAY_HISTORY_HOST = new InjectionToken<OverlayHistoryHost | null>('OVERLAY_HISTORY_HOST', {
  providedIn: 'root',
  factory: () => (typeof window !== 'undefined' && window.history ? window : null),
});

/**
 * Why an overlay is asked to close: the device's Back, the Escape key, its page being left, or a
 * click outside an overlay that closes on one.
 */
export type OverlayCloseReason = 'back' | 'escape' | 'leave' | 'outside';

/**
 * Closes an overlay, its own cancel. It returns false when the overlay cannot close now (the
 * terminal is working, a print runs); on Back and on Escape it then keeps its place and the page
 * stays where it is.
 */
export type OverlayClose = (why: OverlayCloseReason) => boolean | void;

export interface OverlayOptions {
  /**
   * The overlay belongs to the work rather than to its page, so it goes with the page the register
   * itself moves on to (the receipt question after a table's sale) and is on that page's Back.
   * Back and a page the cashier goes back to close it as any other.
   */
  readonly followsPage?: () => boolean;
  /**
   * Escape is this overlay's cancel too: while it is the topmost, the stack hears Escape before
   * anything else on the page and closes it. Without it Escape is left to the focused control
   * inside the overlay (a search box clears itself) and goes no further; with the focus anywhere
   * else it reaches nothing.
   */
  readonly escape?: () => boolean;
  /**
   * A press outside this overlay, while it is the topmost, reaches nothing, and its click runs the
   * cancel. Without it a press outside is left to the page (a dialog's backdrop closes it itself).
   */
  readonly outside?: () => boolean;
  /** What the overlay shows: a key or a press inside it is the overlay's. */
  readonly element?: Element;
}

export type OverlayRelease = () => void;

interface OverlayEntry {
  id: number;
  readonly close: OverlayClose;
  readonly followsPage: () => boolean;
  readonly escape: () => boolean;
  readonly outside: () => boolean;
  readonly element: Element | null;
  /** Its history entry has been added. */
  pushed: boolean;
}

type HistoryState = Record<string, unknown> | null;

/**
 * The overlays of the page, the topmost last: Back and Escape go to the topmost's own cancel, and
 * a press is the topmost's too, none of the page's keys or the overlays' under it deciding it.
 *
 * Each overlay gets a history entry on the same URL, marked with its id and with this interface's
 * run (a reload starts a new one); the rest of the state (the router's) is kept, so the router
 * finds nothing to do on them. An entry whose overlay has gone is stepped over as soon as it is the
 * one in force and the history is still, so however many overlays close, in whatever order, the
 * history is left as it was before they opened.
 *
 * A Back that lands on another page's entry is followed by the router, which ends its navigation by
 * writing the state it restored (marks and all) onto the entry in force: the stack moves the
 * history only once that navigation has ended, so the marks land back on the dead entry they came
 * from and are stepped over with it, never on the page's own entry.
 */
@Injectable({ providedIn: 'root' })
export class OverlayBackStack {
  private readonly host: OverlayHistoryHost | null = inject(OVERLAY_HISTORY_HOST);
  private readonly run = Math.random().toString(36).slice(2);
  private readonly overlays: OverlayEntry[] = [];
  /** Overlays waiting for their history entry until the history is still. */
  private deferred: OverlayEntry[] = [];
  /** A step back this stack took itself and whose popstate has not come yet. */
  private stepping = false;
  /** Navigations held until that step has landed. */
  private landed: (() => void)[] = [];
  /** The popstates of the stack's own steps, told apart by whichever listener hears them first. */
  private readonly ownSteps = new WeakSet<Event>();
  /** A Back the router has yet to follow: it starts its navigation a task after the popstate. */
  private following = false;
  /** The router's navigation that is under way (its id), which the history must not be moved under. */
  private navigation: number | null = null;
  private nextId = 1;
  private readonly onPopState = (event: Event) => this.popState(event);
  private readonly onKeydown = (event: Event) => this.keydown(event as KeyboardEvent);
  private readonly onPress = (event: Event) => this.press(event);
  /** Escapes left to the focused control inside the topmost overlay, which go no further than that overlay. */
  private readonly keptInside = new WeakSet<Event>();
  private readonly onKeyLeavingOverlay = (event: Event) => {
    if (this.keptInside.has(event)) event.stopPropagation();
  };
  private readonly window: Window | null = inject(DOCUMENT).defaultView;
  private hearingPresses = false;
  private destroyed = false;

  constructor() {
    const router = inject(Router);
    const events = router.events.subscribe((event) => {
      if (event instanceof NavigationStart) {
        const throughHistory = event.navigationTrigger === 'popstate';
        // The router moves the history itself, or writes its state onto the entry in force when it
        // follows it; meanwhile the stack keeps still.
        this.navigation = event.id;
        if (throughHistory) this.following = false;
        if (pathOf(event.url) !== pathOf(router.url)) this.leave(throughHistory, !throughHistory);
      } else if (
        (event instanceof NavigationEnd || event instanceof NavigationCancel || event instanceof NavigationError || event instanceof NavigationSkipped) &&
        event.id === this.navigation
      ) {
        this.navigation = null;
        this.settle();
      }
    });
    // Heard before the page's listeners, which never hear of the stack's own steps. The router's
    // listener is on the window already, and a window calls its listeners in the order they came,
    // capture or not: the router's location strategy asks `ownStep` instead (`OverlayLocationStrategy`).
    // The keys are heard before any key handler of the page, so that Escape closes the topmost overlay only.
    this.host?.addEventListener('popstate', this.onPopState, true);
    this.window?.addEventListener('keydown', this.onKeydown, true);
    inject(DestroyRef).onDestroy(() => {
      events.unsubscribe();
      this.destroyed = true;
      this.stepLanded();
      this.host?.removeEventListener('popstate', this.onPopState, true);
      this.window?.removeEventListener('keydown', this.onKeydown, true);
      for (const entry of this.overlays) entry.element?.removeEventListener('keydown', this.onKeyLeavingOverlay);
      if (this.hearingPresses) for (const type of PRESSES) this.window?.removeEventListener(type, this.onPress, true);
    });
  }

  register(close: OverlayClose, options: OverlayOptions = {}): OverlayRelease {
    const entry: OverlayEntry = {
      id: this.nextId++,
      close,
      followsPage: options.followsPage ?? (() => false),
      escape: options.escape ?? (() => false),
      outside: options.outside ?? (() => false),
      element: options.element ?? null,
      pushed: false,
    };
    entry.element?.addEventListener('keydown', this.onKeyLeavingOverlay);
    if (options.outside?.()) this.hearPresses();
    this.overlays.push(entry);
    this.deferred.push(entry);
    this.settle();
    return () => this.release(entry);
  }

  /** The history may move: no step of its own or navigation of the router's is under way or due. */
  private still(): boolean {
    return this.host !== null && !this.destroyed && !this.stepping && !this.following && this.navigation === null;
  }

  /** Steps over a dead entry in force, or else gives the waiting overlays their entries. */
  private settle(): void {
    if (!this.still()) return;
    if (this.deadInForce()) {
      this.stepping = true;
      this.host!.history.back();
      return;
    }
    const waiting = this.deferred;
    this.deferred = [];
    // In the order they lie, so that the topmost's entry is the last.
    for (const entry of this.overlays) if (waiting.includes(entry)) this.pushEntry(entry);
  }

  private pushEntry(entry: OverlayEntry): void {
    const state = this.host!.history.state as HistoryState;
    this.host!.history.pushState({ ...state, posOverlay: entry.id, posRun: this.run }, '');
    entry.pushed = true;
  }

  /** The id the history entry in force is marked with in this run; 0 for an entry of none. */
  private currentOverlayId(): number {
    const state = this.host?.history.state as HistoryState;
    const mark = state?.['posOverlay'];
    return typeof mark === 'number' && state?.['posRun'] === this.run ? mark : 0;
  }

  /** The entry in force is an overlay's whose overlay has gone (or one of an earlier run). */
  private deadInForce(): boolean {
    const state = this.host?.history.state as HistoryState;
    if (typeof state?.['posOverlay'] !== 'number') return false;
    const id = this.currentOverlayId();
    return !this.overlays.some((entry) => entry.pushed && entry.id === id);
  }

  /**
   * Resolves once no step back of the stack's own is on its way. The history goes back some time
   * after it is asked to: an entry the router pushed meanwhile would be the one the step then goes
   * back from, leaving the address on the page the register has just left while the router, which
   * never hears the step, stays on the new one. A navigation waits for this before it writes the
   * address (`overlayStepLanded`).
   */
  afterOwnStep(): true | Promise<true> {
    if (!this.stepping) return true;
    return new Promise((resolve) => this.landed.push(() => resolve(true)));
  }

  private stepLanded(): void {
    this.stepping = false;
    const held = this.landed;
    this.landed = [];
    for (const go of held) go();
  }

  /**
   * The popstate is the landing of a step back the stack took itself: nothing else is to follow
   * it. Asked by the stack and by the router's location strategy, in either order.
   */
  ownStep(event: Event): boolean {
    if (this.ownSteps.has(event)) return true;
    if (!this.stepping) return false;
    this.ownSteps.add(event);
    return true;
  }

  private popState(event: Event): void {
    if (this.ownStep(event)) {
      event.stopImmediatePropagation();
      this.stepping = false;
      // A navigation waiting for the step lands on the page's own entry, past every dead one.
      if (this.navigation !== null && this.stepOverDead()) return;
      this.stepLanded();
      this.settle();
      return;
    }
    const current = this.currentOverlayId();
    const kept: OverlayEntry[] = [];
    while (this.overlays.length > 0) {
      const top = this.overlays[this.overlays.length - 1];
      if (!top.pushed || top.id <= current) break;
      this.overlays.pop();
      if (this.closeOne(top, 'back') === false) kept.unshift(top);
    }
    // An overlay that cannot close now keeps its place: it takes a new entry on top, so the page stays.
    for (const entry of kept) {
      this.overlays.push(entry);
      this.repush(entry);
    }
    // The router follows the popstate a task later (its navigation, if the URL differs, ends by
    // writing the restored state onto the entry in force): the history stays still until then.
    this.following = true;
    setTimeout(() =>
      setTimeout(() => {
        this.following = false;
        this.settle();
      }),
    );
  }

  /** Steps back when the entry in force is a dead one (true); the step's landing is awaited. */
  private stepOverDead(): boolean {
    if (this.host === null || this.destroyed || this.stepping || this.following || !this.deadInForce()) return false;
    this.stepping = true;
    this.host.history.back();
    return true;
  }

  /** The overlay's entry is no longer the one it needs: it takes a new one, on top, once the history is still. */
  private repush(entry: OverlayEntry): void {
    entry.id = this.nextId++;
    entry.pushed = false;
    if (!this.deferred.includes(entry)) this.deferred.push(entry);
  }

  /**
   * Escape, heard before anything else on the page, is the topmost overlay's and never a page's key
   * while an overlay is open: its cancel, when Escape is its; else the focused control's inside it
   * (it goes no further than the overlay), and nothing's when the focus is elsewhere. A held Escape
   * closes one overlay, not the ones below it too.
   */
  private keydown(event: KeyboardEvent): void {
    if (event.key !== 'Escape' || event.isComposing) return;
    const top = this.overlays.at(-1);
    if (!top) return;
    if (!top.escape() && inside(top, event.target)) {
      this.keptInside.add(event);
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    if (top.escape() && !event.repeat) this.closeOne(top, 'escape');
  }

  /** The window hears every press first, once an overlay that closes on a press outside it has opened. */
  private hearPresses(): void {
    if (this.hearingPresses || this.destroyed) return;
    this.hearingPresses = true;
    for (const type of PRESSES) this.window?.addEventListener(type, this.onPress, true);
  }

  /**
   * A press is the topmost overlay's, whatever lies beneath: inside it, it reaches what it was
   * made on; outside one that closes on such a press it reaches nothing, and its click runs that
   * overlay's cancel. The overlays under the topmost have no say while it is open.
   */
  private press(event: Event): void {
    const top = this.overlays.at(-1);
    if (!top || !top.outside() || inside(top, event.target)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type === 'click') this.closeOne(top, 'outside');
  }

  private closeOne(entry: OverlayEntry, why: OverlayCloseReason): boolean | void {
    try {
      return entry.close(why);
    } catch (err) {
      // One overlay's failing close must not leave the ones below it open over the page.
      console.error('[overlay] closing an overlay failed', err);
      return undefined;
    }
  }

  /**
   * The page is being left: every overlay closes as its cancel, the topmost first, so no question
   * follows the cashier to another page. A move the register makes itself takes along those that
   * follow the work, unless `all` (going back through the history, or to the lock screen): each
   * takes a new entry on the page moved to, so that page's Back closes it.
   *
   * On a move the register makes itself (`stepOver`: a link of the menu, the end of a sale) the
   * entries the overlays leave behind are stepped over before the router adds the next page's
   * entry, which waits for the step (`overlayStepLanded`): the next page's entry then follows the
   * old page's own, so Back and Forward go between the two pages with no dead entry in between.
   * Going back through the history leaves them to be stepped over when the history reaches them.
   */
  private leave(all: boolean, stepOver: boolean): void {
    for (const entry of [...this.overlays].reverse()) {
      if (!all && entry.followsPage()) continue;
      this.overlays.splice(this.overlays.indexOf(entry), 1);
      this.closeOne(entry, 'leave');
    }
    this.deferred = this.deferred.filter((entry) => this.overlays.includes(entry));
    for (const entry of this.overlays) this.repush(entry);
    if (stepOver) this.stepOverDead();
  }

  /**
   * The register is being locked or signed out, and leaves for the lock screen next: every overlay
   * closes as its cancel, the topmost first, those that follow the work too, so nothing the last
   * operator had open stays over the lock screen for the next to answer. Their history entries are
   * left to that navigation, as when a page is left.
   */
  closeAll(): void {
    this.leave(true, false);
  }

  private release(entry: OverlayEntry): void {
    entry.element?.removeEventListener('keydown', this.onKeyLeavingOverlay);
    const at = this.overlays.indexOf(entry);
    if (at < 0) return;
    this.overlays.splice(at, 1);
    this.deferred = this.deferred.filter((e) => e !== entry);
    this.settle();
  }
}

/**
 * A guard for every route: the navigation waits until the overlay stack's own step back has
 * landed, before the router writes the address.
 */
export function overlayStepLanded(): true | Promise<true> {
  return inject(OverlayBackStack).afterOwnStep();
}

/** The presses an overlay that closes on a press outside it keeps from the page. */
const PRESSES = ['pointerdown', 'mousedown', 'click'] as const;

function inside(entry: OverlayEntry, target: EventTarget | null): boolean {
  return entry.element !== null && target instanceof Node && entry.element.contains(target);
}

function pathOf(url: string): string {
  return url.split(/[?#]/, 1)[0];
}
