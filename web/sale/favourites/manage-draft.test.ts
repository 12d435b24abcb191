import { describe, expect, it } from 'vitest';

import type { Kala, PorkarbordGroup } from '../../store';
import { FavouritesDraft } from './manage-draft';

const stored = (): PorkarbordGroup[] => [
  { id: '5', name: 'A', tartib: 1, kalaIds: ['101'] },
  { id: '7', name: 'B', tartib: 2, kalaIds: [] },
  { id: '9', name: 'C', tartib: 3, kalaIds: [] },
];
const kala = (id: string, name: string, code = id): Kala => ({ id, code, name } as unknown as Kala);

/** The selected group's name after the step, so a test reads which group is selected, not where. */
function run(selected: number, step: (d: FavouritesDraft) => void): { names: string[]; selected: string | null } {
  const draft = new FavouritesDraft(stored());
  draft.select(selected);
  step(draft);
  return { names: draft.groups().map((g) => g.name), selected: draft.selected()?.name ?? null };
}

describe('favourites draft', () => {
  it('copies the groups so edits never reach the stored ones, and selects the first', () => {
    const groups = stored();
    const draft = new FavouritesDraft(groups);
    draft.addItem('202');
    draft.rename('  ');
    expect(groups[0].kalaIds).toEqual(['101']);
    expect(draft.selected()).toEqual({ id: '5', name: 'A', kalaIds: ['101', '202'] });
    expect(new FavouritesDraft([]).selected()).toBeNull();
  });

  it.each<[string, number, (d: FavouritesDraft) => void, string[], string | null]>([
    ['moving the selected group down', 0, (d) => d.moveGroup(0, 1), ['B', 'A', 'C'], 'A'],
    ['moving a group onto the selected one', 1, (d) => d.moveGroup(0, 1), ['B', 'A', 'C'], 'B'],
    ['moving past the end', 2, (d) => d.moveGroup(2, 1), ['A', 'B', 'C'], 'C'],
    ['deleting the selected group', 1, (d) => d.deleteGroup(1), ['A', 'C'], 'A'],
    ['deleting a group before the selected one', 2, (d) => d.deleteGroup(0), ['B', 'C'], 'C'],
    ['deleting a group after the selected one', 0, (d) => d.deleteGroup(2), ['A', 'B'], 'A'],
    ['deleting every group', 0, (d) => [0, 0, 0].forEach((i) => d.deleteGroup(i)), [], null],
    ['a new group, numbered in ASCII digits', 0, (d) => d.addGroup(), ['A', 'B', 'C', 'گروه 4'], 'گروه 4'],
  ])('%s', (_name, selected, step, names, selectedName) => {
    expect(run(selected, step)).toEqual({ names, selected: selectedName });
  });

  it('appends only the best sellers the group lacks, in their order', () => {
    const draft = new FavouritesDraft(stored());
    draft.addBestSellers([{ kalaId: '503', teadad: 9 }, { kalaId: '101', teadad: 120 }, { kalaId: '202', teadad: '3.000' }]);
    expect(draft.selected()?.kalaIds).toEqual(['101', '503', '202']);
    draft.moveItem(2, -1);
    draft.removeItem(0);
    expect(draft.selected()?.kalaIds).toEqual(['202', '503']);
  });

  it('searches names and codes as a plain lower-case substring, skipping items in the group, at most 20', () => {
    const draft = new FavouritesDraft(stored());
    const list = [kala('101', 'Latte'), kala('102', 'LATTE big'), kala('103', 'Tea', 'LT-9'), kala('104', 'Espresso')];
    expect(draft.search(' lat ', list).map((k) => k.id)).toEqual(['102']);
    expect(draft.search('lt', list).map((k) => k.id)).toEqual(['103']);
    expect(draft.search('   ', list)).toEqual([]);
    const many = Array.from({ length: 30 }, (_, i) => kala(String(500 + i), 'item ' + i));
    expect(draft.search('item', many)).toHaveLength(20);
  });

  it('sends the groups in draft order with tartib by position and no id for a new group', () => {
    const draft = new FavouritesDraft(stored().slice(0, 2));
    draft.addGroup();
    draft.rename(' کافه ');
    draft.moveGroup(2, -1);
    expect(draft.toSave()).toEqual([
      { id: '5', name: 'A', tartib: 1, kalaIds: ['101'] },
      { name: 'کافه', tartib: 2, kalaIds: [] },
      { id: '7', name: 'B', tartib: 3, kalaIds: [] },
    ]);
  });
});
