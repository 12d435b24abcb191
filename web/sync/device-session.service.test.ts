import { TestBed } from '@angular/core/testing';

import { Company, Dastgah, POS_STORE, PosStore, defaultDeviceMeta } from '../store';
import { makeOutboxRow, makeSale, makeTestStore } from '../store/testing/fixtures';
import { DeviceSessionService, havaleModeOf } from './device-session.service';

const dastgah: Dastgah = { id: '11', code: 'P1', name: 'صندوق ۱', havaleMode: 'harForosh' };
const company: Company = { id: '1', name: 'فروشگاه', logoId: null };

describe('DeviceSessionService', () => {
  let store: PosStore;
  let dispose: () => Promise<void>;
  let session: DeviceSessionService;

  beforeEach(async () => {
    ({ store, dispose } = makeTestStore());
    await store.init();
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useValue: store }] });
    session = TestBed.inject(DeviceSessionService);
  });
  afterEach(async () => {
    TestBed.resetTestingModule();
    await dispose();
  });

  it('loads the stored session and stores every change under the same keys', async () => {
    await store.setMeta({ serverUrl: 'https://s', deviceToken: 't1', deactivated: true, dastgah, company });
    expect(session.loaded()).toBe(false);
    await session.load();
    expect([session.serverUrl(), session.deviceToken(), session.deactivated(), session.posDevices()]).toEqual([
      'https://s',
      't1',
      true,
      [],
    ]);
    expect(session.loaded()).toBe(true);

    await session.setServerUrl('https://shop.example:8443///');
    await session.activate({ token: 't2', dastgah, company });
    const meta = await store.getMeta();
    expect(meta).toMatchObject({ serverUrl: 'https://shop.example:8443', deviceToken: 't2', deactivated: false, dastgah, company });
    expect(session.deactivated()).toBe(false);
  });

  it('is activated only with both a token and an address', async () => {
    await session.load();
    expect(session.isActivated()).toBe(false);
    await session.activate({ token: 't', dastgah, company });
    expect(session.isActivated()).toBe(false);
    await session.setServerUrl('https://s');
    expect(session.isActivated()).toBe(true);
  });

  it('tells a tenant change from a renewal of the same device', async () => {
    await session.load();
    expect(session.isTenantChange(dastgah, company)).toBe(true); // never activated
    await session.activate({ token: 't', dastgah, company });
    const cases: [Pick<Dastgah, 'id'> | null, Pick<Company, 'id'> | null, boolean][] = [
      [{ id: '11' }, { id: '1' }, false],
      [{ id: '12' }, { id: '1' }, true],
      [{ id: '11' }, { id: '2' }, true],
      [{ id: '11' }, null, true],
    ];
    for (const [d, c, expected] of cases) expect(session.isTenantChange(d, c)).toBe(expected);
  });

  it('a wipe empties the database and keeps only the settings of this machine', async () => {
    await store.setMeta({
      serverUrl: 'https://s',
      deviceToken: 't',
      dastgah,
      company,
      posDevices: [{ id: 'p', name: 'کارتخوان' }],
      printerName: 'XP-80',
      fontScale: 115,
      receiptTemplate: 'sade',
      shortcutBindings: { pay: 'F9' },
      receiptHeader: 'سرصفحه',
      receiptFooter: 'پاصفحه',
      lastPull: { kala: { since: '2026-01-01T00:00:00.000Z', cursor: null } },
      cartTabs: [],
    });
    await store.setCompanyLogo({ id: 'l', dataUrl: 'data:' });
    const sale = makeSale();
    await store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
    await store.nextCounter('faktor');
    await session.load();

    await session.wipeTenantData();

    const meta = await store.getMeta();
    expect(meta).toEqual({
      ...defaultDeviceMeta(),
      serverUrl: 'https://s',
      printerName: 'XP-80',
      fontScale: 115,
      receiptTemplate: 'sade',
      shortcutBindings: { pay: 'F9' },
    });
    expect([await store.allSales(), await store.getCompanyLogo()]).toEqual([[], null]);
    expect(await store.nextCounter('faktor')).toBe(1);
    expect([session.deviceToken(), session.dastgah(), session.serverUrl(), session.loaded()]).toEqual([null, null, 'https://s', true]);
  });

  it('applies the me answer: day mode and warehouse only while sent, terminals and default party', async () => {
    await session.load();
    await session.activate({ token: 't', dastgah, company });
    const customer = { id: '100', clientUuid: '100', code: null, name: 'عمومی', mobile: '', saghfEtebar: null, updatedAt: 'x', isLocalOnly: false };
    await session.applyMe({
      dastgah,
      company,
      anbarName: 'انبار',
      havaleModeEmruz: 'ruzane',
      posDeviceList: [{ id: 'p1', name: 'ملت' }],
      customer,
    });
    expect(session.dastgah()).toEqual({ ...dastgah, anbarName: 'انبار', havaleModeEmruz: 'ruzane' });
    expect(havaleModeOf(session.dastgah())).toBe('ruzane');
    expect((await store.getMeta()).defaultCustomer).toEqual(customer);

    await session.applyMe({ dastgah, company, anbarName: '', havaleModeEmruz: '' });
    expect(session.dastgah()).toEqual(dastgah);
    expect(session.posDevices()).toEqual([]);
    expect(havaleModeOf(session.dastgah())).toBe('harForosh');
    expect(havaleModeOf({ ...dastgah, havaleMode: undefined })).toBe('ruzane');
    expect(havaleModeOf(null)).toBe('ruzane');
    expect(await store.getMeta()).toMatchObject({ dastgah, posDevices: [], defaultCustomer: null });
  });

  it('display settings replace the device record map, and need a device record', async () => {
    await session.load();
    await session.applyTanzimat({ tozihat: false });
    expect((await store.getMeta()).dastgah).toBeNull();
    await session.activate({ token: 't', dastgah: { ...dastgah, tanzimat: { porkarbord: false } }, company });
    await session.applyTanzimat({ tozihat: false });
    expect(session.dastgah()?.tanzimat).toEqual({ tozihat: false });
    expect((await store.getMeta()).dastgah?.tanzimat).toEqual({ tozihat: false });
  });

  it('a refusal of an older token never flags the newer session', async () => {
    await session.load();
    await session.activate({ token: 'old', dastgah, company });
    await session.activate({ token: 'new', dastgah, company });
    await session.markDeactivated('old');
    expect(session.deactivated()).toBe(false);
    expect((await store.getMeta()).deactivated).toBe(false);

    await session.markDeactivated('new');
    expect(session.deactivated()).toBe(true);
    expect((await store.getMeta()).deactivated).toBe(true);
    await session.activate({ token: 'new2', dastgah, company });
    expect(session.deactivated()).toBe(false);
  });
});
