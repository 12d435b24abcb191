// The Z reports that did not print at their shift's close, kept in the device record: after a
// restart (a new store and new services on the same database) the report comes back with the same
// lines, prints once and goes for good with «بستن»; a wipe drops it; a failed write loses nothing.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { NoPrinterError, shiftReportLayout, type PrintOptions, type ShiftReportView } from '../print';
import { POS_STORE, PosStore, keptMeta, readUnprintedZReports, type ServerId, type Shift } from '../store';
import { makeJabejaei, makeOutboxRow, makeSale, makeShift, makeTestStore } from '../store/testing/fixtures';
import { DeviceSessionService } from '../sync';
import { ShiftPageModel, type ShiftPageDeps } from './shift-page-model';
import { readShiftReport, shiftReportView, type ShiftReport } from './shift-report';
import { SHIFT_OPERATOR_ID } from './shift.service';
import { UnprintedZReportService } from './unprinted-z-report.service';
import { Z_NO_PRINTER, Z_PRINT_FAILED } from './z-report-print';

const SHIFT = 'sh-z';
const NAMES = { companyName: 'فروشگاه', dastgahName: 'صندوق ۱', karbarName: 'سارا' };

/** The server's figures of the closed shift: its count, and figures the device's records do not give. */
const SERVER = {
  tedadForosh: 5,
  jameForosh: '900000',
  tedadBargasht: 0,
  jameBargasht: '0',
  tedadBatel: 0,
  tedadMovaghat: 0,
  naghdForosh: '900000',
  naghdBargasht: '0',
  hazineDaryaft: '0',
  hazinePardakht: '0',
  jameVorood: '0',
  jameKhorooj: '0',
  mojodiAvalie: '1000000',
  mablaghSystem: '1900000',
  mablaghShomaresh: '1325000',
  kasriEzafe: '-575000',
  shomareshKor: false,
  hazineNoe: [{ noe: 'naghd', tedadDaryaft: 0, daryaft: '0', tedadPardakht: 0, pardakht: '0' }],
} as unknown as ShiftReport;

const cash = (mablagh: string) => ({ noe: 'naghd' as const, mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null });
const lines = (view: ShiftReportView | null) => (view ? shiftReportLayout(view) : null);

