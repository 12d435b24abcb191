import {
  isTombstone,
  readCompanyRecord,
  readDastgahRecord,
  readPorkarbordGroupList,
  readPosDeviceList,
  readReferenceRecord,
  readReferenceRecords,
  unreadableRecordLabel,
} from './reference-reading';
import type { ReferenceStoreName } from './reference-records';

describe('reading reference records', () => {
  // Records as a back office may send them, and what the register reads of each: the record with
  // its fields as it reads them, or null for one it leaves out of its list.
  it.each<[string, ReferenceStoreName, Record<string, unknown>, Record<string, unknown> | null]>([
    ['an item with a number for its name', 'kala', { id: '1', name: 777, code: 'A', barcodes: [] }, { id: '1', name: '777', code: 'A', barcodes: [] }],
    ['an item with a number for its code', 'kala', { id: '1', name: 'آب', code: 7099, barcodes: [] }, { id: '1', name: 'آب', code: '7099', barcodes: [] }],
    ['an item with a barcode sent as a number', 'kala', { id: '1', name: 'آب', barcodes: [{ barcode: 6260999000002 }] }, { id: '1', name: 'آب', barcodes: [{ barcode: '6260999000002' }] }],
    ['an item without barcodes', 'kala', { id: '1', name: 'آب' }, { id: '1', name: 'آب', barcodes: [] }],
    ['an item whose price is a text the cart refuses', 'kala', { id: '1', name: 'آب', barcodes: [], sellPrice: '2e30' }, { id: '1', name: 'آب', barcodes: [], sellPrice: '2e30' }],
    ['an item with its barcodes as one text', 'kala', { id: '1', name: 'آب', barcodes: '6260999000001' }, null],
    ['an item with an empty barcode entry', 'kala', { id: '1', name: 'آب', barcodes: [null] }, null],
    ['an item with its price as a list', 'kala', { id: '1', name: 'آب', barcodes: [], sellPrice: [1000] }, null],
    ['an item with an object for its name', 'kala', { id: '1', name: { fa: 'آب' }, barcodes: [] }, null],
    ['a party with numbers for its name and mobile', 'customer', { clientUuid: '5', id: 5, name: 12, mobile: 9121234567 }, { clientUuid: '5', id: '5', name: '12', mobile: '9121234567' }],
    ['a party with a list for its credit limit', 'customer', { clientUuid: '5', name: 'علی', saghfEtebar: [1] }, null],
    ['an operator with a number for its salt', 'karbar', { id: '1', name: 'سارا', pinSalt: 1234, faal: true }, { id: '1', name: 'سارا', pinSalt: '1234', faal: true }],
    ['a table with a number for its name', 'miz', { id: '1', name: 5, salon: '', tartib: 1 }, { id: '1', name: '5', salon: '', tartib: 1 }],
    ['a station with number group ids', 'istgah', { id: '1', name: 'بار', kalaGroupIds: [1, '2'] }, { id: '1', name: 'بار', kalaGroupIds: ['1', '2'] }],
    ['a station with a text for its groups', 'istgah', { id: '1', name: 'بار', kalaGroupIds: '1,2' }, null],
    ['a payment method with an object for its name', 'raveshPardakht', { id: '1', name: {}, noe: 'pos' }, null],
    ['a bank account with a number for its number', 'hesabBanki', { id: '1', name: 'جاری', shomareHesab: 1234 }, { id: '1', name: 'جاری', shomareHesab: '1234' }],
    ['a bank with a boolean for its name', 'bank', { id: '1', name: true }, null],
    ['a draft with number line fields', 'havaleBaz', { id: '1', shomare: 70, kalaList: [{ anbarHavaleKalaId: 2, name: 3, baghimande: 4 }] }, { id: '1', shomare: '70', kalaList: [{ anbarHavaleKalaId: '2', name: '3', baghimande: 4 }] }],
    ['a draft with a text for its lines', 'havaleBaz', { id: '1', shomare: '70', kalaList: 'x' }, null],
    ['a balance with a list for its figure', 'customerMande', { customerId: '1', mande: [100] }, null],
  ])('%s', (_label, store, raw, read) => {
    expect(readReferenceRecord(store, raw)).toEqual(read);
  });

  it('hands back a record that reads as it is, and leaves out the unreadable ones of a list', () => {
    const good = { id: '1', name: 'آب', code: '7', barcodes: [{ barcode: '626' }], sellPrice: 1000 };
    expect(readReferenceRecord('kala', good)).toBe(good);
    expect(readReferenceRecords('kala', [good, 'junk', { ...good, id: '2', barcodes: 'x' }])).toEqual([good]);
  });

  // A yes/no field as a back office may keep it: what each reads as, or null for a record left out.
  it.each<[unknown, boolean | null]>([
    [true, true],
    [1, true],
    ['true', true],
    ['1', true],
    [false, false],
    [0, false],
    ['false', false],
    ['0', false],
    [null, false],
    [undefined, false],
    ['yes', null],
    ['', null],
    [2, null],
    [' true', null],
    [[true], null],
    [{}, null],
  ])('a yes/no field sent as %j reads as %j in every record that carries one', (value, reads) => {
    const records: [ReferenceStoreName, string, Record<string, unknown>][] = [
      ['kala', 'vazni', { id: '1', name: 'سیب', barcodes: [] }],
      ['kala', 'controlMojodi', { id: '1', name: 'سیب', barcodes: [] }],
      ['karbar', 'faal', { id: '1', name: 'سارا' }],
      ['miz', 'faal', { id: '1', name: 'میز ۱' }],
      ['raveshPardakht', 'faal', { id: '1', name: 'کارت', noe: 'pos' }],
      ['customer', 'isLocalOnly', { clientUuid: '5', name: 'علی' }],
    ];
    for (const [store, field, record] of records) {
      const read = readReferenceRecord<Record<string, unknown>>(store, { ...record, [field]: value });
      if (reads === null) expect(read, `${store}.${field}`).toBeNull();
      // Every page reads the flag plainly: absent is no.
      else expect(Boolean(read?.[field]), `${store}.${field}`).toBe(reads);
    }
    expect(isTombstone({ id: '1', deleted: value })).toBe(reads === true);
  });

  it('reads the display settings of the device as yes/no flags, a setting that is null or cannot be read showing its element', () => {
    expect(readDastgahRecord({ id: '1', baMaliat: '1', tanzimat: { a: '0', b: 1, c: 'x', d: null, e: false } })).toEqual({
      id: '1',
      baMaliat: true,
      tanzimat: { a: false, b: true, e: false },
    });
    expect(readDastgahRecord({ id: '1', baMaliat: 'x' })).toEqual({ id: '1' });
  });

  it('names a record by its name when it has one, else by its key', () => {
    expect(unreadableRecordLabel({ name: 777 }, '9')).toBe('«777»');
    expect(unreadableRecordLabel({ name: [] }, '9')).toBe('شناسه 9');
  });

  it('reads the device\'s own records field by field: a number as its text, a field that cannot be read as absent', () => {
    expect(
      readDastgahRecord({ id: 11, code: 1, name: 'صندوق', gerdKardan: 1000, naghdSari: [50000, '100000'], bakhshha: 'forosh', tanzimat: 'x', tarazuPishvand: { p: 21 } }),
    ).toEqual({ id: '11', code: '1', name: 'صندوق', gerdKardan: '1000', naghdSari: ['50000', '100000'], bakhshha: [] });
    expect(readCompanyRecord({ id: 1, name: 77, logoId: null })).toEqual({ id: '1', name: '77', logoId: null });
    expect(readPosDeviceList([{ id: 1, name: 2 }, null, { id: 't', name: {} }])).toEqual([{ id: '1', name: '2' }]);
    expect(readPosDeviceList('t1')).toEqual([]);
    expect(readPorkarbordGroupList([{ id: 1, name: 'نوشیدنی', tartib: 1, kalaIds: null }, 'junk', { id: 2, name: 'x', kalaIds: [3] }])).toEqual([
      { id: '1', name: 'نوشیدنی', tartib: 1, kalaIds: [] },
      { id: '2', name: 'x', kalaIds: ['3'] },
    ]);
  });
});
