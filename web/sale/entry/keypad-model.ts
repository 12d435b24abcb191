import { quantityText, readQuantity } from '../../sale-core';

const MAX_DIGITS = 9;
/** 0.001 scaled by 10^6, the way `readQuantity` gives quantities. */
const DEFAULT_MIN = 1000n;

/** The keypad's keys: digits, the decimal point and "⌫". */
export type KeypadKey = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | '.' | 'back';

/** The value typed on the keypad for a weighed item, kept apart from the dialog so it can be tested alone. */
export class KeypadValue {
  private text = '';

  constructor(private readonly min: bigint = DEFAULT_MIN) {}

  get value(): string {
    return this.text;
  }

  press(key: KeypadKey): void {
    if (key === 'back') {
      this.text = this.text.slice(0, -1);
      return;
    }
    if (key === '.') {
      if (!this.text.includes('.')) this.text += '.';
      return;
    }
    if (this.text.replace('.', '').length >= MAX_DIGITS) return;
    this.text += key;
  }

  /** The value with three decimals, or null while it is below the minimum or unreadable. */
  result(): string | null {
    const scaled = readQuantity(this.text);
    if (scaled === null || scaled < this.min) return null;
    return quantityText(scaled);
  }
}

/** The key a keyboard press stands for on the keypad, or null for keys it ignores. */
export function keypadKeyOf(key: string): KeypadKey | 'enter' | 'escape' | null {
  if (/^[0-9]$/.test(key) || key === '.') return key as KeypadKey;
  if (key === 'Backspace') return 'back';
  if (key === 'Enter') return 'enter';
  if (key === 'Escape') return 'escape';
  return null;
}
