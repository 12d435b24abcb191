import { TestBed } from '@angular/core/testing';

import { POS_STORE } from '../store';
import { DeviceSessionService, SyncService } from '../sync';
import { DesktopUpdateService, OperatorSessionService } from './neighbours';
import { PERSIST_STORAGE, startUp } from './start-up';
import { showStartFailure } from './start-failure';
import { STORE_UPGRADE_TEXT } from './store-upgrade-notice';

function setup(overrides: { fail?: string; persist?: (() => Promise<unknown>) | null } = {}) {
  const calls: string[] = [];
  const step = (name: string) => async () => {
    calls.push(`${name}:begin`);
    await new Promise((r) => setTimeout(r, 5));
    if (overrides.fail === name) throw new Error(`${name} failed`);
    calls.push(`${name}:end`);
  };
  const persist = overrides.persist === undefined ? async () => void calls.push('persist') : overrides.persist;
  TestBed.configureTestingModule({
    providers: [
      { provide: POS_STORE, useValue: { init: step('store') } },
      { provide: DeviceSessionService, useValue: { load: step('session') } },
      { provide: OperatorSessionService, useValue: { init: step('operator') } },
      { provide: SyncService, useValue: { start: () => void calls.push('sync') } },
      { provide: DesktopUpdateService, useValue: { start: () => void calls.push('update') } },
      { provide: PERSIST_STORAGE, useValue: persist },
    ],
  });
  return { calls, run: () => TestBed.runInInjectionContext(startUp) };
}

describe('start-up', () => {
  it('runs store, device session and operator session one after another, then starts the background work', async () => {
    const { calls, run } = setup();
    await run();
    expect(calls).toEqual([
      'store:begin', 'store:end', 'session:begin', 'session:end', 'operator:begin', 'operator:end',
      'sync', 'update', 'persist',
    ]);
  });

  it.each(['store', 'session', 'operator'])('stops at a failing %s step and rejects with its error', async (name) => {
    const { calls, run } = setup({ fail: name });
    await expect(run()).rejects.toThrow(`${name} failed`);
    expect(calls).not.toContain('sync');
    expect(calls.at(-1)).toBe(`${name}:begin`);
  });

  it('goes on when persistent storage is refused or not offered', async () => {
    await expect(setup({ persist: () => Promise.reject(new Error('denied')) }).run()).resolves.toBeUndefined();
    TestBed.resetTestingModule();
    const { calls, run } = setup({ persist: null });
    await run();
    expect(calls.at(-1)).toBe('update');
  });
});

describe('the splash during a store upgrade', () => {
  const splashText = () => document.querySelector('.boot-splash span')?.textContent;

  beforeEach(() => {
    document.body.innerHTML = '<app-root><div class="boot-splash" role="status"><i></i><span>در حال آمادهسازی زیمبرل…</span></div></app-root>';
  });
  afterEach(() => (document.body.innerHTML = ''));

  it.each([
    ['ends', null],
    ['fails', new Error('upgrade aborted')],
  ])('says the local data is being upgraded until the upgrade %s, then shows its own text again', async (_, failure) => {
    let during: string | null | undefined;
    const { run } = setup();
    TestBed.overrideProvider(POS_STORE, {
      useValue: {
        init: async (onUpgrade: () => void) => {
          onUpgrade();
          await new Promise((r) => setTimeout(r, 5));
          during = splashText();
          if (failure) throw failure;
        },
      },
    });
    const started = run();
    await (failure ? expect(started).rejects.toThrow(failure.message) : started);
    expect(during).toBe(STORE_UPGRADE_TEXT);
    expect(during).toContain('صندوق را نبندید');
    expect(splashText()).toBe('در حال آمادهسازی زیمبرل…');
  });

  it('keeps its own text when the store has nothing to upgrade', async () => {
    const texts: Array<string | null | undefined> = [];
    const { run } = setup();
    TestBed.overrideProvider(POS_STORE, { useValue: { init: async () => void texts.push(splashText()) } });
    await run();
    expect(texts).toEqual(['در حال آمادهسازی زیمبرل…']);
  });
});

describe('a failed start', () => {
  it('replaces the spinner with a Persian message and a retry button', () => {
    const doc = document.implementation.createHTMLDocument();
    doc.body.innerHTML = '<app-root><div class="boot-splash" role="status"><img alt=""><i></i><span>…</span></div></app-root>';
    showStartFailure(doc);
    const splash = doc.querySelector('.boot-splash')!;
    expect(splash.querySelector('i')).toBeNull();
    expect(splash.getAttribute('role')).toBe('alert');
    expect(splash.querySelector('span')!.textContent).toContain('راه‌اندازی صندوق انجام نشد');
    expect(splash.querySelector('button')!.textContent).toBe('تلاش دوباره');
  });
});
