import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';

import { POS_STORE } from '../store';
import { AppComponent } from './app.component';
import { POS_PRINTER, ReceiptPrinter } from './neighbours';

@Component({ template: 'page' })
class Page {}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function setup() {
  TestBed.configureTestingModule({
    providers: [
      provideRouter([
        { path: 'slow/:ms', component: Page, canActivate: [(r) => sleep(Number(r.params['ms'])).then(() => true)] },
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
  return { router: TestBed.inject(Router), root, shown };
}

describe('AppComponent', () => {
  it('hosts the router outlet and then the receipt prompt', () => {
    const { root } = setup();
    expect([...root.children].map((e) => e.tagName.toLowerCase()).slice(0, 2)).toEqual(['router-outlet', 'app-receipt-prompt']);
  });

  it('shows nothing for a quick navigation, the bar after 80 ms, the overlay after 450 ms, and clears both at the end', async () => {
    const { router, shown } = setup();
    await router.navigateByUrl('/slow/30');
    await sleep(100);
    expect(shown()).toEqual({ bar: false, overlay: false });

    const slow = router.navigateByUrl('/slow/1500');
    await sleep(200);
    expect(shown()).toEqual({ bar: true, overlay: false });
    await sleep(500);
    expect(shown()).toEqual({ bar: true, overlay: true });
    await slow;
    expect(shown()).toEqual({ bar: false, overlay: false });
  });

  it('clears the indicators when a page cannot be loaded', async () => {
    const { router, shown } = setup();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await router.navigateByUrl('/broken').catch(() => {});
    await sleep(500);
    expect(shown()).toEqual({ bar: false, overlay: false });
  });
});
