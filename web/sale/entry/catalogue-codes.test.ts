// Codes answered from the page's catalogue must give the item the store's own lookups give, and
// codes the catalogue does not know must still reach the store.
import { signal } from '@angular/core';

import type { Kala } from '../../store';
import { makeKala } from '../../store/testing/fixtures';
import { CatalogueCodes } from './catalogue-codes';

const withBarcodes = (...codes: string[]) => codes.map((barcode) => ({ barcode })) as Kala['barcodes'];
// In the store's key order.
const list = [
  makeKala('1', { code: '100', barcodes: withBarcodes('6261', '6262') }),
  makeKala('2', { code: '6261', barcodes: withBarcodes('6263') }),
  makeKala('3', { code: '100', barcodes: withBarcodes('6263') }),
  makeKala('4', { code: 205 as unknown as string, barcodes: undefined as unknown as Kala['barcodes'] }),
];
const pulledLater = makeKala('9', { code: '900', barcodes: withBarcodes('6269') });

/** The store's answers over the same items: the first in key order with the barcode, else with the code. */
function storeOver(items: readonly Kala[]) {
  return {
    findKalaByBarcode: vi.fn(async (code: string) => items.find((k) => k.barcodes?.some((b) => b.barcode === code))),
    findKalaByCode: vi.fn(async (code: string) => items.find((k) => k.code === code)),
  };
}

describe('catalogue codes', () => {
  it.each([
    ['a barcode', '6262', '1'],
    ["another item's barcode wins over an item code", '6261', '1'],
    ['a barcode two items carry: the first', '6263', '2'],
    ['an item code two items carry: the first', '100', '1'],
    ['a code stored as a number is no text code', '205', undefined],
    ['unknown', '777', undefined],
  ])('%s', async (_name, code, id) => {
    const codes = new CatalogueCodes(() => list, storeOver(list));
    const reference = storeOver(list);
    const expected = (await reference.findKalaByBarcode(code)) ?? (await reference.findKalaByCode(code));
    expect(expected?.id).toBe(id);
    expect((await codes.find(code))?.id).toBe(id);
  });

  it('asks the store only for codes the catalogue lacks, and follows a new list', async () => {
    const store = storeOver([...list, pulledLater]);
    const catalogue = signal<readonly Kala[]>([]);
    const codes = new CatalogueCodes(catalogue, store);
    expect((await codes.find('6262'))?.id).toBe('1');
    expect(store.findKalaByBarcode).toHaveBeenCalledTimes(1);

    catalogue.set(list);
    store.findKalaByBarcode.mockClear();
    store.findKalaByCode.mockClear();
    expect((await codes.find('6262'))?.id).toBe('1');
    expect((await codes.findByCode('100'))?.id).toBe('1');
    expect(store.findKalaByBarcode).not.toHaveBeenCalled();
    expect(store.findKalaByCode).not.toHaveBeenCalled();
    expect((await codes.find('6269'))?.id).toBe('9');
    expect((await codes.findByCode('900'))?.id).toBe('9');
  });
});
