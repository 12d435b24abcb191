import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { NavigationEnd, NavigationSkipped, NavigationStart, Router, type Event as RouterEvent, provideRouter } from '@angular/router';
import { Subject } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';

import { OVERLAY_HISTORY_HOST, OverlayBackStack, overlayStepLanded, type OverlayClose, type OverlayHistoryHost, type OverlayRelease } from './overlay-back-stack';

/** Runs a history step and waits for the popstate event it causes. */
function popped(step: () => void): Promise<void> {
  return new Promise((resolve) => {
    window.addEventListener('popstate', () => resolve(), { once: true });
    step();
  });
}

const back = () => popped(() => history.back());
const PAGE = { navigationId: 7 };
const BEFORE = { page: 'before' };
const mark = () => history.state?.posOverlay as number | undefined;
/** Waits until the history entry in force is the page's own, without any overlay mark. */
const onPage = () => vi.waitFor(() => expect(history.state).toEqual(PAGE));

describe('OverlayBackStack on the window history', () => {
  let stack: OverlayBackStack;

  beforeEach(() => {
    // The page before this one, then this page's own entry.
    history.replaceState(BEFORE, '');
    history.pushState(PAGE, '');
    stack = TestBed.inject(OverlayBackStack);
  });

  afterEach(async () => {
    // Leave the shared history where this test found it, without any overlay marks.
    while (history.state?.posOverlay !== undefined) await back();
  });

  it('closes only the topmost overlay on each Back, keeping the router state and the URL', async () => {
    const url = location.href;
    const closed: string[] = [];
    stack.register(() => void closed.push('lower'));
    stack.register(() => void closed.push('upper'));
    expect(history.state).toMatchObject({ ...PAGE, posOverlay: 2 });
    expect(location.href).toBe(url);

    await back();
    expect(closed).toEqual(['upper']);
    await back();
    expect(closed).toEqual(['upper', 'lower']);
    expect(history.state).toEqual(PAGE);
    await back();
    expect(history.state).toEqual(BEFORE);
  });

  it('closes every overlay a jump back passes over', async () => {
    const closed: number[] = [];
    for (const n of [1, 2, 3]) stack.register(() => void closed.push(n));
    await popped(() => history.go(-3));
    expect(closed).toEqual([3, 2, 1]);
  });

  type Open = () => OverlayRelease;
  const releases: [string, (open: Open) => Promise<void> | void][] = [
    ['one, by its owner', (open) => open()()],
    ['two, the upper first and the lower once the history has moved', async (open) => {
      const lower = open();
      const lowerMark = mark();
      const upper = open();
      upper();
      await vi.waitFor(() => expect(mark()).toBe(lowerMark));
      lower();
    }],
    ['two, the lower first while the upper is still open', async (open) => {
      const lower = open();
      const upper = open();
      lower();
      expect(mark()).toBeDefined();
      upper();
    }],
    ['two in one tick, the upper first', (open) => {
      const lower = open();
      const upper = open();
      upper();
      lower();
    }],
    ['two in one tick, the lower first', (open) => {
      const lower = open();
      const upper = open();
      lower();
      upper();
    }],
    // A sale on a phone: the pay screen goes as the receipt question comes, in either order.
    ['one released as the next opens in the same tick, then the next', async (open) => {
      const pay = open();
      pay();
      const question = open();
      await vi.waitFor(() => expect(mark()).toBeDefined());
      question();
    }],
    ['one opened over the other, then the lower released, then the upper', (open) => {
      const pay = open();
      const question = open();
      pay();
      question();
    }],
  ];

  it.each(releases)('leaves the history as it was when released: %s', async (_case, run) => {
    const close = vi.fn();
    await run(() => stack.register(close));
    await onPage();
    // No dead press: the next Back leaves the page, and nothing was closed by the stack's own steps.
    await back();
    expect(history.state).toEqual(BEFORE);
    expect(close).not.toHaveBeenCalled();
  });

  it('closes three overlays from the top by Escape, by Back and by a cancel of its own, and the history is as it was', async () => {
    const closed: string[] = [];
    const open = (name: string) => {
      const release: OverlayRelease = stack.register(
        (why) => {
          closed.push(`${name} ${why}`);
          release();
        },
        { escape: () => true },
      );
      return release;
    };
    const cancelLowest = open('party');
    open('keypad');
    open('question');
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    expect(closed).toEqual(['question escape']);
    await vi.waitFor(() => expect(mark()).toBe(2));
    await back();
    expect(closed).toEqual(['question escape', 'keypad back']);
    cancelLowest();
    await onPage();
    await back();
    expect(history.state).toEqual(BEFORE);
    expect(closed).toEqual(['question escape', 'keypad back']);
  });

  it('steps over the entry of an overlay that has gone when Back lands on it', async () => {
    const lower = vi.fn();
    const releaseLower = stack.register(lower);
    const upper = vi.fn();
    stack.register(upper);
    releaseLower();

    await back();
    expect(upper).toHaveBeenCalledOnce();
    await onPage();
    expect(lower).not.toHaveBeenCalled();
  });

  it('steps over an overlay entry left by an earlier run of the page before it adds its own', async () => {
    history.pushState({ ...PAGE, posOverlay: 4, posRun: 'before-reload' }, '');
    const release = stack.register(() => {});
    await vi.waitFor(() => expect(mark()).toBe(1));
    release();
    await onPage();
    await back();
    expect(history.state).toEqual(BEFORE);
  });

  it('keeps an overlay that cannot close now: Back leaves the page where it is, until it can close', async () => {
    let closable = false;
    const close = vi.fn<OverlayClose>(() => closable);
    const release = stack.register(close);

    await back();
    expect(close).toHaveBeenCalledExactlyOnceWith('back');
    // It has an entry again, so the next Back is its too.
    await vi.waitFor(() => expect(mark()).toBe(2));
    await back();
    expect(close).toHaveBeenCalledTimes(2);
    await vi.waitFor(() => expect(mark()).toBe(3));

    closable = true;
    await back();
    expect(close).toHaveBeenCalledTimes(3);
    expect(history.state).toEqual(PAGE);
    release();
    await back();
    expect(history.state).toEqual(BEFORE);
  });

  it('gives an overlay opened during its own step back its entry only after that step, which no one else hears', async () => {
    const heard = vi.fn();
    window.addEventListener('popstate', heard);
    const first = stack.register(() => {});
    const second = vi.fn();
    first();
    stack.register(second);
    // Not pushed yet: the step back is still on its way.
    expect(mark()).toBe(1);
    await vi.waitFor(() => expect(mark()).toBe(2));
    expect(second).not.toHaveBeenCalled();
    expect(heard).not.toHaveBeenCalled();
    window.removeEventListener('popstate', heard);

    await back();
    expect(second).toHaveBeenCalledOnce();
  });

  it('never reuses an id, and drops a deferred overlay released before its entry was added', async () => {
    stack.register(() => {})();
    stack.register(() => {})();
    await onPage();
    stack.register(() => {});
    expect(mark()).toBe(3);
  });

  it('goes on closing the overlays below one whose close fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const lower = vi.fn();
    stack.register(lower);
    stack.register(() => {
      throw new Error('broken');
    });
    await popped(() => history.go(-2));
    expect(lower).toHaveBeenCalledOnce();
  });
});

