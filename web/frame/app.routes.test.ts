import { Location } from '@angular/common';
import { Component, type Provider } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';

import type { Dastgah, Karbar } from '../store';
import { HeldOrdersService } from '../sale/held-orders.service';
import { DeviceSessionService, SyncService } from '../sync';
import { routes } from './app.routes';
import { OVERLAY_HISTORY_HOST, OverlayBackStack, type OverlayHistoryHost } from '../ui/overlay-back-stack';
import { OperatorSessionService } from './neighbours';

@Component({ template: '' })
class Root {}

interface Case {
  name: string;
  enrolled: boolean;
  naghsh?: string | null;
  locked?: boolean;
  bakhshha?: string[];
  url: string;
  ends: string;
}

const karbar = (naghsh: string | null | undefined) => ({ id: 'k1', name: 'رضا', naghsh, faal: true }) as unknown as Karbar;

async function navigate(c: Case, extra: Provider[] = [], before = () => {}) {
  const operator = c.naghsh === undefined ? null : karbar(c.naghsh);
  const operatorState = { operator: () => operator, locked: () => c.locked ?? false, logout: vi.fn(async () => {}) };
  TestBed.configureTestingModule({
    providers: [
      provideRouter(routes),
      {
        provide: DeviceSessionService,
        useValue: {
          isActivated: () => c.enrolled,
          dastgah: () => (c.bakhshha ? ({ bakhshha: c.bakhshha } as unknown as Dastgah) : null),
          deactivated: () => false,
        },
      },
      { provide: OperatorSessionService, useValue: operatorState },
      { provide: SyncService, useValue: { online: () => true, lastSyncAt: () => null, pendingCount: () => 0, errorCount: () => 0, oldestPendingAt: () => null } },
      { provide: HeldOrdersService, useValue: { count: () => 0 } },
      ...extra,
    ],
  });
  const router = TestBed.inject(Router);
  TestBed.createComponent(Root);
  before();
  await router.navigateByUrl(c.url);
  return { url: router.url, operatorState };
}

/** A history whose step back lands only when the test says so. */
function slowHistory() {
  const state: { current: Record<string, unknown> } = { current: { navigationId: 1 } };
  const host = Object.assign(new EventTarget(), {
    history: {
      get state() {
        return state.current;
      },
      pushState: (next: Record<string, unknown>) => void (state.current = next),
      back: vi.fn(),
    },
  });
  const land = () => {
    state.current = { navigationId: 1 };
    host.dispatchEvent(new Event('popstate'));
  };
  return { host: host as unknown as OverlayHistoryHost, land };
}

describe('route table', () => {
  const cases: Case[] = [
    { name: 'a new device at "/"', enrolled: false, url: '/', ends: '/activation' },
    { name: 'a new device at "/login"', enrolled: false, url: '/login', ends: '/activation' },
    { name: 'a new device inside the shell', enrolled: false, url: '/kala', ends: '/activation' },
    { name: 'an enrolled device without operator', enrolled: true, url: '/', ends: '/login' },
    { name: 'an enrolled device, operator locked', enrolled: true, naghsh: 'modir', locked: true, url: '/sale', ends: '/login' },
    { name: 'a cashier at "/"', enrolled: true, naghsh: 'sandoghdar', url: '/', ends: '/sale' },
    { name: 'a cashier without a role at "/sales/12"', enrolled: true, naghsh: null, url: '/sales/12', ends: '/sales/12' },
    { name: 'a warehouse keeper at "/"', enrolled: true, naghsh: 'anbardar', url: '/', ends: '/ghabz' },
    { name: 'receipts only: "/shift"', enrolled: true, naghsh: 'sandoghdar', bakhshha: ['daryaftPardakht'], url: '/shift', ends: '/shift' },
    { name: 'receipts only: "/sale"', enrolled: true, naghsh: 'sandoghdar', bakhshha: ['daryaftPardakht'], url: '/sale', ends: '/hazine' },
    { name: 'a marketer at "/ghabz"', enrolled: true, naghsh: 'bazaryab', url: '/ghabz', ends: '/sale' },
    { name: 'a manager at "/sefaresh"', enrolled: true, naghsh: 'modir', url: '/sefaresh', ends: '/sefaresh' },
    ...['/settings', '/sync', '/kala', '/customer', '/ruz', '/help'].map((url) => ({
      name: `a warehouse keeper at "${url}"`, enrolled: true, naghsh: 'anbardar', url, ends: url,
    })),
    { name: 'an unknown address', enrolled: true, naghsh: 'modir', url: '/foo', ends: '/activation' },
    { name: 'below a page', enrolled: true, naghsh: 'modir', url: '/sale/1', ends: '/activation' },
    { name: 'the start page file', enrolled: true, naghsh: 'modir', url: '/index.html', ends: '/activation' },
    { name: 'activation for a signed-in operator', enrolled: true, naghsh: 'modir', url: '/activation', ends: '/activation' },
    { name: 'a query parameter of the sale page', enrolled: true, naghsh: 'modir', url: '/sale?miz=A1', ends: '/sale?miz=A1' },
  ];

  it.each(cases)('$name ends at $ends', async (c) => {
    expect((await navigate(c)).url).toBe(c.ends);
  });

  it('signs out an operator with no allowed section and sends them to "/login"', async () => {
    const { url, operatorState } = await navigate({ name: '', enrolled: true, naghsh: 'anbardar', bakhshha: ['forosh'], url: '/', ends: '' });
    expect(url).toBe('/login');
    expect(operatorState.logout).toHaveBeenCalled();
  });

  // The history goes back a while after it is asked to: an address written meanwhile would be the one it goes back from.
  const leads = ['a cashier at "/"', 'an enrolled device without operator', 'an unknown address', 'a query parameter of the sale page'];
  it.each(cases.filter((c) => leads.includes(c.name)))(
    'takes $name to $ends only once the overlay stack has stepped back over an overlay that has gone',
    async (c) => {
      const { host, land } = slowHistory();
      const tasks = () => new Promise((resolve) => setTimeout(resolve, 0));
      let ended = false;
      // The stack's step starts before the router's navigation does.
      const step = () => TestBed.inject(OverlayBackStack).register(() => {})();
      const navigation = navigate(c, [{ provide: OVERLAY_HISTORY_HOST, useValue: host }], step).then((r) => ((ended = true), r));
      expect(host.history.back).toHaveBeenCalledOnce();
      for (let i = 0; i < 5; i++) await tasks();
      expect(ended).toBe(false);
      expect(TestBed.inject(Location).path()).toBe('');
      land();
      expect((await navigation).url).toBe(c.ends);
    },
  );

  it('declares no route title', () => {
    const titled = (list: typeof routes): boolean => list.some((r) => r.title !== undefined || titled(r.children ?? []));
    expect(titled(routes)).toBe(false);
  });
});
