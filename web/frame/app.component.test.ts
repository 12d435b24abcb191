import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';

import { POS_STORE } from '../store';
import { AppComponent, PROGRESS_BAR_DELAY_MS, PROGRESS_OVERLAY_DELAY_MS } from './app.component';
import { POS_PRINTER, ReceiptPrinter } from './neighbours';

@Component({ template: 'page' })
class Page {}

function setup() {
  // Each navigation to "held/..." waits in its guard until the test lets it through.
  const gates: (() => void)[] = [];
  TestBed.configureTestingModule({
    providers: [
      provideRouter([
        { path: 'held/:n', component: Page, canActivate: [() => new Promise<boolean>((pass) => gates.push(() => pass(true)))] },
        { path: 'broken', loadComponent: () => Promise.reject(new Error('chunk missing')) },
      ]),
      { provide: POS_STORE, useValue: { getMeta: async () => ({ fontScale: 100 }), setMeta: async () => {} } },
      { provide: POS_PRINTER, useClass: ReceiptPrinter },
    ],
  });
  const fixture = TestBed.createComponent(AppComponent);
  fixture.detectChanges();
  const root = fixture.nativeElement as HTMLElement;
  const shown = () => {
    fixture.detectChanges();
    return { bar: !!root.querySelector('.route-progress'), overlay: !!root.querySelector('app-loading-overlay') };
  };
  /** Starts a navigation that stays under way until the returned function ends it. */
  const navigateHeld = async (n: number) => {
    const navigation = TestBed.inject(Router).navigateByUrl(`/held/${n}`);
    // The guard is reached through promises alone: no clock time passes before it.
    for (let turn = 0; gates.length === 0 && turn < 1000; turn++) await Promise.resolve();
    expect(gates).toHaveLength(1);
    const pass = gates.shift()!;
    return async () => {
      pass();
      await navigation;
    };
  };
  return { router: TestBed.inject(Router), root, shown, navigateHeld };
}

describe('AppComponent', () => {
  afterEach(() => vi.useRealTimers());

  it('hosts the router outlet and then the receipt prompt', () => {
    const { root } = setup();
    expect([...root.children].map((e) => e.tagName.toLowerCase()).slice(0, 2)).toEqual(['router-outlet', 'app-receipt-prompt']);
  });

  it('shows nothing for a quick navigation, the bar after 80 ms, the overlay after 450 ms, and clears both at the end', async () => {
    vi.useFakeTimers();
    const { shown, navigateHeld } = setup();
    const quick = await navigateHeld(1);
    await vi.advanceTimersByTimeAsync(PROGRESS_BAR_DELAY_MS - 1);
    expect(shown()).toEqual({ bar: false, overlay: false });
    await quick();
    await vi.advanceTimersByTimeAsync(PROGRESS_OVERLAY_DELAY_MS);
    expect(shown()).toEqual({ bar: false, overlay: false });

    const slow = await navigateHeld(2);
    await vi.advanceTimersByTimeAsync(PROGRESS_BAR_DELAY_MS);
    expect(shown()).toEqual({ bar: true, overlay: false });
    await vi.advanceTimersByTimeAsync(PROGRESS_OVERLAY_DELAY_MS - PROGRESS_BAR_DELAY_MS - 1);
    expect(shown()).toEqual({ bar: true, overlay: false });
    await vi.advanceTimersByTimeAsync(1);
    expect(shown()).toEqual({ bar: true, overlay: true });
    await slow();
    expect(shown()).toEqual({ bar: false, overlay: false });
  });

  it('clears the indicators when a page cannot be loaded', async () => {
    vi.useFakeTimers();
    const { router, shown } = setup();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await router.navigateByUrl('/broken').catch(() => {});
    await vi.advanceTimersByTimeAsync(PROGRESS_OVERLAY_DELAY_MS);
    expect(shown()).toEqual({ bar: false, overlay: false });
  });
});
