import { isNewerVersion } from './is-newer-version';

describe('isNewerVersion', () => {
  it.each([
    ['1.1.10', '1.1.9', true],
    ['1.2', '1.1.9', true],
    ['1.1.6.0', '1.1.6', false],
    ['1.1.6', '1.1.6', false],
    ['1.1.7-beta', '1.1.6', false],
    ['2.0-rc', '1.9', true],
    ['1.1.5', '1.1.6', false],
    ['1.1.6.1', '1.1.6', true],
    ['1..7', '1.0.6', true],
    [' 1 . 1 . 7 ', '1.1.6', true],
    ['x.2', '1.1', false],
    ['1.1.7', '1.1.x', false],
  ])('%s against %s is %s', (candidate, current, newer) => {
    expect(isNewerVersion(candidate, current)).toBe(newer);
  });
});
