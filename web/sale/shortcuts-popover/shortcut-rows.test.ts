import { describe, expect, it } from 'vitest';

import { defaultBindings } from '../shortcuts';
import { shortcutRows } from './shortcuts-popover';

describe('shortcuts popover rows', () => {
  it('shows the live keys: a rebound search key in the search row, the others in action order', () => {
    const keys = { ...defaultBindings(), search: 'F6', hold: 'F10' };
    const rows = shortcutRows((action) => keys[action]);
    const text = (i: number) => rows[i].caps.map((c) => c.text).join('');
    expect(text(0)).toBe('Alt + B');
    expect(text(1)).toBe('F6 / F3');
    expect(rows.slice(2, 11).map((r) => r.caps[0].text)).toEqual(['F4', 'F10', 'F9', 'F12', 'F7', '+', '-', 'Delete', 'Escape']);
    expect(rows).toHaveLength(13);
  });
});
