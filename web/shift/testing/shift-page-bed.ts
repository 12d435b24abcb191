// The shift page's model over a fake shift service, audit log and printer, for the tests of its parts.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import type { PrintOptions, ShiftReportView } from '../../print';
import { POS_STORE, type JabejaeiVajh, type ServerId, type Shift } from '../../store';
import { makeJabejaei, makeShift, useTestStore } from '../../store/testing/fixtures';
import { DeviceSessionService } from '../../sync';
import { ShiftPageModel, type ShiftPageDeps } from '../shift-page-model';
import type { ShiftReport } from '../shift-report';
import { SHIFT_OPERATOR_ID } from '../shift.service';
import { UnprintedZReportService } from '../unprinted-z-report.service';

export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

export const report = (mablaghSystem: string, fields: Partial<ShiftReport> = {}) => ({ mablaghSystem, hazineNoe: [], ...fields }) as unknown as ShiftReport;

/** A count of the drawer: two notes of 500,000, three of 100,000 and 25,000 in coins. */
export function count(model: ShiftPageModel) {
  model.close.startClose();
  model.close.onDenomChange(500_000, '۲');
  model.close.onDenomChange(100_000, '3');
  model.close.onDenomChange(50_000, '0');
  model.close.onSayerChange('25,000');
}

/**
 * Called once at the top of a test file: the kept Z reports are written to the store, so each test
 * has a database of its own, closed once the test's writes ended. The errors the parts log are kept
 * off the console, and a test's fake timers end with it. Answers the set-up of one test: the model
 * and the fakes behind it.
 */
export function useShiftPageBed() {
  const testStore = useTestStore();
  let keptReports: UnprintedZReportService | null = null;

  afterEach(async () => {
    await keptReports?.stored();
    keptReports = null;
    TestBed.resetTestingModule();
  });
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  function setUp() {
    const operator = signal<ServerId | null>('k1');
    const company = signal({ id: 'c1', name: 'فروشگاه' });
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: testStore() },
        { provide: SHIFT_OPERATOR_ID, useValue: operator },
        { provide: DeviceSessionService, useValue: { company, dastgah: signal({ id: 'd1', name: 'صندوق ۱' }) } },
      ],
    });
    const current = signal<Shift | null>(makeShift({ id: 1, clientUuid: 'sh1', mojodiAvalie: '1000000' }));
    const audits: [string, string, string, Record<string, unknown> | null][] = [];
    const printed: ShiftReportView[] = [];
    const deps = {
      currentShift: current,
      openShift: vi.fn(async (float: string) => {
        const shift = makeShift({ id: 2, clientUuid: 'sh2', mojodiAvalie: float });
        current.set(shift);
        return shift;
      }),
      closeShift: vi.fn(async (shift: Shift, counts: Record<string, number>, counted: string, blind: boolean) => {
        current.set(null);
        return { ...shift, closedAt: '2026-01-01T16:00:00.000Z', shomaresh: counts, mablaghShomaresh: counted, shomareshKor: blind };
      }),
      cashMovement: vi.fn(async (noe: JabejaeiVajh['noe'], mablagh: string, elat: string) =>
        makeJabejaei({ clientUuid: 'j1', noe, mablagh, elat, shiftClientUuid: 'sh1' }),
      ),
      computeLocalReport: vi.fn(async (_shift: Shift) => report('1300000')),
      fetchServerReport: vi.fn(async (_shift: Shift): Promise<ShiftReport | null> => null),
      audit: vi.fn(async (action: string, entity: string, uuid: string, after: Record<string, unknown> | null) => {
        audits.push([action, entity, uuid, after]);
      }),
      toReportView: vi.fn(
        (shift: Shift, local: ShiftReport, server: ShiftReport | null, noe: 'x' | 'z') =>
          ({ noe, source: server ? 'server' : 'local', closedAt: shift.closedAt, mablaghSystem: (server ?? local).mablaghSystem }) as ShiftReportView,
      ),
      printShiftReport: vi.fn(async (view: ShiftReportView, _options?: PrintOptions) => void printed.push(view)),
      unprintedZ: (keptReports = TestBed.inject(UnprintedZReportService)),
    } satisfies ShiftPageDeps;
    // The page left and opened again: a new model over the same services.
    const reopen = () => new ShiftPageModel(deps);
    return { deps, current, audits, printed, operator, company, reopen, model: reopen() };
  }

  return setUp;
}
