import { formatMoneyInput, formatRial, normalizeDigits, toFa } from './index';

describe('formatRial', () => {
  it.each<[string | number | null | undefined, string]>([
    [1234567, '۱,۲۳۴,۵۶۷'],
    ['-1500', '-۱,۵۰۰'],
    ['12.99', '۱۲'],
    ['', '۰'],
    [null, '۰'],
    [undefined, '۰'],
    [0, '۰'],
    [-0, '۰'],
    [999, '۹۹۹'],
    [1e21, '۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰'],
    ['.5', '۰'],
    ['12345678901234567890', '۱۲,۳۴۵,۶۷۸,۹۰۱,۲۳۴,۵۶۷,۸۹۰'],
  ])('formats %j as %s', (value, expected) => {
    expect(formatRial(value)).toBe(expected);
  });
});

describe('toFa and normalizeDigits', () => {
  it('turns ASCII digits into Persian ones and leaves everything else', () => {
    expect(toFa('Invoice P0-000012, 1,500 ریال')).toBe('Invoice P۰-۰۰۰۰۱۲, ۱,۵۰۰ ریال');
    expect(toFa(2026)).toBe('۲۰۲۶');
  });

  it('turns Persian and Arabic-Indic digits into ASCII ones and leaves everything else', () => {
    expect(normalizeDigits('۱۲\u0663')).toBe('123');
    expect(normalizeDigits('۰۹\u0660\u0669 abc,-٫.')).toBe('0909 abc,-٫.');
  });

  it('round-trips every digit', () => {
    expect(normalizeDigits(toFa('0123456789'))).toBe('0123456789');
  });
});

describe('formatMoneyInput', () => {
  it.each<[string | null | undefined, string]>([
    ['۱۲۳۴۵', '۱۲,۳۴۵'],
    ['1,2,3', '۱۲۳'],
    ['-', '-'],
    ['-1234', '-۱,۲۳۴'],
    ['۵۰۰٬۰۰۰', '۵۰۰,۰۰۰'],
    ['', ''],
    [null, ''],
    [undefined, ''],
    ['007', '۰۰۷'],
    ['\u0661\u0662\u0663\u0664', '۱,۲۳۴'],
  ])('formats %j as %j', (value, expected) => {
    expect(formatMoneyInput(value)).toBe(expected);
  });

  // The field's reader refuses these by name; run together they would read as another amount.
  it.each(['12.5', '۱۲٫۵', '1e21', 'abc', '12-34', ' -5', '۲ عدد'])('leaves %j as typed', (value) => {
    expect(formatMoneyInput(value)).toBe(value);
  });

  it('leaves its own output unchanged', () => {
    for (const text of ['۱,۲۳۴,۵۶۷', '-۱۲', '-', '']) expect(formatMoneyInput(text)).toBe(text);
  });
});