@Component({ template: '' })
class Blank {}

describe('OverlayBackStack when the page is left', () => {
  /** A history of its own: the router's location in a test does not touch the window's. */
  function fakeHistory() {
    const history = {
      state: { navigationId: 1 } as Record<string, unknown>,
      pushState: vi.fn((state: Record<string, unknown>) => void (history.state = state)),
      back: vi.fn(),
    };
    return { history, addEventListener: vi.fn(), removeEventListener: vi.fn() };
  }

  it('closes every overlay as its cancel, the topmost first, and leaves the one that follows the work when the register moves on', async () => {
    const host = fakeHistory();
    let release: OverlayRelease = () => {};
    const movedOn = () => {
      // The question's page goes away while the router is still opening the next: the stack has
      // taken its one step over the entries left behind, and takes no other.
      release();
      expect(host.history.back).toHaveBeenCalledOnce();
      host.history.state = { navigationId: 3 };
      return true;
    };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: 'sale', component: Blank }, { path: 'shift', component: Blank, canActivate: [movedOn] }]),
        { provide: OVERLAY_HISTORY_HOST, useValue: host },
      ],
    });
    const router = TestBed.inject(Router);
    await router.navigateByUrl('/sale');
    const stack = TestBed.inject(OverlayBackStack);
    const closed: string[] = [];
    release = stack.register(() => void closed.push('question'));
    stack.register(() => void closed.push('receipt'), { followsPage: () => true });
    stack.register((why) => void closed.push(`approval ${why}`));
    expect(host.history.pushState).toHaveBeenCalledTimes(3);

    await router.navigateByUrl('/sale?miz=2');
    expect(closed).toEqual([]);
    expect(await router.navigateByUrl('/shift')).toBe(true);
    expect(closed).toEqual(['approval leave', 'question']);
    expect(host.history.back).toHaveBeenCalledOnce();
  });
});

