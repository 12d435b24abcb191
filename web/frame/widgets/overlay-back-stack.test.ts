import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { OverlayBackStack } from './overlay-back-stack';

/** Runs a history step and waits for the popstate event it causes. */
function popped(step: () => void): Promise<void> {
  return new Promise((resolve) => {
    window.addEventListener('popstate', () => resolve(), { once: true });
    step();
  });
}

const back = () => popped(() => history.back());

describe('OverlayBackStack on the window history', () => {
  let stack: OverlayBackStack;

  beforeEach(() => {
    history.replaceState({ navigationId: 7 }, '');
    stack = TestBed.inject(OverlayBackStack);
  });

  afterEach(async () => {
    // Leave the shared history where this test found it, without any overlay marks.
    while (history.state?.posOverlay !== undefined) await back();
  });

  it('closes only the topmost overlay on each Back, keeping the router state and the URL', async () => {
    const url = location.href;
    const closed: string[] = [];
    stack.register(() => closed.push('lower'));
    stack.register(() => closed.push('upper'));
    expect(history.state).toEqual({ navigationId: 7, posOverlay: 2 });
    expect(location.href).toBe(url);

    await back();
    expect(closed).toEqual(['upper']);
    await back();
    expect(closed).toEqual(['upper', 'lower']);
    expect(history.state).toEqual({ navigationId: 7 });
  });

  it('closes every overlay a jump back passes over', async () => {
    const closed: number[] = [];
    for (const n of [1, 2, 3]) stack.register(() => closed.push(n));
    await popped(() => history.go(-3));
    expect(closed).toEqual([3, 2, 1]);
  });

  it('removes the entry of an overlay closed by its owner, so the next Back is an ordinary one', async () => {
    const close = vi.fn();
    const release = stack.register(close);
    await popped(() => release());
    expect(history.state).toEqual({ navigationId: 7 });

    // The stack's own step back is not a Back: nothing is closed, and a second release does nothing.
    release();
    expect(close).not.toHaveBeenCalled();
  });

  it('keeps the entry without its mark when released with keepEntry', async () => {
    const lower = vi.fn();
    stack.register(lower);
    const upper = vi.fn();
    const release = stack.register(upper);
    release({ keepEntry: true });
    expect(history.state).toEqual({ navigationId: 7 });
    expect(lower).not.toHaveBeenCalled();

    // Back from the unmarked entry lands on the lower overlay's entry: nothing above it is open.
    await back();
    expect(lower).not.toHaveBeenCalled();
    expect(upper).not.toHaveBeenCalled();
    await back();
    expect(lower).toHaveBeenCalledOnce();
  });

  it('gives an overlay opened during its own step back its entry only after that step', async () => {
    const first = stack.register(() => {});
    const second = vi.fn();
    await popped(() => {
      first();
      stack.register(second);
      // Not pushed yet: the step back is still on its way.
      expect(history.state).toEqual({ navigationId: 7, posOverlay: 1 });
    });
    expect(second).not.toHaveBeenCalled();
    expect(history.state).toEqual({ navigationId: 7, posOverlay: 2 });

    await back();
    expect(second).toHaveBeenCalledOnce();
  });

  it('never reuses an id, and drops a deferred overlay released before its entry was added', async () => {
    const first = stack.register(() => {});
    await popped(() => {
      first();
      stack.register(() => {})();
    });
    expect(history.state).toEqual({ navigationId: 7 });
    stack.register(() => {});
    expect(history.state.posOverlay).toBe(3);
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
