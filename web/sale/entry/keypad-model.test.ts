import { KeypadValue, type KeypadKey } from './keypad-model';

function typed(keys: string): KeypadValue {
  const pad = new KeypadValue();
  for (const key of keys) pad.press((key === '<' ? 'back' : key) as KeypadKey);
  return pad;
}

describe('KeypadValue', () => {
  it.each<[string, string, string, string | null]>([
    ['at most 9 digits, the point not counted', '1234.567891', '1234.56789', '1234.568'],
    ['a second point is ignored', '1.2.5', '1.25', '1.250'],
    ['a lone zero is not a quantity', '0', '0', null],
    ['below the minimum', '0.0009', '0.0009', null],
    ['a trailing point reads as whole', '1.', '1.', '1.000'],
    ['the minimum itself', '0.001', '0.001', '0.001'],
    ['backspace removes the last key', '25<', '2', '2.000'],
    ['nothing typed', '', '', null],
  ])('%s', (_name, keys, value, result) => {
    const pad = typed(keys);
    expect(pad.value).toBe(value);
    expect(pad.result()).toBe(result);
  });
});