/**
 * A window of its own, its history a list of entries, and a router over it that behaves as
 * Angular's does: it follows a popstate a task later and, when the URL differs, ends its navigation
 * by writing the state it restored onto the entry in force; its own navigations push an entry.
 * Its navigations take a few tasks, as guards and lazy pages do on a slow phone.
 */
interface FakeWindowOptions {
  /** Tasks a step back takes to land: a slow phone's can outlast a navigation started after it. */
  readonly backTasks?: number;
  /**
   * Which entry a step back lands on when an entry was pushed while it was on its way: the one
   * before the entry in force when it was asked for, or the one before the entry in force when it lands.
   */
  readonly backFrom?: 'asked' | 'landing';
  /** The router's guards, run before it writes the address, as Angular's are. */
  readonly guards?: (() => boolean | Promise<boolean>)[];
}

function fakeWindow(start: string[], options: FakeWindowOptions = {}) {
  const target = new EventTarget();
  const entries = start.map((url, i) => ({ url, state: { navigationId: i + 1 } as Record<string, unknown> }));
  let at = entries.length - 1;
  let navigationId = entries.length;
  const events = new Subject<RouterEvent>();
  const settle = async (tasks = 3) => {
    for (let i = 0; i < tasks; i++) await new Promise((resolve) => setTimeout(resolve));
  };
  const history = {
    get state() {
      return structuredClone(entries[at].state);
    },
    pushState(state: Record<string, unknown>, _title: string, url = entries[at].url) {
      entries.splice(at + 1);
      entries.push({ url, state: structuredClone(state) });
      at++;
    },
    replaceState(state: Record<string, unknown>, _title: string, url = entries[at].url) {
      entries[at] = { url, state: structuredClone(state) };
    },
    back() {
      const asked = at;
      void settle(options.backTasks ?? 1).then(() => {
        at = Math.max(0, (options.backFrom === 'asked' ? asked : at) - 1);
        target.dispatchEvent(new Event('popstate'));
      });
    },
    forward() {
      void settle().then(() => {
        at = Math.min(entries.length - 1, at + 1);
        target.dispatchEvent(new Event('popstate'));
      });
    },
  };
  const win = Object.assign(target, { history }) as unknown as OverlayHistoryHost & EventTarget;
  let url = entries[at].url;
  const router = {
    events,
    get url() {
      return url;
    },
    async navigateByUrl(to: string) {
      const id = ++navigationId;
      events.next(new NavigationStart(id, to, 'imperative'));
      for (const guard of options.guards ?? []) await guard();
      await settle();
      history.pushState({ navigationId: id }, '', to);
      url = to;
      events.next(new NavigationEnd(id, to, to));
    },
  };
  /** The router follows the history, after the stack heard the popstate first. */
  const follow = () =>
    target.addEventListener('popstate', () => {
      const to = entries[at].url;
      const { navigationId: _old, ...restored } = history.state;
      setTimeout(async () => {
        const id = ++navigationId;
        if (to === url) return void events.next(new NavigationSkipped(id, to, 'same URL'));
        events.next(new NavigationStart(id, to, 'popstate'));
        await settle();
        history.replaceState({ ...restored, navigationId: id }, '', to);
        url = to;
        events.next(new NavigationEnd(id, to, to));
      });
    });
  /** Back as the device gives it, once the history has come to rest. */
  const pressBack = async () => {
    history.back();
    await settle(12);
  };
  const pressForward = async () => {
    history.forward();
    await settle(12);
  };
  const inForce = () => ({ url: entries[at].url, marked: 'posOverlay' in entries[at].state });
  return {
    win,
    router,
    follow,
    pressBack,
    pressForward,
    settle: () => settle(12),
    inForce,
    entries: () => entries.slice(0, at + 1).map((e) => e.url),
    /** Every entry, those Forward goes to included. */
    allEntries: () => entries.map((e) => e.url),
  };
}

