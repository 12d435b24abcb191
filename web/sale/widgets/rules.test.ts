import { describe, expect, it } from 'vitest';

import type { Kala } from '../../store';
import { KALA_ACCESSORS, buildProductIndex } from '../search/product-index';
import { isZeroPrice, panelLineAmount, panelPayBlocked, panelQtyText } from './cart-panel-rules';
import {
  QTY_NOT_POSITIVE_MESSAGE,
  WHOLE_QTY_MESSAGE,
  checkSheetSave,
  openSheetFields,
  sheetMoneyInput,
  sheetQtyInput,
  sheetTotal,
  stepSheetQty,
} from './line-sheet-rules';
import { GRID_TILE_LIMIT, gridEnterCode, gridTiles, groupEntries } from './product-grid-rules';
import { quantityAsNumber } from './quantity-text';
import type { LineDraft, WidgetLine } from './widget-line';

const draft = (extra: Partial<LineDraft> = {}): LineDraft => ({
  mode: 'add',
  name: 'شیر',
  vahedName: 'عدد',
  vazni: false,
  teadad: '1.000',
  mablaghVahed: '120000',
  takhfif: '0',
  ...extra,
});

const fields = (qty: string, price = '0', discount = '0', note = '') => ({ qty, price, discount, note });

describe('line sheet rules', () => {
  it.each([
    ['«2.000» opens as «2»', draft({ teadad: '2.000' }), fields('2', '120000', '0')],
    ['a weighed quantity keeps its decimals', draft({ teadad: '1.250', takhfif: '500', tozihat: 'سرد' }), fields('1.25', '120000', '500', 'سرد')],
    ['an empty price and discount open as 0', draft({ mablaghVahed: '', takhfif: '' }), fields('1', '0', '0')],
    ['an unreadable quantity opens empty', draft({ teadad: 'abc' }), fields('', '120000', '0')],
  ])('opening: %s', (_case, given, expected) => {
    expect(openSheetFields(given)).toEqual(expected);
  });

  it.each([
    ['Persian digits with "٫" keep the point', '۱٫۵', '1.5'],
    ['Arabic-Indic digits and letters', '٢x.5', '2.5'],
    ['a thousands separator is dropped', '1,000', '1000'],
  ])('typing a quantity: %s', (_case, typed, kept) => {
    expect(sheetQtyInput(typed)).toBe(kept);
  });

  it.each([
    ['grouped Persian digits', '۱۲۰٬۰۰۰', '120000'],
    ['an empty field', '', '0'],
    ['a decimal point stays for saving to refuse', '۱۲٫۵', '12٫5'],
  ])('typing a price: %s', (_case, typed, kept) => {
    expect(sheetMoneyInput(typed)).toBe(kept);
  });

  it.each([
    ['"−" at 1 keeps 1 for a counted item', '1', -1, false, '1'],
    ['"−" at 0.5 keeps 1 for a counted item', '0.5', -1, false, '1'],
    ['"+" on an empty field gives 1', '', 1, false, '1'],
    ['"−" on a weighed 2.3 is exact', '2.3', -1, true, '1.3'],
    ['"−" on a weighed 0.5 is ignored', '0.5', -1, true, null],
    ['"−" on a weighed 1 is ignored', '1', -1, true, null],
    ['"+" on a weighed 0.25', '0.25', 1, true, '1.25'],
  ] as const)('stepping: %s', (_case, qty, step, vazni, expected) => {
    expect(stepSheetQty(qty, step, vazni)).toBe(expected);
  });

  it.each([
    ['quantity × price − discount', fields('1.5', '1001', '0'), 1502],
    ['a discount above the gross amount', fields('1', '100', '150'), 0],
    ['an unreadable quantity', fields('1.2.3', '100'), 0],
  ])('total: %s', (_case, given, expected) => {
    expect(sheetTotal(given)).toBe(expected);
  });

  it.each([
    ['«۱٫۵» for a counted item', fields(sheetQtyInput('۱٫۵')), false, WHOLE_QTY_MESSAGE],
    ['1.5 for a counted item', fields('1.5'), false, WHOLE_QTY_MESSAGE],
    ['an empty quantity', fields(''), true, QTY_NOT_POSITIVE_MESSAGE],
    ['0', fields('0'), true, QTY_NOT_POSITIVE_MESSAGE],
    ['0.0004, which is 0 at three decimals', fields('0.0004'), true, QTY_NOT_POSITIVE_MESSAGE],
    ['two points', fields('1.2.3'), true, QTY_NOT_POSITIVE_MESSAGE],
    ['a pasted 12.5 as the price', fields('1', '12.5'), true, '«قیمت واحد» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.'],
    ['a price of 16 digits', fields('1', '1234567890123456'), true, '«قیمت واحد» بیش از ۱۵ رقم است؛ عدد را دوباره وارد کنید.'],
    ['a discount with an exponent', fields('1', '1000', '1e3'), true, '«تخفیف ردیف» عدد درستی نیست؛ فقط رقم وارد کنید.'],
  ])('saving refuses %s', (_case, given, vazni, error) => {
    expect(checkSheetSave(given, vazni)).toEqual({ ok: false, error });
  });

  it.each([
    ['«۱٫۵» for a weighed item', fields(sheetQtyInput('۱٫۵'), '1000', '0', '  بدون یخ '), true,
      { teadad: '1.500', mablaghVahed: '1000', takhfif: '0', tozihat: 'بدون یخ' }],
    ['an empty price and discount as 0', fields('2', '', ''), false, { teadad: '2.000', mablaghVahed: '0', takhfif: '0', tozihat: '' }],
    ['leading zeros and 0.0005 rounded up', fields('0.0005', '007', '05'), true,
      { teadad: '0.001', mablaghVahed: '7', takhfif: '5', tozihat: '' }],
  ])('saving %s', (_case, given, vazni, values) => {
    expect(checkSheetSave(given, vazni)).toEqual({ ok: true, values });
  });

  it('shows stock and quantities as plain numbers', () => {
    expect([quantityAsNumber('2.000'), quantityAsNumber(-3), quantityAsNumber('0.500'), quantityAsNumber(null)]).toEqual([
      '2',
      '-3',
      '0.5',
      null,
    ]);
  });
});

