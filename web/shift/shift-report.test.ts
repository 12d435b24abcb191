// The figures of a shift from the device's own records, the server's figures, and the view the X
// and Z reports print from.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { POS_STORE, type Hazine, type JabejaeiVajh, type Sale, type SalePayment, type Shift } from '../store';
import { makeHazine, makeJabejaei, makeOutboxRow, makeSale, makeShift, useTestStore } from '../store/testing/fixtures';
import { DeviceApiService, OutboxService, SyncService } from '../sync';
import { SHIFT_OPERATOR_ID, ShiftService } from './shift.service';
import { localShiftReport, shiftReportView, type ShiftReport } from './shift-report';

const SHIFT = 'shift-1';
const cash = (mablagh: string): SalePayment => ({ noe: 'naghd', mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null });
const card = (mablagh: string): SalePayment => ({ ...cash(mablagh), noe: 'pos' });
const sale = (mablaghKol: string, pardakhtList: SalePayment[], fields: Partial<Sale> = {}) =>
  makeSale({ shiftClientUuid: SHIFT, mablaghKol, pardakhtList, ...fields });
const hazine = (type: Hazine['type'], noe: Hazine['noe'], mablagh: string, fields: Partial<Hazine> = {}) =>
  makeHazine({ shiftClientUuid: SHIFT, type, noe, mablagh, ...fields });
const move = (noe: JabejaeiVajh['noe'], mablagh: string) => makeJabejaei({ shiftClientUuid: SHIFT, noe, mablagh });

const methods = (pos: Partial<{ tedadDaryaft: number; daryaft: string }> = {}) => [
  { noe: 'naghd', tedadDaryaft: 1, daryaft: '30000', tedadPardakht: 1, pardakht: '10000' },
  { noe: 'pos', tedadDaryaft: 0, daryaft: '0', tedadPardakht: 0, pardakht: '0', ...pos },
  { noe: 'havale', tedadDaryaft: 0, daryaft: '0', tedadPardakht: 0, pardakht: '0' },
  { noe: 'chek', tedadDaryaft: 0, daryaft: '0', tedadPardakht: 0, pardakht: '0' },
];

/** 1,000,000 + 400,000 − 50,000 + 200,000 − 100,000 + 30,000 − 10,000 = 1,470,000. */
const BASE_FIGURES: ShiftReport = {
  tedadForosh: 2,
  jameForosh: '400000',
  tedadBargasht: 1,
  jameBargasht: '50000',
  tedadBatel: 0,
  tedadMovaghat: 0,
  naghdForosh: '400000',
  naghdBargasht: '50000',
  hazineDaryaft: '30000',
  hazinePardakht: '10000',
  tedadVorood: 1,
  jameVorood: '200000',
  tedadKhorooj: 1,
  jameKhorooj: '100000',
  mojodiAvalie: '1000000',
  mablaghSystem: '1470000',
  mablaghShomaresh: null,
  kasriEzafe: null,
  shomaresh: {},
  shomareshKor: false,
  hazineNoe: methods(),
};