describe('OverlayBackStack with the router following the history', () => {
  function mount(start: string[], options: FakeWindowOptions = {}) {
    const w = fakeWindow(start, options);
    TestBed.configureTestingModule({
      providers: [
        { provide: OVERLAY_HISTORY_HOST, useValue: w.win },
        { provide: Router, useValue: w.router },
      ],
    });
    const stack = TestBed.inject(OverlayBackStack);
    return { ...w, stack };
  }

  it('leaves no entry of the menu between a page and the one its link opens, so Back and Forward go between the two', async () => {
    const w = mount(['/login', '/sale'], { guards: [() => TestBed.runInInjectionContext(overlayStepLanded)] });
    // The menu is open when one of its links is taken: the stack steps over its entry before the next page's comes.
    w.stack.register(() => {});
    w.follow();
    await w.router.navigateByUrl('/shift');
    expect(w.entries()).toEqual(['/login', '/sale', '/shift']);

    await w.pressBack();
    expect(w.inForce()).toEqual({ url: '/sale', marked: false });
    expect(w.router.url).toBe('/sale');
    await w.pressForward();
    expect(w.inForce()).toEqual({ url: '/shift', marked: false });
    expect(w.router.url).toBe('/shift');
    await w.pressBack();
    expect(w.router.url).toBe('/sale');

    // The customer picker, opened and then closed by its cancel: the register stays on the sale page.
    const picker = vi.fn();
    const release = w.stack.register(picker);
    await w.settle();
    expect(w.inForce()).toEqual({ url: '/sale', marked: true });
    release();
    await w.settle();
    expect(w.entries()).toEqual(['/login', '/sale']);
    expect(w.inForce()).toEqual({ url: '/sale', marked: false });
    expect(picker).not.toHaveBeenCalled();
  });

  it('steps over the entries of several overlays left open by a link, and of one that follows the work, before the next page comes', async () => {
    const w = mount(['/sale'], { guards: [() => TestBed.runInInjectionContext(overlayStepLanded)] });
    w.follow();
    w.stack.register(() => {});
    w.stack.register(() => {}, { followsPage: () => true });
    w.stack.register(() => {});
    await w.settle();
    expect(w.entries()).toEqual(['/sale', '/sale', '/sale', '/sale']);
    await w.router.navigateByUrl('/miz');
    await w.settle();
    // The one that follows has its entry on the new page.
    expect(w.allEntries()).toEqual(['/sale', '/miz', '/miz']);
    expect(w.inForce()).toEqual({ url: '/miz', marked: true });
  });

  it('puts an overlay that follows the register to another page on that page: one Back closes it and keeps the page', async () => {
    const w = mount(['/miz', '/sale?miz=1']);
    w.follow();
    const why: string[] = [];
    const question = w.stack.register((reason) => void why.push(reason), { followsPage: () => true });
    await w.router.navigateByUrl('/miz');
    await w.settle();
    expect(w.inForce()).toEqual({ url: '/miz', marked: true });

    await w.pressBack();
    expect(why).toEqual(['back']);
    expect(w.inForce()).toEqual({ url: '/miz', marked: false });
    expect(w.router.url).toBe('/miz');
    question();
    await w.settle();
    expect(w.inForce()).toEqual({ url: '/miz', marked: false });
  });

  // On a phone the pay screen closes as the sale is stored and the register goes on to the tables
  // page at once: the stack's step over the pay screen's entry is still on its way then.
  it.each(['asked', 'landing'] as const)(
    "takes the register to the tables page after a table's sale although its step over the pay screen is still on its way (lands from the entry %s)",
    async (backFrom) => {
      const w = mount(['/miz', '/sale?miz=1'], { backTasks: 6, backFrom, guards: [() => TestBed.runInInjectionContext(overlayStepLanded)] });
      w.follow();
      const pay = w.stack.register(() => {});
      expect(w.inForce()).toEqual({ url: '/sale?miz=1', marked: true });

      pay();
      const why: string[] = [];
      w.stack.register((reason) => void why.push(reason), { followsPage: () => true });
      await w.router.navigateByUrl('/miz');
      await w.settle();
      expect(w.router.url).toBe('/miz');
      expect(w.inForce()).toEqual({ url: '/miz', marked: true });
      expect(w.entries()).toEqual(['/miz', '/sale?miz=1', '/miz', '/miz']);

      // One Back closes the receipt question and keeps the tables page.
      await w.pressBack();
      expect(why).toEqual(['back']);
      expect(w.inForce()).toEqual({ url: '/miz', marked: false });
      expect(w.router.url).toBe('/miz');
    },
  );
});

