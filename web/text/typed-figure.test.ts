import { figureRefusal, listPriceText, plainFigure, readTypedCount, readTypedMoney, UNREADABLE_PRICE } from './index';

describe('typed figures', () => {
  // What every money and count field outside a cart is given: a scanned code, a pasted decimal
  // point or exponent, digits of every script, separators, a blank.
  it.each<[string, string, string, number | string]>([
    ['blank', '', '0', 0],
    ['blanks', '  ', '0', 0],
    ['Persian digits and separator', '۵۰۰٬۰۰۰', '500000', 500000],
    ['Arabic-Indic digits', '\u0661\u0662', '12', 12],
    ['leading zeros', '007', '7', 7],
    ['six digits', '999999', '999999', 999999],
    ['seven digits', '1000000', '1000000', 'tooLong'],
    ['15 digits', '999999999999999', '999999999999999', 'tooLong'],
    ['16 digits', '1234567890123456', 'tooLong', 'tooLong'],
    ['a scanned code', '6260100000011', '6260100000011', 'tooLong'],
    ['400 nines', '9'.repeat(400), 'tooLong', 'tooLong'],
    ['12.5 pasted', '12.5', 'fraction', 'fraction'],
    ['the Persian decimal separator', '۱۲٫۵', 'fraction', 'fraction'],
    ['a trailing point', '12.', 'fraction', 'fraction'],
    ['an exponent', '1e21', 'notPlain', 'notPlain'],
    ['a sign', '-5000', 'notPlain', 'notPlain'],
    ['a point alone', '.', 'notPlain', 'notPlain'],
    ['a word', '۲ عدد', 'notPlain', 'notPlain'],
  ])('%s (%j) reads as money %j and as a count %j', (_label, typed, money, count) => {
    const asMoney = readTypedMoney(typed);
    expect(asMoney.ok ? asMoney.value : asMoney.problem).toBe(money);
    const asCount = readTypedCount(typed);
    expect(asCount.ok ? asCount.value : asCount.problem).toBe(count);
  });

  it('names the field in every refusal', () => {
    expect(figureRefusal('موجودی اولیهٔ نقد', 'tooLong')).toBe('«موجودی اولیهٔ نقد» بیش از ۱۵ رقم است؛ عدد را دوباره وارد کنید.');
    expect(figureRefusal('تعداد اسکناس ۱۰۰,۰۰۰', 'tooLong', 6)).toBe('«تعداد اسکناس ۱۰۰,۰۰۰» بیش از ۶ رقم است؛ عدد را دوباره وارد کنید.');
    expect(figureRefusal('مبلغ', 'fraction')).toBe('«مبلغ» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.');
    expect(figureRefusal('مبلغ', 'notPlain')).toBe('«مبلغ» عدد درستی نیست؛ فقط رقم وارد کنید.');
  });

  it.each<[unknown, string | null]>([
    [1500, '1500'],
    [' ۱۲.۵ ', '12.5'],
    [null, ''],
    [1e21, null],
    ['2e30', null],
    ['-5', null],
    [[1000], null],
    [{ value: 1 }, null],
  ])('a record figure %j reads plain as %j', (value, plain) => {
    expect(plainFigure(value)).toBe(plain);
  });

  it.each<[unknown, string]>([
    [1500, '۱,۵۰۰'],
    ['12000', '۱۲,۰۰۰'],
    ['-5', '-۵'],
    [null, '۰'],
    ['2e30', UNREADABLE_PRICE],
    [1e21, UNREADABLE_PRICE],
    [[1000], UNREADABLE_PRICE],
  ])('a list price %j shows as %j', (value, shown) => {
    expect(listPriceText(value)).toBe(shown);
  });
});
