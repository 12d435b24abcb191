import { describe, expect, it } from 'vitest';

import { splitKeyLabel } from './key-label';

describe('splitKeyLabel', () => {
  it.each([
    ['تأیید (Enter)', 'تأیید', 'Enter'],
    ['خروج (Enter)', 'خروج', 'Enter'],
    ['انصراف (Esc)', 'انصراف', 'Esc'],
    ['پرداخت (F12)', 'پرداخت', 'F12'],
    // Brackets that name no key, a key not at the end and a bare key are words.
    ['ثبت موقت (بدون پرداخت)', 'ثبت موقت (بدون پرداخت)', null],
    ['(Enter) تأیید', '(Enter) تأیید', null],
    ['(Esc)', '(Esc)', null],
    ['بله، حذف', 'بله، حذف', null],
  ])('%s', (label, words, key) => {
    expect(splitKeyLabel(label)).toEqual({ words, key });
  });
});