describe('ShiftService shift figures', () => {
  const store = useTestStore();
  const online = signal(true);
  const getShiftReport = vi.fn();
  let service: ShiftService;

  beforeEach(() => {
    online.set(true);
    getShiftReport.mockReset();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store() },
        { provide: SHIFT_OPERATOR_ID, useValue: signal('k1') },
        { provide: OutboxService, useValue: { refreshCounts: async () => undefined, pushNow: async () => undefined } },
        { provide: SyncService, useValue: { online } },
        { provide: DeviceApiService, useValue: { getShiftReport } },
      ],
    });
    service = TestBed.inject(ShiftService);
  });
  afterEach(() => TestBed.resetTestingModule());

  async function seed(records: { sales?: Sale[]; hazine?: Hazine[]; movements?: JabejaeiVajh[] }) {
    for (const s of records.sales ?? []) await store().saveSaleWithOutbox(s, makeOutboxRow('faktor', s.clientUuid));
    for (const h of records.hazine ?? []) await store().saveHazine(h);
    for (const m of records.movements ?? []) await store().saveJabejaei(m);
  }

  const shift = makeShift({ clientUuid: SHIFT, mojodiAvalie: '1000000' });
  const base = {
    sales: [sale('150000', [cash('150000')]), sale('250000', [cash('250000')]), sale('50000', [cash('50000')], { noe: 'bargasht' })],
    hazine: [hazine('daryaft', 'naghd', '30000'), hazine('pardakht', 'naghd', '10000')],
    movements: [move('vorood', '200000'), move('khorooj', '100000')],
  };

  it.each<[string, { sales?: Sale[]; hazine?: Hazine[] }, Partial<ShiftReport>]>([
    ['nothing else', {}, {}],
    [
      'a sale paid half in cash, half by card',
      { sales: [sale('100000', [cash('50000'), card('50000')])] },
      { tedadForosh: 3, jameForosh: '500000', naghdForosh: '450000', mablaghSystem: '1520000' },
    ],
    [
      'a sale stored without a state, counted as final',
      { sales: [sale('20000', [cash('20000')], { vaziat: undefined as never })] },
      { tedadForosh: 3, jameForosh: '420000', naghdForosh: '420000', mablaghSystem: '1490000' },
    ],
    ['a voided sale', { sales: [sale('90000', [cash('90000')], { vaziat: 'batel' })] }, { tedadBatel: 1 }],
    ['a provisional sale', { sales: [sale('90000', [], { vaziat: 'movaghat' })] }, { tedadMovaghat: 1 }],
    [
      'records whose rows were dropped, and records of another shift',
      {
        sales: [sale('90000', [cash('90000')], { syncStatus: 'dropped' }), sale('70000', [cash('70000')], { shiftClientUuid: 'other' })],
        hazine: [hazine('daryaft', 'naghd', '5000', { syncStatus: 'dropped' }), hazine('daryaft', 'naghd', '5000', { shiftClientUuid: 'other' })],
      },
      {},
    ],
    ['a card receipt outside sales', { hazine: [hazine('daryaft', 'pos', '70000')] }, { hazineNoe: methods({ tedadDaryaft: 1, daryaft: '70000' }) }],
  ])('the 1,470,000 example with %s', async (_, extra, changed) => {
    await seed({ sales: [...base.sales, ...(extra.sales ?? [])], hazine: [...base.hazine, ...(extra.hazine ?? [])], movements: base.movements });
    expect(await service.computeLocalReport(shift)).toEqual({ ...BASE_FIGURES, ...changed });
  });

  it('sums past the exact range of a float stay exact', async () => {
    const big = '9007199254740993';
    await seed({ sales: [sale(big, [cash(big)]), sale(big, [cash(big)])] });
    const report = await service.computeLocalReport(makeShift({ clientUuid: SHIFT, mojodiAvalie: '1' }));
    expect([report.jameForosh, report.naghdForosh, report.mablaghSystem]).toEqual([
      '18014398509481986',
      '18014398509481986',
      '18014398509481987',
    ]);
  });

  it('the server figures: null offline without a request, null on any failure, the body otherwise', async () => {
    const answer = { ...BASE_FIGURES, mablaghSystem: '1480000' };
    online.set(false);
    expect(await service.fetchServerReport(shift)).toBeNull();
    expect(getShiftReport).not.toHaveBeenCalled();

    online.set(true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    for (const failure of [{ status: 404 }, { status: 500 }, { status: 0 }]) {
      getShiftReport.mockRejectedValueOnce(failure);
      expect(await service.fetchServerReport(shift)).toBeNull();
    }
    for (const body of [null, 'ok', [answer]]) {
      getShiftReport.mockResolvedValueOnce(body);
      expect(await service.fetchServerReport(shift)).toBeNull();
    }
    warn.mockRestore();
    getShiftReport.mockResolvedValueOnce(answer);
    expect(await service.fetchServerReport(shift)).toEqual(answer);
    expect(getShiftReport).toHaveBeenLastCalledWith(SHIFT);
  });
});

