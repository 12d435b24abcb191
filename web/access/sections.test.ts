import { allowedSections, firstSectionPath, isManager, noSectionMessage } from './sections';

describe('allowedSections', () => {
  it.each([
    // role, device sections, allowed
    [undefined, undefined, ['forosh', 'daryaftPardakht']],
    [null, null, ['forosh', 'daryaftPardakht']],
    ['sandoghdar', undefined, ['forosh', 'daryaftPardakht']],
    ['sarshift', ['ghabz', 'forosh'], ['forosh']],
    ['bazaryab', ['sefaresh', 'forosh'], ['forosh', 'sefaresh']],
    ['bazaryab', undefined, ['forosh', 'daryaftPardakht', 'sefaresh']],
    ['anbardar', undefined, ['ghabz']],
    ['anbardar', ['forosh'], []],
    ['modir', ['ghabz', 'sefaresh', 'daryaftPardakht', 'forosh'], ['forosh', 'daryaftPardakht', 'sefaresh', 'ghabz']],
    ['malek', [], []],
    ['', undefined, []],
    ['constructor', undefined, []],
    ['MODIR', undefined, []],
  ])('role %j on a device with %j may use %j', (naghsh, bakhshha, expected) => {
    const karbar = naghsh === undefined ? {} : { naghsh };
    const dastgah = bakhshha === undefined ? { id: '1', code: 'D', name: 'd' } : { bakhshha };
    expect(allowedSections(karbar as never, dastgah as never)).toEqual(expected);
  });

  it('no operator has no section; a missing device record enables all four', () => {
    expect(allowedSections(null, { bakhshha: ['forosh'] })).toEqual([]);
    expect(allowedSections({ naghsh: 'modir' }, null)).toEqual(['forosh', 'daryaftPardakht', 'sefaresh', 'ghabz']);
  });
});

describe('section helpers', () => {
  it.each([
    [['forosh', 'ghabz'], '/sale'],
    [['ghabz', 'daryaftPardakht'], '/hazine'],
    [['sefaresh'], '/sefaresh'],
    [['ghabz'], '/ghabz'],
    [['nothing'], null],
    [[], null],
  ])('firstSectionPath(%j) is %j', (sections, path) => {
    expect(firstSectionPath(sections)).toBe(path);
  });

  it('only present managers and owners count as managers', () => {
    expect([null, {}, { naghsh: 'sarshift' }, { naghsh: 'modir' }, { naghsh: 'malek' }].map((k) => isManager(k as never)))
      .toEqual([false, false, false, true, true]);
    expect(noSectionMessage).toBe('برای این کاربر روی این دستگاه بخشی فعال نیست');
  });
});
