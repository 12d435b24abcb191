import { showAmount } from './show-amount';

describe('showAmount', () => {
  function field(value: string, caret: number): HTMLInputElement {
    const input = document.createElement('input');
    document.body.append(input);
    input.value = value;
    input.focus();
    input.setSelectionRange(caret, caret);
    return input;
  }

  afterEach(() => (document.body.innerHTML = ''));

  it.each([
    { shown: '۰۰۷', caret: 3, digits: '7', text: '۷', at: 1 },
    { shown: '-۱,۵۰۰', caret: 1, digits: '1500', text: '۱,۵۰۰', at: 0 },
    { shown: '۰۱,۲۳۴', caret: 2, digits: '1234', text: '۱,۲۳۴', at: 2 },
    { shown: '', caret: 0, digits: '0', text: '۰', at: 1 },
  ])('rewrites $shown as $text with the caret at $at', ({ shown, caret, digits, text, at }) => {
    const input = field(shown, caret);
    showAmount(input, digits);
    expect([input.value, input.selectionStart]).toEqual([text, at]);
  });

  it('leaves a field that already shows the amount alone', () => {
    const input = field('۱,۲۳۴', 2);
    showAmount(input, '1234');
    expect(input.selectionStart).toBe(2);
  });
});
