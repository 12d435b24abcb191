import {
  figureRefusal,
  listPriceText,
  plainFigure,
  rangeRefusal,
  readTypedCount,
  readTypedDigits,
  readTypedInRange,
  readTypedMoney,
  UNREADABLE_PRICE,
} from './index';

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

  // The figures of the fields beside the money and count fields, each read by its own rule: the
  // card terminal's test charge (a money figure), the idle lock's minutes (1 to 60) and a cheque's
  // number (digits as typed, at most 15).
  const testCharge = (typed: string) => readTypedMoney(typed);
  const idleMinutes = (typed: string) => readTypedInRange(typed, 1, 60);
  const chequeNumber = (typed: string) => readTypedDigits(typed, 15);
  it.each<[string, string, unknown, (typed: string) => { ok: boolean; value?: unknown; problem?: string }]>([
    ['the test charge', '۱۰,۰۰۰', '10000', testCharge],
    ['the test charge', '12.5', 'fraction', testCharge],
    ['the test charge', '1e5', 'notPlain', testCharge],
    ['the test charge', '-100', 'notPlain', testCharge],
    ['the test charge', '1234567890123456', 'tooLong', testCharge],
    ['the idle minutes', '۱۵', 15, idleMinutes],
    ['the idle minutes', '1', 1, idleMinutes],
    ['the idle minutes', '60', 60, idleMinutes],
    ['the idle minutes', '0', 'outOfRange', idleMinutes],
    ['the idle minutes', '61', 'outOfRange', idleMinutes],
    ['the idle minutes', '999', 'outOfRange', idleMinutes],
    ['the idle minutes', '', 'outOfRange', idleMinutes],
    ['the idle minutes', '1.5', 'fraction', idleMinutes],
    ['the idle minutes', 'abc', 'notPlain', idleMinutes],
    ['the cheque number', ' ۰۰۷۱۲۳ ', '007123', chequeNumber],
    ['the cheque number', '123 456', '123456', chequeNumber],
    ['the cheque number', '123456789012345', '123456789012345', chequeNumber],
    ['the cheque number', '1234567890123456', 'tooLong', chequeNumber],
    ['the cheque number', '0000000000000001', 'tooLong', chequeNumber],
    ['the cheque number', '12/34', 'notPlain', chequeNumber],
    ['the cheque number', '12.5', 'fraction', chequeNumber],
  ])('%s typed as %j reads as %j', (_field, typed, expected, read) => {
    const reading = read(typed);
    expect(reading.ok ? reading.value : reading.problem).toBe(expected);
  });

  it('refuses a number outside its range by the field\'s name and its range', () => {
    expect(rangeRefusal('دقیقه تا قفل خودکار', 'outOfRange', 1, 60)).toBe('«دقیقه تا قفل خودکار» باید عددی از ۱ تا ۶۰ باشد.');
    expect(rangeRefusal('دقیقه تا قفل خودکار', 'fraction', 1, 60)).toBe('«دقیقه تا قفل خودکار» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.');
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
