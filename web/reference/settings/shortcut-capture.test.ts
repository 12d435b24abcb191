import { TestBed } from '@angular/core/testing';

import { ShortcutService } from '../../sale/shortcuts';
import { POS_STORE } from '../../store';
import { useTestStore } from '../../store/testing/fixtures';
import { ShortcutCapture } from './shortcut-capture';

describe('ShortcutCapture', () => {
  const store = useTestStore();

  async function setUp() {
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useFactory: store }] });
    const shortcuts = TestBed.inject(ShortcutService);
    await vi.waitFor(() => expect(shortcuts.loaded()).toBe(true));
    return { shortcuts, capture: new ShortcutCapture(shortcuts) };
  }

  const press = (key: string) => new KeyboardEvent('keydown', { key, cancelable: true });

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
});