const line = (teadad: string, mablaghVahed: string, takhfif: string): WidgetLine => ({
  clientUuid: `${teadad}-${mablaghVahed}-${takhfif}`,
  kalaName: 'x',
  vahedName: 'عدد',
  teadad,
  mablaghVahed,
  takhfif,
});

describe('cart panel rules', () => {
  it.each([
    ['quantity × price − discount', line('1.500', '1001', '100'), 1402],
    ['a discount above the gross amount goes below 0', line('1.000', '1000', '2500'), -1500],
    ['an unreadable price', line('1.000', 'abc', '0'), 0],
  ])('line amount: %s', (_case, given, expected) => {
    expect(panelLineAmount(given)).toBe(expected);
  });

  it.each([
    ['quantity: only Persian digits turn', panelQtyText, '۱٫۵', '1٫5'],
    ['quantity: Arabic-Indic digits stay', panelQtyText, '٢.5', '٢.5'],
  ])('change text, %s', (_case, transform, typed, sent) => {
    expect(transform(typed)).toBe(sent);
  });

  it.each([
    ['no lines', [], true, true],
    ['an invalid header discount', [line('1', '10', '0')], false, true],
    ['a line without a price', [line('1', '10', '0'), line('1', '0', '0')], true, true],
    ['priced lines and a valid header discount', [line('1', '10', '0')], true, false],
  ])('paying is blocked with %s', (_case, lines, headerTakhfifValid, blocked) => {
    expect(panelPayBlocked(lines, { headerTakhfifValid })).toBe(blocked);
  });

  it('counts an empty, negative or unreadable price as none', () => {
    expect(['', '0', '-5', 'x', null, '0.5', '1'].map(isZeroPrice)).toEqual([true, true, true, true, true, false, false]);
  });
});

describe('product grid rules', () => {
  const items: Kala[] = Array.from({ length: 500 }, (_, i) => ({
    id: String(i),
    code: `K${i}`,
    name: `کالا ${i}`,
    groupId: i % 2 === 0 ? 'g-even' : 'g-odd',
    barcodes: [],
    vahedName: 'عدد',
    vazni: false,
    controlMojodi: false,
  }));
  const index = buildProductIndex(items, KALA_ACCESSORS);

  it('narrows to the chosen group and draws at most 200 tiles', () => {
    const even = groupEntries(index, 'g-even');
    expect(even).toHaveLength(250);
    const tiles = gridTiles(even, '');
    expect(tiles).toHaveLength(GRID_TILE_LIMIT);
    expect(tiles.every((k) => k.groupId === 'g-even')).toBe(true);
    expect(gridTiles(groupEntries(index, null), '')).toHaveLength(GRID_TILE_LIMIT);
  });

  it('searches the text after a quantity prefix within the group', () => {
    expect(gridTiles(groupEntries(index, 'g-odd'), '3*K7').map((k) => k.id)).toEqual(['7']);
    const even = gridTiles(groupEntries(index, 'g-even'), '3*K7').map((k) => k.id);
    expect(even).toContain('70');
    expect(even.every((id) => Number(id) % 2 === 0)).toBe(true);
  });

  it.each([
    ['«3*» alone does nothing', '3*', '3', null],
    ['an empty text does nothing', '   ', null, null],
    ['a code with the armed quantity', '3* ۱۲۳ ', '3', '3*123'],
    ['any text is sent, digits or not', 'شیر', null, 'شیر'],
    ['a prefix whose quantity a tap used', '3*K7', null, 'K7'],
  ])('Enter: %s', (_case, query, armed, sent) => {
    expect(gridEnterCode(query, armed)).toBe(sent);
  });
});
