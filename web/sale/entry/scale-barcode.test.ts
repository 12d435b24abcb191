import type { Dastgah } from '../../store';
import { parseScaleBarcode, scaleBarcodeQty } from './scale-barcode';

type Scale = Pick<Dastgah, 'tarazuPishvand' | 'tarazuToolCode' | 'tarazuNoe' | 'tarazuAshar'>;
const scale21: Scale = { tarazuPishvand: '21', tarazuToolCode: 5, tarazuNoe: 'vazn', tarazuAshar: 3 };

describe('parseScaleBarcode', () => {
  it.each<[string, string, Scale | null, { kalaCode: string; rawValue: string } | null]>([
    ['prefix, item code, value and check digit', '2112345012349', scale21, { kalaCode: '12345', rawValue: '01234' }],
    ['an empty prefix tries every 13-character code', '1234501234999', { ...scale21, tarazuPishvand: '' }, { kalaCode: '12345', rawValue: '01234' }],
    ['another prefix', '2212345012349', scale21, null],
    ['12 characters', '211234501234', scale21, null],
    ['14 characters', '21123450123499', scale21, null],
    ['a sign in the value', '2112345-00129', scale21, null],
    ['an exponent in the value', '21123451e3 09', scale21, null],
    ['hex in the value', '211234x1F509', { ...scale21, tarazuToolCode: 4 }, null],
    ['no prefix set', '2112345012349', { tarazuToolCode: 5, tarazuAshar: 3 }, null],
    ['no device record', '2112345012349', null, null],
    ['an item-code length of 0', '2112345012349', { ...scale21, tarazuToolCode: 0 }, null],
    ['a fractional item-code length', '2112345012349', { ...scale21, tarazuToolCode: 4.5 }, null],
    ['fractional decimals', '2112345012349', { ...scale21, tarazuAshar: 1.5 }, null],
    ['a layout that reads the check digit', '2112345601234', { ...scale21, tarazuToolCode: 6 }, null],
    ['weight labels without their decimals', '2112345012349', { tarazuPishvand: '21', tarazuToolCode: 5, tarazuNoe: 'vazn' }, null],
    ['price labels need no decimals', '2112345250009', { tarazuPishvand: '21', tarazuToolCode: 5, tarazuNoe: 'gheimat' }, { kalaCode: '12345', rawValue: '25000' }],
  ])('%s', (_name, code, device, expected) => {
    expect(parseScaleBarcode(code, device)).toEqual(expected);
  });
});

describe('scaleBarcodeQty', () => {
  it.each<[string, string, string, number, string | number | null, { qty: string; price?: string }]>([
    ['a weight with three decimals', '01234', 'vazn', 3, '1000', { qty: '1.234' }],
    ['a price label divided by the price', '25000', 'gheimat', 3, '50000', { qty: '0.500' }],
    ['halves away from zero, not toFixed', '10005', 'vazn', 4, '1000', { qty: '1.001' }],
    ['a weight of zero', '00000', 'vazn', 3, '1000', { qty: '0.000' }],
    ['a price label that rounds to nothing', '00001', 'gheimat', 0, '5000', { qty: '0.000' }],
    ['a price label for an item without a price: one at the label price', '25000', 'gheimat', 0, '0', { qty: '1.000', price: '25000' }],
    ['an unreadable price counts as none', '25000', 'gheimat', 0, null, { qty: '1.000', price: '25000' }],
    ['a price with decimals as the server writes money', '25000', 'gheimat', 0, '50000.00', { qty: '0.500' }],
    ['a price given as a number', '25000', 'gheimat', 0, 50000, { qty: '0.500' }],
  ])('%s', (_name, raw, noe, ashar, price, expected) => {
    expect(scaleBarcodeQty(raw, noe, ashar, price)).toEqual(expected);
  });
});
