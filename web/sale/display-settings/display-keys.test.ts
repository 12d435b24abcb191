import { describe, expect, it } from 'vitest';

import { displayMapToSave, displaySections } from './display-keys';

const offered = displaySections('F7').flatMap((s) => s.keys.map((k) => k.key));

describe('display settings map to save', () => {
  it.each([
    ['all ticked, nothing stored', new Set(offered), {}, {}],
    ['one unticked', new Set(offered.filter((k) => k !== 'takhfif.radif')), {}, { 'takhfif.radif': false }],
    ['a ticked key stored as false is dropped', new Set(offered), { 'ravesh.pos': false }, {}],
    ['a key the dialog does not offer is kept', new Set(offered), { 'ravesh.enteghal': false }, { 'ravesh.enteghal': false }],
  ])('%s', (_name, ticked, current, expected) => {
    expect(displayMapToSave(offered, ticked, current)).toEqual(expected);
  });

  it('names the live cash-received key beside its label', () => {
    expect(displaySections('F10').at(-1)?.keys.at(-1)).toEqual({ key: 'naghdDaryafti', label: 'وجه نقد دریافتی و بقیهٔ پول', shortcut: 'F10' });
    expect(offered).toHaveLength(11);
  });
});
