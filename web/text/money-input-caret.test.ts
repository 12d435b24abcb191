import { reformatMoneyText, separatorDeleteRange } from './money-input-caret';

describe('reformatMoneyText', () => {
  it.each<[string, string, number | null, string, number]>([
    ['a fourth digit typed at the end', '۱۲۳4', 4, '۱,۲۳۴', 5],
    ['a digit typed in the middle', '۱5,۲۳۴', 2, '۱۵,۲۳۴', 2],
    ['a digit typed just after a separator', '۱,5۲۳۴', 3, '۱۵,۲۳۴', 2],
    ['a digit typed at the start', '5۱,۲۳۴', 1, '۵۱,۲۳۴', 1],
    ['a pasted ASCII number', '1234567', 7, '۱,۲۳۴,۵۶۷', 9],
    ['a minus in front', '-1234', 1, '-۱,۲۳۴', 1],
    ['the caret at the start', '1234', 0, '۱,۲۳۴', 0],
    ['no caret reported', '1234', null, '۱,۲۳۴', 5],
    ['a regrouping after a delete', '۲,۳۴', 0, '۲۳۴', 0],
  ])('%s', (_label, text, caret, expectedText, expectedCaret) => {
    expect(reformatMoneyText(text, caret)).toEqual({ text: expectedText, caret: expectedCaret });
  });

  it('leaves formatted text alone so the caret does not move', () => {
    expect(reformatMoneyText('۱,۲۳۴', 2)).toBeNull();
    expect(reformatMoneyText('', 0)).toBeNull();
  });

  it('leaves a text that is no whole amount as typed, for the field to refuse', () => {
    expect(reformatMoneyText('۱,۲x۳۴', 4)).toBeNull();
    expect(reformatMoneyText('12.5', 4)).toBeNull();
  });
});

describe('separatorDeleteRange', () => {
  it.each([
    ['Backspace just after a comma takes the digit before it', '۱,۲۳۴', 2, 2, 'deleteContentBackward', { start: 0, end: 2 }],
    ['Delete just before a comma takes the digit after it', '۱,۲۳۴', 1, 1, 'deleteContentForward', { start: 1, end: 3 }],
    ['a comma as the first character', ',۱', 1, 1, 'deleteContentBackward', { start: 0, end: 1 }],
    ['a comma as the last character', '۱,', 1, 1, 'deleteContentForward', { start: 1, end: 2 }],
    ['Backspace after a digit', '۱,۲۳۴', 3, 3, 'deleteContentBackward', null],
    ['Delete before a digit', '۱,۲۳۴', 2, 2, 'deleteContentForward', null],
    ['a selection', '۱,۲۳۴', 1, 2, 'deleteContentBackward', null],
    ['typing', '۱,۲۳۴', 2, 2, 'insertText', null],
  ])('%s', (_label, text, start, end, inputType, expected) => {
    expect(separatorDeleteRange(text, start, end, inputType)).toEqual(expected);
  });
});
