import { TestBed } from '@angular/core/testing';

import { ThemeService } from './theme-service';
import { ColorSchemeQuery, DARK_SCHEME_QUERY, THEME_STORAGE, ThemeStorage } from './theme-globals';

class FakeQuery implements ColorSchemeQuery {
  private listeners: Array<() => void> = [];
  constructor(public matches: boolean) {}
  addEventListener(_type: 'change', listener: () => void): void {
    this.listeners.push(listener);
  }
  change(matches: boolean): void {
    this.matches = matches;
    this.listeners.forEach((l) => l());
  }
}

function memoryStorage(initial: Record<string, string> = {}): ThemeStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => (k in data ? data[k] : null),
    setItem: (k, v) => void (data[k] = v),
  };
}

const blockedStorage: ThemeStorage = {
  getItem: () => {
    throw new DOMException('blocked', 'SecurityError');
  },
  setItem: () => {
    throw new DOMException('blocked', 'SecurityError');
  },
};

function setup(storage: ThemeStorage | null, query: FakeQuery | null) {
  TestBed.configureTestingModule({
    providers: [
      { provide: THEME_STORAGE, useValue: storage },
      { provide: DARK_SCHEME_QUERY, useValue: query },
    ],
  });
  return TestBed.inject(ThemeService);
}

const root = () => document.documentElement;
const meta = () => document.querySelector('meta[name="theme-color"]');

describe('ThemeService', () => {
  beforeEach(() => {
    root().removeAttribute('data-theme');
    const m = document.createElement('meta');
    m.name = 'theme-color';
    m.content = '#0f6e5c';
    document.head.appendChild(m);
  });
  afterEach(() => meta()?.remove());

  it.each([
    // saved value, device dark, preference, resolved
    ['dark', false, 'dark', 'dark'],
    ['light', true, 'light', 'light'],
    ['system', true, 'system', 'dark'],
    [null, false, 'system', 'light'],
    ['sepia', true, 'system', 'dark'],
  ] as const)('reads saved %s on a device dark=%s', (saved, dark, preference, resolved) => {
    const theme = setup(memoryStorage(saved === null ? {} : { 'pos-theme': saved }), new FakeQuery(dark));
    expect(theme.preference()).toBe(preference);
    expect(theme.resolved()).toBe(resolved);
    expect(root().getAttribute('data-theme')).toBe(resolved);
    expect(meta()?.getAttribute('content')).toBe(resolved === 'dark' ? '#151b22' : '#f3f5f7');
  });

  it('follows the device while the preference is system, and stops after an explicit choice', () => {
    const query = new FakeQuery(false);
    const theme = setup(memoryStorage(), query);
    query.change(true);
    expect(root().getAttribute('data-theme')).toBe('dark');
    expect(meta()?.getAttribute('content')).toBe('#151b22');

    theme.set('light');
    query.change(false);
    query.change(true);
    expect(theme.resolved()).toBe('light');
  });

  it('toggle leaves system behind and stores the explicit choice', () => {
    const storage = memoryStorage({ 'pos-theme': 'system' });
    const theme = setup(storage, new FakeQuery(true));
    theme.toggle();
    expect(theme.preference()).toBe('light');
    expect(storage.data['pos-theme']).toBe('light');
    expect(root().getAttribute('data-theme')).toBe('light');
    theme.toggle();
    expect(storage.data['pos-theme']).toBe('dark');
  });

  it('ignores any other value given to set', () => {
    const storage = memoryStorage({ 'pos-theme': 'dark' });
    const theme = setup(storage, new FakeQuery(false));
    theme.set('Dark');
    theme.set('');
    expect(storage.data['pos-theme']).toBe('dark');
    expect(theme.preference()).toBe('dark');
    expect(root().getAttribute('data-theme')).toBe('dark');
  });

  it('set("system") goes back to following the device', () => {
    const storage = memoryStorage({ 'pos-theme': 'light' });
    const theme = setup(storage, new FakeQuery(true));
    theme.set('system');
    expect(storage.data['pos-theme']).toBe('system');
    expect(theme.resolved()).toBe('dark');
  });

  it('with blocked storage follows the device and keeps a choice for the page', () => {
    const theme = setup(blockedStorage, new FakeQuery(true));
    expect(theme.preference()).toBe('system');
    expect(theme.resolved()).toBe('dark');
    theme.set('light');
    expect(theme.resolved()).toBe('light');
  });

  it('works with no storage, no colour-scheme query and no theme-color element', () => {
    meta()?.remove();
    const theme = setup(null, null);
    expect(theme.resolved()).toBe('light');
    theme.toggle();
    expect(root().getAttribute('data-theme')).toBe('dark');
  });
});
