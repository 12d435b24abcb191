import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { OVERLAY_HISTORY_HOST, OverlayBackStack, type OverlayClose, type OverlayRelease } from './overlay-back-stack';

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
      // The question's page goes away while the router is still opening the next: the history is the router's now.
      release();
      expect(host.history.back).not.toHaveBeenCalled();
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
    expect(host.history.back).not.toHaveBeenCalled();
  });
});
