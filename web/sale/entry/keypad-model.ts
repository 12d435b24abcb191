import { quantityText, readQuantity } from '../../sale-core';

const MAX_DIGITS = 9;
/** A weight or a count of up to 999,999: more whole digits are a scanned code, not a quantity. */
const MAX_WHOLE_DIGITS = 6;
/** 0.001 scaled by 10^6, the way `readQuantity` gives quantities. */
const DEFAULT_MIN = 1000n;

/** Keys closer together than this come from a scanner; no hand types that fast. */
export const SCANNER_GAP_MS = 35;
/** The shortest code a scanner sends (EAN-8); a keypad value never has this many whole digits. */
export const SCANNED_MIN_DIGITS = 8;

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
    if (!this.text.includes('.') && this.text.length >= MAX_WHOLE_DIGITS) return;
    this.text += key;
  }

  /** Puts back a value the keypad showed before. */
  restore(text: string): void {
    this.text = text;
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

/** What one key press means to the open keypad. */
export type KeypadAction =
  | { kind: 'ignored' }
  | { kind: 'typed' }
  | { kind: 'confirm' }
  | { kind: 'cancel' }
  /** A scanner sent a code while the keypad was open; its digits are taken back out of the value. */
  | { kind: 'scanned'; code: string };

const countDigits = (text: string) => text.replace(/[^0-9]/g, '').length;

/**
 * The keyboard of the open keypad. Keys are typed into the value as they come, so the cashier sees
 * them; a run of keys at scanner speed that ends in Enter with a whole code is a scanned item for
 * the entry queue instead, and the value goes back to what it was before the run began.
 */
export class KeypadKeys {
  readonly value: KeypadValue;
  private run = '';
  private valueBeforeRun = '';
  private lastAt = Number.NEGATIVE_INFINITY;

  constructor(value = new KeypadValue()) {
    this.value = value;
  }

  /** One key press, with the time it was made in milliseconds. */
  key(key: string, at: number): KeypadAction {
    const inRun = at - this.lastAt < SCANNER_GAP_MS;
    this.lastAt = at;
    if (!inRun) {
      this.run = '';
      this.valueBeforeRun = this.value.value;
    }
    if (key === 'Enter') {
      const run = this.run;
      this.run = '';
      if (inRun && countDigits(run) >= SCANNED_MIN_DIGITS) {
        this.value.restore(this.valueBeforeRun);
        return { kind: 'scanned', code: run };
      }
      return { kind: 'confirm' };
    }
    if ([...key].length === 1) this.run += key;
    const pad = keypadKeyOf(key);
    if (pad === null) return { kind: 'ignored' };
    if (pad === 'escape') return { kind: 'cancel' };
    this.value.press(pad as KeypadKey);
    return { kind: 'typed' };
  }
}