describe('unprinted Z reports across a restart', () => {
  let name: string;
  let store: PosStore;
  let dispose: () => Promise<void>;
  let opened: Shift;
  /** The services of the web UI running now, whose writes end before the store is closed. */
  let running: { service: UnprintedZReportService } | null = null;

  beforeEach(async () => {
    ({ store, name, dispose } = makeTestStore());
    await store.init();
    await store.saveShift(makeShift({ clientUuid: SHIFT, karbarId: 'k1', mojodiAvalie: '1000000' }));
    const sale = makeSale({ shiftClientUuid: SHIFT, mablaghKol: '300000', pardakhtList: [cash('300000')] });
    await store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
    await store.saveJabejaei(makeJabejaei({ shiftClientUuid: SHIFT, noe: 'khorooj', mablagh: '50000' }));
    opened = (await store.getShiftByClientUuid(SHIFT))!;
  });
  afterEach(async () => {
    await running?.service.stored();
    running = null;
    TestBed.resetTestingModule();
    store.close();
    await dispose();
  });

  /** The page's services and model over the store, as at the start of the web UI. */
  function boot(options: { server?: ShiftReport | null; operator?: ServerId; dastgah?: ServerId } = {}) {
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: SHIFT_OPERATOR_ID, useValue: signal(options.operator ?? 'k1') },
        {
          provide: DeviceSessionService,
          useValue: { company: signal({ id: 'c1', name: NAMES.companyName }), dastgah: signal({ id: options.dastgah ?? 'd1', name: NAMES.dastgahName }) },
        },
      ],
    });
    const service = TestBed.inject(UnprintedZReportService);
    const current = signal<Shift | null>(opened);
    const deps = {
      currentShift: current,
      openShift: vi.fn(),
      closeShift: vi.fn(async (shift: Shift, shomaresh: Record<string, number>, mablaghShomaresh: string, shomareshKor: boolean) => {
        const patch = { closedAt: '2026-01-01T16:00:00.000Z', shomaresh, mablaghShomaresh, shomareshKor };
        await store.updateShift(shift.id!, patch);
        current.set(null);
        return { ...shift, ...patch };
      }),
      cashMovement: vi.fn(),
      computeLocalReport: (shift: Shift) => readShiftReport(store, shift),
      fetchServerReport: vi.fn(async (_shift: Shift) => options.server ?? null),
      audit: async () => undefined,
      toReportView: (shift: Shift, local: ShiftReport, server: ShiftReport | null, noe: 'x' | 'z') => shiftReportView(shift, local, server, noe, NAMES),
      printShiftReport: vi.fn(async (_view: ShiftReportView, _options?: PrintOptions) => undefined),
      unprintedZ: service,
    } satisfies ShiftPageDeps;
    running = { service };
    return { service, deps, model: new ShiftPageModel(deps) };
  }

  /** The web UI started again on the same database; the page opened once the kept reports were read. */
  async function restart(options: Parameters<typeof boot>[0] = {}) {
    await running?.service.stored();
    store.close();
    store = new PosStore(name);
    await store.init();
    const started = boot(options);
    await started.service.restored;
    await started.model.z.showZFigures();
    return started;
  }

  async function closeWithoutPrinter(started: ReturnType<typeof boot>) {
    started.model.close.startClose();
    started.model.close.onDenomChange(500_000, '2');
    started.model.close.onDenomChange(100_000, '3');
    started.model.close.onSayerChange('25000');
    started.deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
    await started.model.close.doClose();
    await started.service.stored();
    return started.model.z.zReport();
  }

  it.each<[string, ShiftReport | null, ShiftReportView['source']]>([
    ["the device's own figures", null, 'local'],
    ["the server's, with the server out of reach after the restart", SERVER, 'server'],
  ])('a report built from %s comes back with the same lines, prints once, and «بستن» removes it for good', async (_, server, source) => {
    const atClose = await closeWithoutPrinter(boot({ server }));
    expect(atClose?.source).toBe(source);

    const { service, deps, model } = await restart();
    expect([model.z.zShift()?.clientUuid, model.z.zReportNotice(), lines(model.z.zReport())]).toEqual([SHIFT, Z_NO_PRINTER, lines(atClose)]);
    await Promise.all([model.z.printZReport(), model.z.printZReport()]);
    expect(deps.printShiftReport.mock.calls.map(([view, options]) => [lines(view), options])).toEqual([[lines(atClose), undefined]]);
    await service.stored();

    const again = await restart();
    expect([again.model.z.zReportNotice(), lines(again.model.z.zReport())]).toEqual([null, lines(atClose)]);
    again.model.z.closeZReport();
    await again.service.stored();

    const last = await restart();
    expect([last.model.z.zShift(), readUnprintedZReports(await store.getMeta())]).toEqual([null, []]);
  });

  it('after a restart the report is shown only to its operator on its shop and register', async () => {
    await closeWithoutPrinter(boot());
    expect((await restart({ operator: 'k2' })).model.z.zShift()).toBeNull();
    expect((await restart({ dastgah: 'd2' })).model.z.zShift()).toBeNull();
    expect((await restart()).model.z.zShift()?.clientUuid).toBe(SHIFT);
  });

  it('a tenant wipe drops the kept report with the device record', async () => {
    await closeWithoutPrinter(boot());
    expect(readUnprintedZReports(await store.getMeta()).map((entry) => entry.shiftClientUuid)).toEqual([SHIFT]);
    await store.clearAll(keptMeta(await store.getMeta()));
    const { model } = await restart();
    expect([model.z.zShift(), readUnprintedZReports(await store.getMeta())]).toEqual([null, []]);
  });

  it('a report the store failed to keep stays on the page, and its next change stores it whole', async () => {
    const started = boot();
    const failing = vi.spyOn(store, 'setUnprintedZReport').mockRejectedValueOnce(new Error('disk full'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const atClose = await closeWithoutPrinter(started);
    expect([started.model.z.zShift()?.clientUuid, started.model.z.zReportNotice(), readUnprintedZReports(await store.getMeta())]).toEqual([SHIFT, Z_NO_PRINTER, []]);
    expect(error).toHaveBeenCalledWith('[shift] unprinted Z report not stored', expect.any(Error));

    started.deps.printShiftReport.mockRejectedValueOnce(new Error('dialog'));
    await started.model.z.printZReport();
    await started.service.stored();
    failing.mockRestore();
    error.mockRestore();
    const { model } = await restart();
    expect([model.z.zReportNotice(), lines(model.z.zReport())]).toEqual([Z_PRINT_FAILED, lines(atClose)]);
  });
});
