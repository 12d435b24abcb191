import { escapeHtml, formatPrintDateTime, hazineNoeLabel } from './print-text';

describe('escapeHtml', () => {
  it.each([
    ['<b>&"', '&lt;b&gt;&amp;&quot;'],
    ['&lt;', '&amp;lt;'],
    ["it's", "it's"],
    ['نان ۱۲', 'نان ۱۲'],
  ])('escapes %s', (input, expected) => {
    expect(escapeHtml(input)).toBe(expected);
  });
});

describe('formatPrintDateTime', () => {
  it.each([
    ['2025-03-21T09:05:00Z', '۱۴۰۴/۰۱/۰۱ ۱۲:۳۵'],
    // The last minute of the Persian year in Tehran is still 1403.
    ['2025-03-20T20:29:00.000Z', '۱۴۰۳/۱۲/۳۰ ۲۳:۵۹'],
  ])('prints %s in the Solar Hijri calendar of the device time zone', (value, expected) => {
    expect(formatPrintDateTime(value)).toBe(expected);
  });

  it.each(['1404/01/01', '2025-13-45T00:00:00Z', '<img src=x>', ''])(
    'gives an unreadable value %j back as it is',
    (value) => {
      expect(formatPrintDateTime(value)).toBe(value);
    },
  );
});

describe('hazineNoeLabel', () => {
  it.each([
    ['naghd', 'نقد'],
    ['chek', 'چک'],
    ['crypto', 'crypto'],
    ['toString', 'toString'],
  ])('labels %s as %s', (noe, label) => {
    expect(hazineNoeLabel(noe)).toBe(label);
  });
});
