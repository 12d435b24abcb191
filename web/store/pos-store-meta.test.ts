import { defaultDeviceMeta, DEVICE_META_KEY, keptMeta, readUnprintedZReports } from './device-meta';
import { PosDb } from './pos-db';
import { PosStore } from './pos-store';
import { makeSale, makeTestStore } from './testing/fixtures';

describe('PosStore device record and counters', () => {
  let store: PosStore;
  let name: string;
  let dispose: () => Promise<void>;

  beforeEach(async () => {
    ({ store, name, dispose } = makeTestStore());
    await store.init();
  });
  afterEach(() => dispose());

  it('a new database reads exactly the defaults', async () => {
    expect(await store.getMeta()).toEqual(defaultDeviceMeta());
  });

  it('init writes the defaults only once and never overwrites the record', async () => {
    await store.setMeta({ serverUrl: 'https://shop.example' });
    await store.init();
    expect((await store.getMeta()).serverUrl).toBe('https://shop.example');
  });

  it('returns a stored record as stored, without filling keys written before they existed', async () => {
    const db = new PosDb(name);
    await db.meta.put({ key: DEVICE_META_KEY, value: { serverUrl: 'x' } as never });
    db.close();
    const meta = await store.getMeta();
    expect(meta).toEqual({ serverUrl: 'x' });
    expect('fontScale' in meta).toBe(false);
  });

  it('keeps the logo apart from the device record, moving one an earlier release kept inside it', async () => {
    const logo = { id: 'l1', dataUrl: 'data:image/png;base64,AAAA' };
    store.close();
    const db = new PosDb(name);
    await db.meta.put({ key: DEVICE_META_KEY, value: { serverUrl: 'x', companyLogo: logo } as never });
    db.close();
    await store.init();
    expect([await store.getMeta(), await store.getCompanyLogo()]).toEqual([{ serverUrl: 'x' }, logo]);
    await store.setMeta({ deviceToken: 't' });
    expect(await store.setCompanyLogo(null, { deviceToken: 'other' })).toBe(false);
    expect(await store.setCompanyLogo(null, { deviceToken: 't' })).toBe(true);
    expect(await store.getCompanyLogo()).toBeNull();
  });

  it('setMeta replaces each patched key whole and keeps the others', async () => {
    await store.setMeta({ lastPull: { kala: { since: 'a', cursor: null }, bank: { since: 'b', cursor: null } } });
    await store.setMeta({ lastPull: { kala: { since: 'c', cursor: null } }, fontScale: 115 });
    const meta = await store.getMeta();
    expect(meta.lastPull).toEqual({ kala: { since: 'c', cursor: null } });
    expect(meta.fontScale).toBe(115);
    expect(meta.receiptTemplate).toBe('jadvali');
  });

  it('concurrent setMeta calls of different keys all survive', async () => {
    await Promise.all([
      store.setMeta({ fontScale: 130 }),
      store.setMeta({ printerName: 'P1' }),
      store.setMeta({ idleLockMinutes: 9 }),
      store.setMeta({ saleLayout: 'tile' }),
    ]);
    expect(await store.getMeta()).toMatchObject({ fontScale: 130, printerName: 'P1', idleLockMinutes: 9, saleLayout: 'tile' });
  });

  it('a guarded setMeta writes nothing once the device token changed', async () => {
    await store.setMeta({ deviceToken: 'T1' });
    expect(await store.setMeta({ lastSyncAt: 'x' }, { deviceToken: 'T1' })).toBe(true);
    expect(await store.setMeta({ lastSyncAt: 'y' }, { deviceToken: 'T0' })).toBe(false);
    expect((await store.getMeta()).lastSyncAt).toBe('x');
  });

  it('setPullMark replaces one entity\'s mark, keeps the others, and is refused under another token', async () => {
    await store.setMeta({ deviceToken: 'T1', lastPull: { kala: { since: 'a', cursor: null } } });
    await Promise.all([
      store.setPullMark('bank', { since: 'b', cursor: null }, {}, { deviceToken: 'T1' }),
      store.setPullMark('customerMande', { since: 'c', cursor: null }, { customerMandeFullPullAt: 'f' }, { deviceToken: 'T1' }),
    ]);
    expect(await store.setPullMark('kala', { since: 'z', cursor: null }, { lastSyncAt: 'z' }, { deviceToken: 'T0' })).toBe(false);
    const meta = await store.getMeta();
    expect(meta.lastPull).toEqual({
      kala: { since: 'a', cursor: null },
      bank: { since: 'b', cursor: null },
      customerMande: { since: 'c', cursor: null },
    });
    expect([meta.customerMandeFullPullAt, meta.lastSyncAt]).toEqual(['f', null]);
  });

  it('setCardOrderRef sets and drops one cart\'s reference, keeps the others, and a tenant switch clears them', async () => {
    await Promise.all([store.setCardOrderRef('tab:1', 'r1'), store.setCardOrderRef('miz:A', 'r2'), store.setMeta({ fontScale: 115 })]);
    await store.setCardOrderRef('tab:1', null);
    await store.setCardOrderRef('tab:main', 'r3');
    const meta = await store.getMeta();
    expect(meta.cardOrderRefs).toEqual({ 'miz:A': 'r2', 'tab:main': 'r3' });
    expect(meta.fontScale).toBe(115);
    await store.clearAll(keptMeta(meta));
    expect((await store.getMeta()).cardOrderRefs).toBeUndefined();
  });

  it('setUnprintedZReport puts a new entry in front, changes one in its place keeping keys it does not name, drops one, and a tenant switch clears them', async () => {
    const db = new PosDb(name);
    // As a later release might have written it: a key this one does not know, and an entry naming no shift.
    await db.meta.put({ key: DEVICE_META_KEY, value: { ...defaultDeviceMeta(), unprintedZReports: [{ shiftClientUuid: 's1', notice: 'noPrinter', later: 1 }, { notice: 'failed' }] } as never });
    db.close();
    await Promise.all([store.setUnprintedZReport('s2', { companyId: 'c1', notice: 'failed' }), store.setMeta({ fontScale: 115 })]);
    await store.setUnprintedZReport('s1', { notice: null, serverReport: null });
    expect(readUnprintedZReports(await store.getMeta())).toEqual([
      { shiftClientUuid: 's2', companyId: 'c1', notice: 'failed' },
      { shiftClientUuid: 's1', notice: null, serverReport: null, later: 1 },
    ]);
    await store.setUnprintedZReport('s2', null);
    const meta = await store.getMeta();
    expect([readUnprintedZReports(meta).map((entry) => entry.shiftClientUuid), meta.fontScale]).toEqual([['s1'], 115]);
    await store.clearAll(keptMeta(meta));
    expect(readUnprintedZReports(await store.getMeta())).toEqual([]);
  });

  it('a guarded favourites or default-party write stores nothing under another token', async () => {
    await store.setMeta({ deviceToken: 'T1' });
    const groups = [{ id: '1', name: 'نوشیدنی', tartib: 1, kalaIds: ['7'] }];
    const party = { id: '9', clientUuid: '9', code: null, name: 'عمومی', mobile: '', saghfEtebar: null, updatedAt: 'x', isLocalOnly: false };
    expect(await store.setPorkarbordGroups(groups, 's', { deviceToken: 'T0' })).toBe(false);
    expect(await store.saveLocalCustomer(party, { deviceToken: 'T0' })).toBe(false);
    expect([await store.getPorkarbordGroups(), await store.allCustomer()]).toEqual([[], []]);
    expect(await store.saveLocalCustomer(party, { deviceToken: 'T1' })).toBe(true);
    expect(await store.allCustomer()).toEqual([party]);
  });

  it('favourites go through the device record', async () => {
    expect(await store.getPorkarbordGroups()).toEqual([]);
    const groups = [{ id: '1', name: 'نوشیدنی', tartib: 1, kalaIds: ['7'] }];
    await store.setPorkarbordGroups(groups, 'stamp-1');
    expect(await store.getPorkarbordGroups()).toEqual(groups);
    expect((await store.getMeta()).porkarbordUpdatedAt).toBe('stamp-1');
  });

  it('nextCounter starts at 1 and never repeats under concurrency', async () => {
    expect(await store.nextCounter('faktor')).toBe(1);
    expect(await store.nextCounter('faktor')).toBe(2);
    const many = await Promise.all(Array.from({ length: 25 }, () => store.nextCounter('faktor')));
    expect(new Set(many).size).toBe(25);
    expect(Math.max(...many)).toBe(27);
  });

  it('exit-slip numbers are the code, a hyphen and the plain counter value', async () => {
    expect(await store.nextGhabzNumber('D1')).toBe('D1-1');
    const [a, b, c] = await Promise.all([
      store.nextGhabzNumber('D1'),
      store.nextCounter('ghabz'),
      store.nextGhabzNumber('D1'),
    ]);
    expect(new Set([a, `D1-${b}`, c]).size).toBe(3);
    expect(await store.nextCounter('faktor')).toBe(1);
  });

  it('clearAll empties every store and counter and keeps only the given keys', async () => {
    await store.setMeta({
      serverUrl: 'https://shop.example',
      receiptHeader: 'سربرگ',
      receiptTemplate: 'sade',
      deviceToken: 'T1',
    });
    await store.nextCounter('faktor');
    await store.nextCounter('ghabz');
    await store.saveSaleWithOutbox(makeSale(), {
      kind: 'faktor',
      clientUuid: 'u',
      payload: {},
      status: 'pending',
      message: null,
      attempts: 0,
      createdAt: 'a',
      updatedAt: 'a',
    });
    await store.putKala([{ id: '1', code: 'A' } as never]);

    await store.clearAll({ serverUrl: 'https://shop.example', receiptTemplate: 'sade', printerName: undefined });

    expect(await store.getMeta()).toEqual({
      ...defaultDeviceMeta(),
      serverUrl: 'https://shop.example',
      receiptTemplate: 'sade',
    });
    expect(await store.allSales()).toEqual([]);
    expect(await store.listOutbox()).toEqual([]);
    expect(await store.allKala()).toEqual([]);
    expect(await store.nextCounter('faktor')).toBe(1);
    expect(await store.nextCounter('ghabz')).toBe(1);
  });
});