describe('counted cash of a shift', () => {
  const system = '1000000';
  it.each<[string, Partial<Shift>, string | null, string | null]>([
    ['an open shift', {}, null, null],
    ['a closed shift with its counted total', { closedAt: '2026-01-01T16:00:00.000Z', mablaghShomaresh: '990000', shomaresh: { '500000': 1 } }, '990000', '-10000'],
    [
      'a closed shift stored without a total: its note count',
      { closedAt: '2026-01-01T16:00:00.000Z', shomaresh: { '500000': 2, '100000': 3 } },
      '1300000',
      '300000',
    ],
  ])('%s', (_, fields, counted, kasriEzafe) => {
    const report = localShiftReport(makeShift({ clientUuid: SHIFT, mojodiAvalie: system, ...fields }), { sales: [], hazine: [], movements: [] });
    expect([report.mablaghSystem, report.mablaghShomaresh, report.kasriEzafe]).toEqual([system, counted, kasriEzafe]);
  });
});

describe('shift report view', () => {
  const names = { companyName: 'فروشگاه نمونه', dastgahName: 'صندوق ۱', karbarName: 'سارا' };
  const closed = makeShift({ clientUuid: SHIFT, openedAt: '2026-01-01T08:00:00.000Z', closedAt: '2026-01-01T16:00:00.000Z' });
  const local: ShiftReport = { ...BASE_FIGURES, mablaghShomaresh: '1460000', kasriEzafe: '-10000', shomareshKor: true, shomaresh: { '500000': 2 } };
  const server: ShiftReport = {
    ...BASE_FIGURES,
    tedadForosh: 5,
    mablaghSystem: '1500000',
    mablaghShomaresh: '1460000',
    kasriEzafe: '-40000',
    shomareshKor: true,
    hazineNoe: [{ noe: 'naghd', tedadDaryaft: 9, daryaft: '9', tedadPardakht: 0, pardakht: '0' }],
  };
  const head = { companyName: 'فروشگاه نمونه', dastgahName: 'صندوق ۱', karbarName: 'سارا', openedAt: closed.openedAt, closedAt: closed.closedAt };

  it.each<[string, ShiftReport | null, object]>([
    ['without the server: the whole local report', null, { source: 'local', ...local }],
    ['with the server: its figures and methods', server, { source: 'server', tedadForosh: 5, mablaghSystem: '1500000', kasriEzafe: '-40000', hazineNoe: server.hazineNoe }],
    // The local method rows beside the server's totals would print cash figures of two sources.
    ['a server report with the close but no method rows: the whole local report', { ...server, hazineNoe: undefined as never }, { source: 'local', ...local }],
    ['a server report with the close and an empty list of methods: the whole local report', { ...server, hazineNoe: [] }, { source: 'local', ...local }],
    // Its expected cash beside the local count would print a difference that is neither's.
    ['a server that has not had the close yet: the whole local report', { ...server, mablaghShomaresh: null, kasriEzafe: null, shomareshKor: false }, { source: 'local', ...local }],
    [
      'a server whose difference is not its counted minus its expected cash: the printed figures decide',
      { ...server, kasriEzafe: '-1000' },
      { source: 'server', mablaghSystem: '1500000', mablaghShomaresh: '1460000', kasriEzafe: '-40000' },
    ],
    [
      'a server that writes its amounts as numbers',
      { ...server, mablaghSystem: 1500000 as never, mablaghShomaresh: 1512000 as never, kasriEzafe: 0 as never },
      { source: 'server', kasriEzafe: '12000' },
    ],
    ['a server amount that is no number: the whole local report', { ...server, mablaghSystem: 'n/a' }, { source: 'local', ...local }],
  ])('%s', (_, serverReport, expected) => {
    const view = shiftReportView(closed, local, serverReport, 'z', names);
    expect(view).toMatchObject({ noe: 'z', ...head, ...expected });
  });

  it('an X report of an open shift prints the server figures, with no count and no difference', () => {
    const open = makeShift({ clientUuid: SHIFT, openedAt: '2026-01-01T08:00:00.000Z' });
    const uncounted = { ...server, mablaghShomaresh: null, kasriEzafe: null, shomareshKor: false };
    const view = shiftReportView(open, BASE_FIGURES, uncounted, 'x', names);
    expect(view).toMatchObject({ noe: 'x', source: 'server', tedadForosh: 5, mablaghSystem: '1500000', mablaghShomaresh: null, kasriEzafe: null });
  });

});
