import { TestBed } from '@angular/core/testing';

import { ShortcutService } from '../../sale/shortcuts';
import { POS_STORE } from '../../store';
import { useTestStore } from '../../store/testing/fixtures';
import { ShortcutCapture } from './shortcut-capture';
import { SETTING_NOT_SAVED } from './stored-setting';

describe('ShortcutCapture', () => {
  const store = useTestStore();

  async function setUp() {
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useFactory: store }] });
    const shortcuts = TestBed.inject(ShortcutService);
    await vi.waitFor(() => expect(shortcuts.loaded()).toBe(true));
    return { shortcuts, capture: new ShortcutCapture(shortcuts) };
  }

  const press = (key: string, init: KeyboardEventInit = {}) => new KeyboardEvent('keydown', { key, cancelable: true, ...init });

  it('skips modifiers pressed alone and binds the key they modify, stopping every key it takes', async () => {
    const { shortcuts, capture } = await setUp();
    await shortcuts.rebind('qtyInc', '*');
    capture.start('qtyDec');
    const shift = press('Shift');
    await capture.keydown(shift);
    expect([shift.defaultPrevented, capture.capturing()]).toEqual([true, 'qtyDec']);
    const plus = press('+');
    await capture.keydown(plus);
    expect([plus.defaultPrevented, capture.capturing(), shortcuts.keyFor('qtyDec'), capture.error()]).toEqual([true, null, '+', null]);
    expect((await store().getMeta()).shortcutBindings).toMatchObject({ qtyDec: '+', qtyInc: '*' });

    const after = press('F2');
    await capture.keydown(after);
    expect(after.defaultPrevented).toBe(false);
  });

  it('refuses a key of another action with both names; the action own key changes nothing', async () => {
    const { shortcuts, capture } = await setUp();
    capture.start('hold');
    await capture.keydown(press('F2'));
    expect(capture.error()).toBe('کلید «F2» قبلاً برای «جستجوی کالا / بارکد» تنظیم شده است.');
    expect(shortcuts.keyFor('hold')).toBe('F8');

    capture.start('hold');
    expect(capture.error()).toBeNull();
    await capture.keydown(press('F8'));
    expect([capture.error(), shortcuts.keyFor('hold')]).toEqual([null, 'F8']);
  });

  it('reset ends the capture, clears the error and restores the defaults', async () => {
    const { shortcuts, capture } = await setUp();
    await shortcuts.rebind('search', 'F6');
    capture.start('hold');
    await capture.keydown(press('F6'));
    capture.start('cancel');
    await capture.reset();
    expect([capture.capturing(), capture.error(), shortcuts.keyFor('search')]).toEqual([null, null, 'F2']);
  });

  // The sale page's global keys fire inside the search box and every other field; a key that
  // typing needs would fire there on every keystroke or on every scanner's Enter.
  it.each<[string, string, KeyboardEventInit?]>([
    ['Enter', 'Enter'],
    ['Tab', 'Tab'],
    ['Backspace', 'Backspace'],
    ['Delete', 'Delete'],
    ['Space', ' '],
    ['a Persian letter', 'ه'],
    ['a Latin letter', 'a'],
    ['a digit', '5'],
    ['a sign', '+'],
    ['a letter held with Ctrl, since the binding keeps only the letter', 'h', { ctrlKey: true }],
  ])('refuses %s for an action that fires while the cashier types, and keeps the old key', async (_name, key, init) => {
    const { shortcuts, capture } = await setUp();
    for (const action of ['search', 'customer', 'hold', 'headerDiscount', 'submit', 'cashReceived', 'cancel'] as const) {
      const before = shortcuts.keyFor(action);
      capture.start(action);
      const event = press(key, init);
      await capture.keydown(event);
      expect(event.defaultPrevented).toBe(true);
      expect(capture.capturing()).toBeNull();
      expect(shortcuts.keyFor(action)).toBe(before);
      expect(capture.error()).toMatch(/^کلید «.+» هنگام تایپ لازم است؛ برای «.+» کلید دیگری مانند F1 تا F12 انتخاب کنید\.$/);
    }
    expect((await store().getMeta()).shortcutBindings ?? {}).toEqual({});
  });

  it('names the key and the action in the refusal, Space by its name', async () => {
    const { capture } = await setUp();
    capture.start('submit');
    await capture.keydown(press('Enter'));
    expect(capture.error()).toBe('کلید «Enter» هنگام تایپ لازم است؛ برای «ثبت و پرداخت» کلید دیگری مانند F1 تا F12 انتخاب کنید.');
    capture.start('hold');
    await capture.keydown(press(' '));
    expect(capture.error()).toBe('کلید «Space» هنگام تایپ لازم است؛ برای «معلق (نگهداشت فاکتور)» کلید دیگری مانند F1 تا F12 انتخاب کنید.');
  });

  it('still binds function keys and Escape to those actions, and typing keys to the row keys', async () => {
    const { shortcuts, capture } = await setUp();
    for (const [action, key] of [['hold', 'F10'], ['cancel', 'Escape'], ['search', 'Insert'], ['qtyInc', '*'], ['deleteLine', 'Backspace'], ['qtyDec', 'ه']] as const) {
      capture.start(action);
      await capture.keydown(press(key));
      expect([capture.error(), shortcuts.keyFor(action)]).toEqual([null, key]);
    }
  });

  it('a binding or a reset the store refuses keeps the keys stored and says so', async () => {
    const { shortcuts, capture } = await setUp();
    vi.spyOn(store(), 'setMeta').mockRejectedValue(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    capture.start('hold');
    await capture.keydown(press('F10'));
    expect([shortcuts.keyFor('hold'), capture.error()]).toEqual(['F8', SETTING_NOT_SAVED]);
    await capture.reset();
    expect(capture.error()).toBe(SETTING_NOT_SAVED);
    error.mockRestore();
  });
});
