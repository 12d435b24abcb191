import { describe, expect, it } from 'vitest';

import type { Kala, PorkarbordGroup } from '../../store';
import { activeCategory, groupProducts, quickCategories } from './strip-rules';

const group = (over: Partial<PorkarbordGroup>): PorkarbordGroup => ({ id: '1', name: 'g', tartib: 1, kalaIds: [], ...over });
const kala = (id: string): Kala => ({ id, code: id, name: 'k' + id } as unknown as Kala);

describe('favourites strip rules', () => {
  it('orders groups by tartib and keys a group without id by its name', () => {
    const cats = quickCategories([
      group({ id: '7', name: 'کافه', tartib: 2 }),
      group({ id: undefined as unknown as string, name: 'تازه', tartib: 3 }),
      group({ id: '5', name: 'پرفروش', tartib: 1 }),
    ]);
    expect(cats.map((c) => [c.key, c.name])).toEqual([['5', 'پرفروش'], ['7', 'کافه'], ['تازه', 'تازه']]);
  });

  it('falls back to the first category when the selection is gone, and to none without groups', () => {
    const cats = quickCategories([group({ id: '5', tartib: 1 }), group({ id: '7', tartib: 2 })]);
    expect(activeCategory(cats, '7')?.key).toBe('7');
    expect(activeCategory(cats, '99')?.key).toBe('5');
    expect(activeCategory([], '5')).toBeNull();
  });

  it('lists the group items in order and skips ids the catalogue lacks', () => {
    const byId = new Map([kala('101'), kala('202')].map((k) => [String(k.id), k]));
    expect(groupProducts(group({ kalaIds: ['202', '999', '101'] }), byId).map((k) => k.id)).toEqual(['202', '101']);
  });
});
