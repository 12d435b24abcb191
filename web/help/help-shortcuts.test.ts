import { layBindings } from '../sale/shortcuts';
import { helpShortcutRows } from './help-shortcuts';

describe('help shortcut rows', () => {
  it('show the keys bound on the device in the rebindable rows and the fixed keys as written', () => {
    const bindings = layBindings({ search: 'F6', qtyInc: '*', cancel: 'F10' });
    const keys = helpShortcutRows((action) => bindings[action]).map((row) => row.key);
    expect(keys).toEqual([
      'Alt + B',
      'F6 / F3 یا /',
      'F4',
      '۱ … ۴',
      'F8',
      'F9',
      'F7',
      'F12',
      '* / - / Delete',
      '۳*',
      'Enter / Esc',
      'F10',
    ]);
  });
});
