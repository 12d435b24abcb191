import { normalizeDigits } from '../text';

/** The longest PIN an operator can have. */
export const PIN_MAX_LENGTH = 6;

/** What a PIN field keeps of typed text: Persian and Arabic-Indic digits as ASCII, nothing but digits, six at most. */
export function pinInputValue(text: string): string {
  return normalizeDigits(text).replace(/[^0-9]/g, '').slice(0, PIN_MAX_LENGTH);
}
