// The device's key bindings: defaults under the stored map, matching by the event's key, rebinding
// with its conflict answer, and changes that never write over a map not read yet.
import { TestBed } from '@angular/core/testing';

import { POS_STORE, type PosStore } from '../../store';
import { useTestStore } from '../../store/testing/fixtures';
import { defaultBindings, shortcutActions, type ShortcutAction } from './shortcut-actions';
import { ShortcutService } from './shortcut.service';

describe('ShortcutService', () => {
  const store = useTestStore();

  function service(over: Partial<PosStore> = {}): ShortcutService {
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useValue: Object.assign(store(), over) }] });
    return TestBed.inject(ShortcutService);
  }
  const loaded = async (s: ShortcutService) => vi.waitFor(() => expect(s.loaded()).toBe(true));

  it('answers the defaults until the stored map is read, then the stored keys over them', async () => {
    await store().setMeta({ shortcutBindings: { search: 'F6', customer: '', bogus: 'x', hold: 5 as unknown as string } });
    const s = service();
    expect(s.keyFor('search')).toBe('F2');
    await loaded(s);
    const expected: [ShortcutAction, string][] = [
      ['search', 'F6'],
      ['customer', 'F4'], // an empty stored key leaves the default
      ['hold', 'F8'], // a key that is not text too
      ['deleteLine', 'Delete'],
    ];
    for (const [action, key] of expected) expect(s.keyFor(action), action).toBe(key);
    expect(Object.keys(s.bindings())).toEqual(shortcutActions.map((a) => a.id));
  });

  it('loads a stored key that typing needs, for an action that acts in fields, as its default and logs it', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await store().setMeta({
      shortcutBindings: { ...defaultBindings(), submit: 'Enter', hold: 'h', customer: '5', cancel: ' ', search: 'F6', qtyInc: '*', deleteLine: 'Delete' },
    });
    const s = service();
    await loaded(s);
    const expected: [ShortcutAction, string][] = [
      ['submit', 'F12'],
      ['hold', 'F8'],
      ['customer', 'F4'],
      ['cancel', 'Escape'],
      ['search', 'F6'],
      // The row keys stand in for typing in a row of the items table: theirs stay.
      ['qtyInc', '*'],
      ['deleteLine', 'Delete'],
    ];
    for (const [action, key] of expected) expect(s.keyFor(action), action).toBe(key);
    expect(s.matches(new KeyboardEvent('keydown', { key: 'Enter' }), 'submit')).toBe(false);
    expect(warn.mock.calls.map(([text]) => String(text).match(/"(\w+)" is one/)?.[1])).toEqual(['customer', 'hold', 'submit', 'cancel']);
    warn.mockRestore();
  });

  // A key falls back to its default only where that default is free: a stored key that holds it
  // gives way too, and falls back in turn, so no key is ever bound twice.
  it.each<[string, Record<string, string>, Partial<Record<ShortcutAction, string>>, ShortcutAction[]]>([
    ['a refused key whose default another action holds', { submit: 'Enter', hold: 'F12', cancel: 'F1' }, { hold: 'F8', cancel: 'F1' }, ['hold']],
    ['a chain of defaults each held by the next', { submit: 'Enter', hold: 'F12', search: 'F8', customer: 'F2', cancel: 'F1' }, { cancel: 'F1' }, ['hold', 'search', 'customer']],
    ['an action the stored map lacks, whose default it gave away', { hold: 'F7', cashReceived: '' }, {}, ['hold']],
    ['one key stored for two actions', { hold: 'F10', submit: 'F10', search: 'F6' }, { search: 'F6' }, ['hold', 'submit']],
  ])('keeps every key unique: %s', async (_, over, kept, gaveWay) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await store().setMeta({ shortcutBindings: { ...defaultBindings(), ...over } });
    const s = service();
    await loaded(s);
    expect(s.bindings()).toEqual({ ...defaultBindings(), ...kept });
    expect(new Set(Object.values(s.bindings())).size).toBe(shortcutActions.length);
    expect(warn.mock.calls.map(([text]) => String(text).match(/"(\w+)" gives way/)?.[1]).filter(Boolean)).toEqual(gaveWay);
    warn.mockRestore();
  });

  it.each([
    ['F2', 'search', true],
    ['f2', 'search', false],
    ['Delete', 'deleteLine', true],
    ['Del', 'deleteLine', false],
    ['+', 'qtyInc', true],
    ['=', 'qtyInc', false],
    ['-', 'qtyDec', true],
  ] as const)('matches %s against %s: %s (the key as named, with its case)', async (key, action, hit) => {
    const s = service();
    await loaded(s);
    expect(s.matches(new KeyboardEvent('keydown', { key, ctrlKey: true }), action)).toBe(hit);
  });

  it('compares letters with their case', async () => {
    const s = service();
    await loaded(s);
    expect(await s.rebind('hold', 'a')).toEqual({ ok: true });
    expect(s.matches({ key: 'a' }, 'hold')).toBe(true);
    expect(s.matches({ key: 'A' }, 'hold')).toBe(false);
  });

  it('refuses a key another action holds, naming it; after a move the key is free and the whole map is stored', async () => {
    const s = service();
    expect(await s.rebind('customer', 'F2')).toEqual({ ok: false, conflict: 'search' });
    expect(s.keyFor('customer')).toBe('F4');
    expect((await store().getMeta()).shortcutBindings).toEqual({});

    expect(await s.rebind('search', 'F6')).toEqual({ ok: true });
    expect(await s.rebind('customer', 'F2')).toEqual({ ok: true });
    const stored = (await store().getMeta()).shortcutBindings;
    expect(stored).toEqual({ ...defaultBindings(), search: 'F6', customer: 'F2' });
    expect(Object.keys(stored)).toHaveLength(shortcutActions.length);
  });

  it('rebinding an action to its own key is no conflict', async () => {
    const s = service();
    expect(await s.rebind('submit', 'F12')).toEqual({ ok: true });
  });

  it('resetDefaults stores the defaults as the map', async () => {
    await store().setMeta({ shortcutBindings: { ...defaultBindings(), submit: 'F10' } });
    const s = service();
    await s.resetDefaults();
    expect(s.keyFor('submit')).toBe('F12');
    expect((await store().getMeta()).shortcutBindings).toEqual(defaultBindings());
  });

  it('a rebind made before the stored map is read keeps the stored keys', async () => {
    await store().setMeta({ shortcutBindings: { ...defaultBindings(), search: 'F6' } });
    let release!: () => void;
    const real = store();
    const readMeta = real.getMeta.bind(real);
    const held = new Promise<void>((r) => (release = r));
    const s = service({ getMeta: async () => (await held, readMeta()) });
    const answer = s.rebind('hold', 'F10');
    release();
    expect(await answer).toEqual({ ok: true });
    expect((await real.getMeta()).shortcutBindings).toMatchObject({ search: 'F6', hold: 'F10' });
    // The stored F6 is taken into account for conflicts as well.
    expect(await s.rebind('customer', 'F6')).toEqual({ ok: false, conflict: 'search' });
  });

  it('two rebinds in one tick both land', async () => {
    const s = service();
    const [a, b] = await Promise.all([s.rebind('hold', 'F10'), s.rebind('submit', 'F11')]);
    expect([a, b]).toEqual([{ ok: true }, { ok: true }]);
    expect((await store().getMeta()).shortcutBindings).toMatchObject({ hold: 'F10', submit: 'F11' });
  });

  it('a failed write leaves the keys as they were and reaches the caller', async () => {
    const s = service({ setMeta: async () => Promise.reject(new Error('disk full')) });
    await expect(s.rebind('hold', 'F10')).rejects.toThrow('disk full');
    expect(s.keyFor('hold')).toBe('F8');
    expect(await s.rebind('submit', 'F11').catch(() => 'refused')).toBe('refused');
  });
});
