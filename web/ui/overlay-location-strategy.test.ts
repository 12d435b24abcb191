import { APP_BASE_HREF, Location, LocationStrategy, PlatformLocation } from '@angular/common';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { describe, expect, it, vi } from 'vitest';

import { OVERLAY_HISTORY_HOST, OverlayBackStack, type OverlayHistoryHost } from './overlay-back-stack';
import { OverlayLocationStrategy } from './overlay-location-strategy';

/**
 * A window as the browser's is: its popstate listeners run in the order they were added, capture
 * or not, so the router's, added at start, runs before the overlay stack's.
 */
function browserWindow() {
  const listeners: ((event: Event) => void)[] = [];
  let state: Record<string, unknown> = { navigationId: 1 };
  const host: OverlayHistoryHost = {
    history: {
      get state() {
        return state;
      },
      pushState: (next: Record<string, unknown>) => void (state = next),
      back: vi.fn(),
    },
    addEventListener: (_type, listener) => void listeners.push(listener),
    removeEventListener: () => {},
  };
  const platform = {
    pathname: '/sale',
    search: '',
    hash: '',
    getBaseHrefFromDOM: () => '/',
    onPopState: (fn: (event: Event) => void) => (listeners.push(fn), () => {}),
    onHashChange: () => () => {},
  };
  /** The history lands on the entry under the one in force. */
  const pop = () => {
    state = { navigationId: 1 };
    const event = new Event('popstate');
    for (const listener of listeners) {
      listener(event);
      if (event.cancelBubble) break;
    }
  };
  return { host, platform, pop };
}

describe('OverlayLocationStrategy', () => {
  // The router would follow the stack's step to the URL it lands on: after a table's sale, back to
  // the table's sale page the register has just left.
  it("keeps the overlay stack's own steps back from the router and hands it the cashier's Back", () => {
    const w = browserWindow();
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: PlatformLocation, useValue: w.platform },
        { provide: APP_BASE_HREF, useValue: '/' },
        { provide: LocationStrategy, useClass: OverlayLocationStrategy },
        { provide: OVERLAY_HISTORY_HOST, useValue: w.host },
      ],
    });
    const heard = vi.fn();
    TestBed.inject(Location).subscribe(heard);
    const stack = TestBed.inject(OverlayBackStack);

    // An overlay goes: the stack steps back over its entry.
    stack.register(() => {})();
    expect(w.host.history.back).toHaveBeenCalledOnce();
    w.pop();
    expect(heard).not.toHaveBeenCalled();

    w.pop();
    expect(heard).toHaveBeenCalledOnce();
  });
});