describe('Escape through the overlay stack', () => {
  function mount() {
    const w = fakeWindow(['/sale']);
    TestBed.configureTestingModule({
      providers: [
        { provide: OVERLAY_HISTORY_HOST, useValue: w.win },
        { provide: Router, useValue: w.router },
      ],
    });
    const stack = TestBed.inject(OverlayBackStack);
    const page = vi.fn();
    document.addEventListener('keydown', page);
    onTestFinished(() => document.removeEventListener('keydown', page));
    const press = (init: KeyboardEventInit = {}, on: Element = document.body) => {
      const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true, ...init });
      on.dispatchEvent(event);
      return event;
    };
    return { stack, page, press };
  }

  /** An overlay's element in the page, with a search field that hears its keys. */
  function overlayElement() {
    const element = document.createElement('section');
    const field = document.createElement('input');
    const heard = vi.fn();
    field.addEventListener('keydown', heard);
    element.append(field);
    document.body.append(element);
    onTestFinished(() => element.remove());
    return { element, field, heard };
  }

  type Given = { escape?: boolean; closes?: boolean; repeat?: boolean; key?: string; inField?: boolean };
  const cases: [string, Given, { upper: number; page: boolean; field?: boolean }][] = [
    ['goes to the topmost only, never the one under it or the page', { escape: true }, { upper: 1, page: false }],
    ['keeps the page under one that cannot close now', { escape: true, closes: false }, { upper: 1, page: false }],
    ['closes nothing when held down', { escape: true, repeat: true }, { upper: 0, page: false }],
    ['reaches the focused field inside an overlay that leaves it Escape, and goes no further', { escape: false, inField: true }, { upper: 0, page: false, field: true }],
    ['reaches nothing when such an overlay does not hold the focus', { escape: false }, { upper: 0, page: false }],
    ['leaves every other key to the page', { escape: true, key: 'Enter' }, { upper: 0, page: true }],
  ];

  it.each(cases)('%s', (_case, given, expected) => {
    const { stack, page, press } = mount();
    const { element, field, heard } = overlayElement();
    const lower = vi.fn();
    stack.register(lower, { escape: () => true });
    const upper = vi.fn<OverlayClose>(() => given.closes);
    stack.register(upper, { escape: () => given.escape ?? false, element });
    const event = press({ repeat: given.repeat, key: given.key ?? 'Escape' }, given.inField ? field : document.body);
    expect(upper).toHaveBeenCalledTimes(expected.upper);
    if (expected.upper) expect(upper).toHaveBeenCalledWith('escape');
    expect(lower).not.toHaveBeenCalled();
    expect(page).toHaveBeenCalledTimes(expected.page ? 1 : 0);
    expect(heard).toHaveBeenCalledTimes(expected.field ? 1 : 0);
    expect(event.defaultPrevented).toBe(!expected.page && !expected.field);
  });

  it('goes to the overlay under once the upper has gone, and to the page once none is open', () => {
    const { stack, page, press } = mount();
    const lower = vi.fn();
    const releaseLower = stack.register(lower, { escape: () => true });
    const releaseUpper = stack.register(() => {}, { escape: () => true });
    releaseUpper();
    press();
    expect(lower).toHaveBeenCalledExactlyOnceWith('escape');
    releaseLower();
    press();
    expect(page).toHaveBeenCalledOnce();
  });
});
