import {
  clampContentWidth,
  driverMismatch,
  effectiveContentWidth,
  parseTypedWidth,
  suggestedPrinter,
  type DriverFigures,
  type PaperMm,
} from './print-width-rules';

const driver = (paperWidthMm: number, printableWidthMm = paperWidthMm - 8): DriverFigures => ({
  name: 'receipt',
  paperWidthMm,
  printableWidthMm,
});

describe('the printable width in force', () => {
  it.each<[string, PaperMm, boolean, number, DriverFigures | null, number]>([
    ['the driver width on 80 mm paper', 80, true, 72, driver(80, 72.1), 72.1],
    ['the default when the driver width is above the paper', 80, true, 72, driver(110, 104), 72],
    ['the default when the driver reports 0', 80, true, 72, driver(80, 0), 72],
    ['the default at exactly 20 mm', 80, true, 72, driver(80, 20), 72],
    ['the driver width equal to the paper', 80, true, 72, driver(80, 80), 80],
    ['the 58 mm default without driver figures', 58, true, 72, null, 48],
    ['the manual width, whatever the driver says', 80, false, 65.5, driver(80, 72.1), 65.5],
  ])('%s', (_name, paper, auto, manual, figures, expected) => {
    expect(effectiveContentWidth(paper, auto, manual, figures)).toBe(expected);
  });
});

describe('a manual printable width', () => {
  it.each<[string, PaperMm, number]>([
    ['71.3', 80, 71.5],
    ['71.2', 80, 71],
    ['71.25', 80, 71.5],
    ['25', 80, 30],
    ['90', 80, 80],
    ['90', 58, 58],
    ['۷۲٫۵', 80, 72.5],
    ['72,5', 80, 72.5],
    [' ۵۵ ', 58, 55],
  ])('typed %j on %d mm paper is %d', (typed, paper, expected) => {
    expect(clampContentWidth(parseTypedWidth(typed)!, paper)).toBe(expected);
  });

  it.each(['', 'abc', '7x', '--'])('typed %j is no width', (typed) => {
    expect(parseTypedWidth(typed)).toBeNull();
  });
});

describe('the driver mismatch', () => {
  it.each<[string, PaperMm, DriverFigures | null, string | null]>([
    ['58 mm driver on 80 mm paper', 80, driver(57.6), 'درایور انتخابشده برای کاغذ ۵۸ میلیمتری است اما عرض چاپگر ۸۰ میلیمتر انتخاب شده؛'],
    ['80 mm driver on 58 mm paper', 58, driver(80), 'درایور انتخابشده برای کاغذ ۸۰ میلیمتری است اما عرض چاپگر ۵۸ میلیمتر انتخاب شده.'],
    ['62 mm driver on 80 mm paper', 80, driver(62), null],
    ['62 mm driver on 58 mm paper', 58, driver(62), null],
    ['matching 80 mm driver', 80, driver(80), null],
    ['a driver of 20 mm or less', 80, driver(20), null],
    ['no driver figures', 58, null, null],
  ])('%s', (_name, paper, figures, start) => {
    const text = driverMismatch(paper, figures);
    if (start === null) expect(text).toBeNull();
    else expect(text?.startsWith(start)).toBe(true);
  });

  it('says both texts in full', () => {
    expect(driverMismatch(80, driver(58))).toBe(
      'درایور انتخابشده برای کاغذ ۵۸ میلیمتری است اما عرض چاپگر ۸۰ میلیمتر انتخاب شده؛ رسید فقط روی بخشی از کاغذ چاپ میشود. برای چاپگرهای ۸۰ میلیمتری (مثل Meva TP100) درایور ۸۰ میلیمتری را انتخاب کنید.',
    );
    expect(driverMismatch(58, driver(80))).toBe(
      'درایور انتخابشده برای کاغذ ۸۰ میلیمتری است اما عرض چاپگر ۵۸ میلیمتر انتخاب شده. اگر کاغذ شما ۸۰ میلیمتری است «عرض چاپگر» را ۸۰ کنید، وگرنه درایور ۵۸ میلیمتری را انتخاب کنید.',
    );
  });
});

describe('the suggested printer', () => {
  const installed = ['receipt', 'XP-580', 'POS-80 copy', 'POS-80 COPY 2', 'چاپگر 80 کپی', 'POS-80 Series', 'POS-58 Series', 'POS-80 Other'];

  it.each<[string, PaperMm, string | null, string | null]>([
    ['the first with 80 on its own, no copy queue', 80, 'receipt', 'POS-80 Series'],
    ['not the printer shown', 80, 'POS-80 Series', 'POS-80 Other'],
    ['58 on its own', 58, 'receipt', 'POS-58 Series'],
    ['none left', 58, 'POS-58 Series', null],
  ])('%s', (_name, paper, shown, expected) => {
    expect(suggestedPrinter(installed, paper, shown)).toBe(expected);
  });

  it('reads 580 and 800 as other numbers', () => {
    expect(suggestedPrinter(['XP-580', 'T800', '80mm'], 80, null)).toBe('80mm');
    expect(suggestedPrinter(['XP-580', 'T800'], 58, null)).toBeNull();
  });
});
