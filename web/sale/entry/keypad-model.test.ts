import { KeypadKeys, KeypadValue, type KeypadKey } from './keypad-model';

function typed(keys: string): KeypadValue {
  const pad = new KeypadValue();
  for (const key of keys) pad.press((key === '<' ? 'back' : key) as KeypadKey);
  return pad;
}

describe('KeypadValue', () => {
  it.each<[string, string, string, string | null]>([
    ['at most 6 whole digits', '12345678', '123456', '123456.000'],
    ['at most 9 digits, the point not counted', '1234.567891', '1234.56789', '1234.568'],
    ['6 whole digits and decimals', '123456.78', '123456.78', '123456.780'],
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

describe('KeypadKeys', () => {
  /** Presses each key `gap` ms after the one before, starting at `from`; answers the last action. */
  function press(keys: KeypadKeys, sequence: readonly string[], gap: number, from = 1000) {
    return sequence.map((key, i) => keys.key(key, from + i * gap)).at(-1);
  }
  const chars = (text: string) => [...text];

  it.each<[string, readonly string[], number, object, string]>([
    ['a scanner burst ending in Enter is a code, and the value stays as typed before', [...chars('6260100000011'), 'Enter'], 10, { kind: 'scanned', code: '6260100000011' }, '1.5'],
    ['an EAN-8 is a code', [...chars('96385074'), 'Enter'], 5, { kind: 'scanned', code: '96385074' }, '1.5'],
    ['a code with letters keeps them', [...chars('AB12345678'), 'Enter'], 5, { kind: 'scanned', code: 'AB12345678' }, '1.5'],
    ['seven digits at scanner speed are typing', [...chars('1234567'), 'Enter'], 5, { kind: 'confirm' }, '1.51234567'],
    ['eight digits typed by hand and Enter confirm', [...chars('12345678'), 'Enter'], 120, { kind: 'confirm' }, '1.51234567'],
    ['a fast run is typed as it comes', [...chars('62601000')], 5, { kind: 'typed' }, '1.56260100'],
  ])('%s', (_name, sequence, gap, action, value) => {
    const keys = new KeypadKeys();
    press(keys, ['1', '.', '5'], 200, 0);
    expect(press(keys, sequence, gap)).toEqual(action);
    expect(keys.value.value).toBe(value);
  });

  it('an Enter long after a fast run confirms what the run typed', () => {
    const keys = new KeypadKeys();
    press(keys, chars('62601000'), 5);
    expect(keys.key('Enter', 5000)).toEqual({ kind: 'confirm' });
    expect(keys.value.value).toBe('626010');
  });

  it('a burst while the keypad is still empty leaves it empty, and typing goes on after it', () => {
    const keys = new KeypadKeys();
    expect(press(keys, [...chars('6260100000011'), 'Enter'], 8)).toEqual({ kind: 'scanned', code: '6260100000011' });
    expect([keys.value.value, keys.value.result()]).toEqual(['', null]);
    expect(press(keys, ['2', 'Enter'], 200, 5000)).toEqual({ kind: 'confirm' });
    expect(keys.value.result()).toBe('2.000');
  });

  it('Escape cancels, Backspace takes a key back, other keys are left alone', () => {
    const keys = new KeypadKeys();
    expect(press(keys, ['2', '5', 'Backspace'], 200)).toEqual({ kind: 'typed' });
    expect(keys.value.value).toBe('2');
    expect(keys.key('a', 5000)).toEqual({ kind: 'ignored' });
    expect(keys.key('Tab', 6000)).toEqual({ kind: 'ignored' });
    expect(keys.key('Escape', 7000)).toEqual({ kind: 'cancel' });
  });
});
