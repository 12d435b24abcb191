import { toFa } from '../../text';
import type { ScanResult } from './scan-result';

export type ScannerMessageTone = 'error' | 'success' | 'failure' | 'hint';

export interface ScannerMessageInput {
  readonly starting: boolean;
  readonly error: string | null;
  readonly last: ScanResult | null;
  readonly count: number;
}

/** The one line under the camera picture. */
export function scannerMessage(state: ScannerMessageInput): { text: string; tone: ScannerMessageTone } {
  if (state.error) return { text: state.error, tone: 'error' };
  const last = state.last;
  if (last) {
    if (!last.ok) return { text: last.message, tone: 'failure' };
    const tally = state.count > 1 ? '، ' + toFa(state.count) + ' اسکن' : '';
    return { text: last.message + tally, tone: 'success' };
  }
  return { text: state.starting ? 'در حال روشن کردن دوربین…' : 'بارکد را داخل کادر بگیرید.', tone: 'hint' };
}
