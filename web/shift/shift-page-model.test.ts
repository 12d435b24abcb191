// The shift page's operations over a fake shift service, audit log and printer: what each button
// stores, audits and prints, its messages, a second press, and the live expected cash.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { NoPrinterError, type PrintOptions, type ShiftReportView } from '../print';
import { figureRefusal, type FigureProblem } from '../text';
import { POS_STORE, type JabejaeiVajh, type ServerId, type Shift } from '../store';
import { makeJabejaei, makeShift, useTestStore } from '../store/testing/fixtures';
import { DeviceSessionService } from '../sync';
import {
  AMOUNT_NEEDED,
  CLOSE_FAILED,
  LIVE_REFRESH_MS,
  MOVEMENT_FAILED,
  OPEN_FAILED,
  REASON_NEEDED,
  ShiftPageModel,
  X_PRINT_FAILED,
  Z_NO_PRINTER,
  Z_PRINT_FAILED,
  FLOAT_FIELD,
  MOVEMENT_FIELD,
  SAYER_FIELD,
  countField,
  type ShiftPageDeps,
} from './shift-page-model';
import type { ShiftReport } from './shift-report';
import { SHIFT_OPERATOR_ID } from './shift.service';
import { UnprintedZReportService } from './unprinted-z-report.service';

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

const report = (mablaghSystem: string, fields: Partial<ShiftReport> = {}) => ({ mablaghSystem, hazineNoe: [], ...fields }) as unknown as ShiftReport;

// The kept Z reports are written to the store; each test has a database of its own, closed once
// the test's writes ended.
const testStore = useTestStore();
let keptReports: UnprintedZReportService | null = null;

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

afterEach(async () => {
  await keptReports?.stored();
  keptReports = null;
  TestBed.resetTestingModule();
});

describe('shift page fields', () => {
  type Field = 'float' | 'movement' | 'coins' | 'count';
  const refusal = {
    float: (p: FigureProblem) => figureRefusal(FLOAT_FIELD, p),
    movement: (p: FigureProblem) => figureRefusal(MOVEMENT_FIELD, p),
    coins: (p: FigureProblem) => figureRefusal(SAYER_FIELD, p),
    count: (p: FigureProblem) => figureRefusal(countField(2_000_000), p, 6),
  };
  const type = (model: ShiftPageModel, field: Field, text: string) => {
    if (field === 'float') return [model.onMojodiChange(text), model.mojodiError()];
    if (field === 'movement') return [model.onJabejaeiAmountChange(text), model.jabejaeiAmountError()];
    if (field === 'coins') return [model.onSayerChange(text), model.sayerError()];
    return [model.onDenomChange(2_000_000, text), model.denomErrors()['2000000'] ?? null];
  };

  // Each money field of the page and the banknote count, given what a cashier's hand or scanner
  // brings: a figure read, or the refusal naming the field, with the value before kept.
  const cases: [string, string, Record<Field, string | number | FigureProblem>][] = [
    ['blank', '', { float: '0', movement: '0', coins: '0', count: 0 }],
    ['Persian digits and separator', '۵۰۰٬۰۰۰', { float: '500000', movement: '500000', coins: '500000', count: 500000 }],
    ['Arabic-Indic digits', '\u0661\u0662', { float: '12', movement: '12', coins: '12', count: 12 }],
    ['a scanned code', '6260100000011', { float: '6260100000011', movement: '6260100000011', coins: '6260100000011', count: 'tooLong' }],
    ['16 digits', '1234567890123456', { float: 'tooLong', movement: 'tooLong', coins: 'tooLong', count: 'tooLong' }],
    ['1e21', '1e21', { float: 'notPlain', movement: 'notPlain', coins: 'notPlain', count: 'notPlain' }],
    ['12.5 pasted', '12.5', { float: 'fraction', movement: 'fraction', coins: 'fraction', count: 'fraction' }],
    ['a sign', '-3', { float: 'notPlain', movement: 'notPlain', coins: 'notPlain', count: 'notPlain' }],
  ];
  const problems = new Set<unknown>(['tooLong', 'notPlain', 'fraction']);
  for (const [label, text, expected] of cases) {
    for (const field of Object.keys(expected) as Field[]) {
      it(`${field}: ${label}`, () => {
        const { model } = setUp();
        model.startClose();
        type(model, field, '7');
        const outcome = expected[field];
        if (problems.has(outcome)) {
          expect(type(model, field, text)).toEqual([null, refusal[field](outcome as FigureProblem)]);
          // The field's value stays the one read before, so the text as typed is not overwritten.
          expect(type(model, field, '7')).toEqual([field === 'count' ? 7 : '7', null]);
        } else {
          expect(type(model, field, text)).toEqual([outcome, null]);
        }
      });
    }
  }

  it('a refused float opens nothing, and a refused amount records no movement, each saying why by name', async () => {
    const { deps, current, model } = setUp();
    model.onJabejaeiAmountChange('1234567890123456');
    model.jabejaeiElat.set('بانک');
    await model.submitJabejaei();
    expect(model.jabejaeiError()).toBe(figureRefusal(MOVEMENT_FIELD, 'tooLong'));
    expect(deps.cashMovement).not.toHaveBeenCalled();

    current.set(null);
    model.onMojodiChange('123456789012345678901');
    await model.openShift();
    expect(model.openError()).toBe(figureRefusal(FLOAT_FIELD, 'tooLong'));
    expect(deps.openShift).not.toHaveBeenCalled();
  });

  it('a count that cannot be read stops the close before its question, naming the note; mended, the close goes ahead', async () => {
    const { deps, model } = setUp();
    model.startClose();
    model.onDenomChange(100_000, '3');
    model.onDenomChange(2_000_000, '6260100000011');
    model.onSayerChange('9'.repeat(400));
    model.requestClose();
    expect([model.confirmClose(), model.closeError()]).toEqual([false, figureRefusal(countField(2_000_000), 'tooLong', 6)]);
    await model.doClose();
    expect(deps.closeShift).not.toHaveBeenCalled();
    // The total counts only what was read.
    expect(model.countedTotal()).toBe('300000');

    model.onDenomChange(2_000_000, '1');
    model.requestClose();
    expect(model.closeError()).toBe(figureRefusal(SAYER_FIELD, 'tooLong'));
    model.onSayerChange('');
    model.requestClose();
    expect([model.confirmClose(), model.closeError()]).toEqual([true, null]);
    await model.doClose();
    expect(deps.closeShift).toHaveBeenCalledWith(expect.anything(), { 2000000: 1, 100000: 3 }, '2300000', false);
  });
});

describe('ShiftPageModel', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  describe('opening', () => {
    it('opens with the typed float, audits it and resets the field; an empty field opens with 0', async () => {
      const { deps, current, model, audits } = setUp();
      current.set(null);
      model.onMojodiChange('۵۰۰٬۰۰۰');
      await model.openShift();
      expect(deps.openShift).toHaveBeenLastCalledWith('500000');
      expect(audits).toEqual([['shift_open', 'shift', 'sh2', { mojodiAvalie: '500000' }]]);
      expect(model.mojodiAvalie()).toBe('0');

      current.set(null);
      model.onMojodiChange('');
      await model.openShift();
      expect(deps.openShift).toHaveBeenLastCalledWith('0');
    });

    it('a failed opening says so; a failed audit after the opening does not', async () => {
      const { deps, current, model } = setUp();
      current.set(null);
      deps.openShift.mockRejectedValueOnce(new Error('QuotaExceededError'));
      model.onMojodiChange('1000');
      await model.openShift();
      expect([model.openError(), model.mojodiAvalie()]).toEqual([OPEN_FAILED, '1000']);

      deps.audit.mockRejectedValueOnce(new Error('audit store full'));
      await model.openShift();
      expect([model.openError(), model.mojodiAvalie()]).toEqual([null, '0']);
      expect(console.error).toHaveBeenCalledWith(expect.stringMatching(/^\[shift\]/), expect.anything());
    });

    it('a second press while the opening runs writes one audit event', async () => {
      const { deps, model, audits } = setUp();
      const slow = deferred<Shift>();
      deps.openShift.mockReturnValueOnce(slow.promise);
      const first = model.openShift();
      await model.openShift();
      slow.resolve(makeShift({ clientUuid: 'sh3' }));
      await first;
      expect([deps.openShift.mock.calls.length, audits.length]).toEqual([1, 1]);
    });
  });

  describe('cash in and out', () => {
    it.each([
      ['0', 'تنخواه', AMOUNT_NEEDED],
      ['', 'تنخواه', AMOUNT_NEEDED],
      ['50000', '   ', REASON_NEEDED],
    ])('amount %j with reason %j is refused', async (amount, reason, message) => {
      const { deps, model, audits } = setUp();
      model.onJabejaeiAmountChange(amount);
      model.jabejaeiElat.set(reason);
      await model.submitJabejaei();
      expect(model.jabejaeiError()).toBe(message);
      expect([deps.cashMovement.mock.calls.length, audits.length]).toEqual([0, 0]);
    });

    it('records the movement, audits it and resets the amount and reason, keeping the direction', async () => {
      const { deps, model, audits } = setUp();
      model.jabejaeiNoe.set('khorooj');
      model.onJabejaeiAmountChange('۰۲۵۰,۰۰۰');
      model.jabejaeiElat.set('  خرید لوازم ');
      await model.submitJabejaei();
      expect(deps.cashMovement).toHaveBeenCalledWith('khorooj', '250000', 'خرید لوازم');
      expect(audits).toEqual([['cash_out', 'jabejaeiVajh', 'j1', { mablagh: '250000', elat: 'خرید لوازم' }]]);
      expect([model.jabejaeiAmount(), model.jabejaeiElat(), model.jabejaeiNoe(), model.jabejaeiError()]).toEqual(['0', '', 'khorooj', null]);
    });

    it('says what it recorded, with the amount, until the next movement is tried', async () => {
      const { deps, model } = setUp();
      model.onJabejaeiAmountChange('250000');
      model.jabejaeiElat.set('خرید لوازم');
      model.jabejaeiNoe.set('khorooj');
      await model.submitJabejaei();
      expect(model.jabejaeiNotice()).toBe('خروج وجه به مبلغ ۲۵۰,۰۰۰ ریال ثبت شد.');

      await model.submitJabejaei();
      expect([model.jabejaeiNotice(), model.jabejaeiError()]).toEqual([null, AMOUNT_NEEDED]);
      model.onJabejaeiAmountChange('1000');
      model.jabejaeiElat.set('تنخواه');
      model.jabejaeiNoe.set('vorood');
      await model.submitJabejaei();
      expect(model.jabejaeiNotice()).toBe('ورود وجه به مبلغ ۱,۰۰۰ ریال ثبت شد.');
      deps.cashMovement.mockRejectedValueOnce(new Error('store'));
      model.onJabejaeiAmountChange('1000');
      model.jabejaeiElat.set('تنخواه');
      await model.submitJabejaei();
      expect([model.jabejaeiNotice(), model.jabejaeiError()]).toEqual([null, MOVEMENT_FAILED]);
    });

    it('a failed save keeps the form; a failed audit after the save still resets it, so a retry cannot record it twice', async () => {
      const { deps, model } = setUp();
      model.onJabejaeiAmountChange('1000');
      model.jabejaeiElat.set('x');
      deps.cashMovement.mockRejectedValueOnce(new Error('store'));
      await model.submitJabejaei();
      expect([model.jabejaeiError(), model.jabejaeiAmount(), model.jabejaeiElat()]).toEqual([MOVEMENT_FAILED, '1000', 'x']);

      deps.audit.mockRejectedValueOnce(new Error('audit'));
      await model.submitJabejaei();
      expect([model.jabejaeiError(), model.jabejaeiAmount(), model.jabejaeiElat()]).toEqual([null, '0', '']);
      expect(deps.cashMovement).toHaveBeenCalledTimes(2);
    });

    it('a double click records one movement and one audit event', async () => {
      const { deps, model, audits } = setUp();
      model.onJabejaeiAmountChange('1000');
      model.jabejaeiElat.set('x');
      await Promise.all([model.submitJabejaei(), model.submitJabejaei()]);
      expect([deps.cashMovement.mock.calls.length, audits.length]).toEqual([1, 1]);
    });
  });

  describe('X report', () => {
    it('keeps both figures, takes the methods from the server, prints an X view and audits the print once', async () => {
      const { deps, model, audits, printed } = setUp();
      const serverMethods = [{ noe: 'pos', tedadDaryaft: 1, daryaft: '5', tedadPardakht: 0, pardakht: '0' }];
      deps.fetchServerReport.mockResolvedValueOnce(report('1310000', { hazineNoe: serverMethods }));
      await model.loadXReport();
      expect([model.localReport()?.mablaghSystem, model.serverReport()?.mablaghSystem]).toEqual(['1300000', '1310000']);
      expect(model.xMethods()).toEqual(serverMethods);

      await Promise.all([model.printXReport(), model.printXReport()]);
      expect(printed).toEqual([{ noe: 'x', source: 'server', closedAt: null, mablaghSystem: '1310000' }]);
      expect(audits).toEqual([['x_report_printed', 'shift', 'sh1', null]]);
    });

    it('a failed print is shown and not audited', async () => {
      const { deps, model, audits } = setUp();
      await model.loadXReport();
      expect(model.xMethods()).toEqual([]);
      deps.printShiftReport.mockRejectedValueOnce(new Error('no printer'));
      await model.printXReport();
      expect([model.reportError(), audits.length]).toEqual([X_PRINT_FAILED, 0]);
    });
  });

  describe('count and close', () => {
    function count(model: ShiftPageModel) {
      model.startClose();
      model.onDenomChange(500_000, '۲');
      model.onDenomChange(100_000, '3');
      model.onDenomChange(50_000, '0');
      model.onSayerChange('25,000');
    }

    it.each<[string, string, { word: string; amount: string }]>([
      ['less cash than expected', '3000000', { word: 'کسری', amount: '1675000' }],
      ['more cash than expected', '1000000', { word: 'اضافه', amount: '325000' }],
      ['the expected cash exactly', '1325000', { word: 'اضافه', amount: '0' }],
    ])('names the difference with its word, as the Z report does: %s', async (_name, expected, difference) => {
      const { deps, model } = setUp();
      deps.computeLocalReport.mockResolvedValue(report(expected));
      count(model);
      await vi.waitFor(() => expect(model.liveSystemAmount()).toBe(expected));
      expect(model.liveDifference()).toEqual(difference);
      model.cancelClose();
    });

    it('closes with the count, audits it and prints the Z report of the closed shift at once', async () => {
      const { deps, model, audits, printed } = setUp();
      count(model);
      model.shomareshKor.set(true);
      expect(model.countedTotal()).toBe('1325000');
      model.requestClose();
      expect(model.confirmClose()).toBe(true);
      deps.fetchServerReport.mockResolvedValueOnce(report('1320000'));
      await model.doClose();

      expect(deps.closeShift).toHaveBeenCalledWith(expect.objectContaining({ id: 1 }), { '500000': 2, '100000': 3 }, '1325000', true);
      expect(audits).toEqual([['shift_close', 'shift', 'sh1', { mablaghShomaresh: '1325000', shomareshKor: true, sayer: 25000 }]]);
      expect([model.closing(), model.confirmClose(), model.closeError()]).toEqual([false, false, null]);
      expect(deps.computeLocalReport).toHaveBeenLastCalledWith(expect.objectContaining({ closedAt: '2026-01-01T16:00:00.000Z' }));
      expect(printed).toEqual([{ noe: 'z', source: 'server', closedAt: '2026-01-01T16:00:00.000Z', mablaghSystem: '1320000' }]);
    });

    it('a failed close keeps the panel and its count; a failed audit after the close still prints the Z report', async () => {
      const { deps, model, audits, printed } = setUp();
      count(model);
      deps.closeShift.mockRejectedValueOnce(new Error('store'));
      await model.doClose();
      expect([model.closeError(), model.closing(), model.countedTotal()]).toEqual([CLOSE_FAILED, true, '1325000']);
      expect([audits.length, printed.length]).toEqual([0, 0]);

      deps.audit.mockRejectedValueOnce(new Error('audit'));
      await model.doClose();
      expect([model.closeError(), model.closing(), printed.map((v) => v.noe)]).toEqual([null, false, ['z']]);
    });

    it('prints the Z report as an automatic print; once printed nothing of it stays on the page', async () => {
      const { deps, model } = setUp();
      count(model);
      await model.doClose();
      expect(deps.printShiftReport).toHaveBeenCalledWith(expect.objectContaining({ noe: 'z' }), { automatic: true });
      expect([model.zReport(), model.zReportNotice()]).toEqual([null, null]);
    });

    it.each<[string, unknown, string]>([
      ['without any printer', new NoPrinterError(), Z_NO_PRINTER],
      ['after any other failure', new Error('bridge'), Z_PRINT_FAILED],
    ])('a Z report whose print failed %s stays on the page, printed again through the dialog, until closed', async (_, failure, notice) => {
      const { deps, model, printed } = setUp();
      count(model);
      deps.printShiftReport.mockRejectedValueOnce(failure);
      await model.doClose();
      const view = printed[0] ?? deps.printShiftReport.mock.calls[0]![0];
      expect([model.zReport(), model.zReportNotice(), model.closeError(), model.closing()]).toEqual([view, notice, null, false]);
      expect(notice).toContain('گزارش Z');

      // A new shift opened meanwhile does not take the report away.
      await model.openShift();
      expect(model.zReport()).toBe(view);

      deps.printShiftReport.mockRejectedValueOnce(new Error('dialog'));
      await model.printZReport();
      expect([model.zReport(), model.zReportNotice()]).toEqual([view, Z_PRINT_FAILED]);

      await model.printZReport();
      // Asked for by the cashier, as the receipt question's «چاپ رسید» is: no automatic print.
      expect(deps.printShiftReport.mock.calls.slice(1).map(([v, options]) => [v, options])).toEqual([
        [view, undefined],
        [view, undefined],
      ]);
      expect([model.zReport(), model.zReportNotice()]).toEqual([view, null]);

      model.closeZReport();
      expect([model.zReport(), model.zReportNotice()]).toEqual([null, null]);
    });

    it('a Z report whose print failed is still there when the page is opened again, prints once, and goes only with «بستن»', async () => {
      const { deps, model, reopen } = setUp();
      count(model);
      deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
      await model.doClose();
      const view = deps.printShiftReport.mock.calls[0]![0];
      model.dispose();

      const again = reopen();
      expect([again.zShift()?.clientUuid, again.zReport(), again.zReportNotice()]).toEqual(['sh1', view, Z_NO_PRINTER]);
      await Promise.all([again.printZReport(), again.printZReport()]);
      expect(deps.printShiftReport.mock.calls.slice(1).map(([v, options]) => [v, options])).toEqual([[view, undefined]]);
      expect([reopen().zReport(), reopen().zReportNotice()]).toEqual([view, null]);

      again.closeZReport();
      expect([reopen().zShift(), reopen().zReport()]).toEqual([null, null]);
    });

    it('a later close keeps the earlier unprinted report behind its own, whether its print fails or not', async () => {
      const { deps, current, model } = setUp();
      count(model);
      deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
      await model.doClose();
      const first = model.zReport();

      current.set(makeShift({ id: 2, clientUuid: 'sh2' }));
      count(model);
      await model.doClose();
      expect(model.zShift()?.clientUuid).toBe('sh1');

      current.set(makeShift({ id: 3, clientUuid: 'sh3' }));
      count(model);
      deps.printShiftReport.mockRejectedValueOnce(new Error('bridge'));
      await model.doClose();
      expect([model.zShift()?.clientUuid, model.zReportNotice()]).toEqual(['sh3', Z_PRINT_FAILED]);
      model.closeZReport();
      expect([model.zShift()?.clientUuid, model.zReport(), model.zReportNotice()]).toEqual(['sh1', first, Z_NO_PRINTER]);
    });

    it('an unprinted report is shown only to the operator whose shift it closed, and a change of shop drops it', async () => {
      const { deps, model, operator, company, reopen } = setUp();
      count(model);
      deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
      await model.doClose();

      operator.set('k2');
      expect(reopen().zShift()).toBeNull();
      operator.set('k1');
      expect(reopen().zShift()?.clientUuid).toBe('sh1');

      company.set({ id: 'c2', name: 'دیگر' });
      TestBed.tick();
      company.set({ id: 'c1', name: 'فروشگاه' });
      TestBed.tick();
      expect(reopen().zShift()).toBeNull();
    });

    it('a Z report whose figures failed says so, and its print computes them again', async () => {
      const { deps, model, printed } = setUp();
      count(model);
      deps.computeLocalReport.mockImplementation(async (shift: Shift) => {
        if (shift.closedAt) throw new Error('store');
        return report('1300000');
      });
      await model.doClose();
      expect([model.zReport(), model.zReportNotice(), printed.length]).toEqual([null, Z_PRINT_FAILED, 0]);

      deps.computeLocalReport.mockResolvedValue(report('1310000'));
      await model.printZReport();
      expect(printed).toEqual([{ noe: 'z', source: 'local', closedAt: '2026-01-01T16:00:00.000Z', mablaghSystem: '1310000' }]);
      expect(deps.printShiftReport.mock.lastCall).toEqual([printed[0]]);
      expect([model.zReport(), model.zReportNotice()]).toEqual([printed[0], null]);
    });

    it('a second press of «چاپ گزارش Z» while it prints prints once', async () => {
      const { deps, model } = setUp();
      count(model);
      deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
      await model.doClose();
      await Promise.all([model.printZReport(), model.printZReport()]);
      expect(deps.printShiftReport).toHaveBeenCalledTimes(2);
    });

    it('a second confirm while the close runs closes, audits and prints once', async () => {
      const { deps, model, audits, printed } = setUp();
      count(model);
      await Promise.all([model.doClose(), model.doClose()]);
      expect([deps.closeShift.mock.calls.length, audits.length, printed.length]).toEqual([1, 1, 1]);
    });

    it('the expected cash is computed at once, then every 4 s while counting, and stops on cancel and on leaving', async () => {
      vi.useFakeTimers();
      const { deps, model } = setUp();
      model.startClose();
      await vi.advanceTimersByTimeAsync(0);
      expect([deps.computeLocalReport.mock.calls.length, model.liveSystemAmount()]).toEqual([1, '1300000']);

      deps.computeLocalReport.mockResolvedValue(report('1350000'));
      await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS - 1);
      expect(model.liveSystemAmount()).toBe('1300000');
      await vi.advanceTimersByTimeAsync(1);
      expect([deps.computeLocalReport.mock.calls.length, model.liveSystemAmount()]).toEqual([2, '1350000']);
      model.onSayerChange('1400000');
      expect(model.liveKasriEzafe()).toBe('50000');
      model.onSayerChange('1000000');
      expect(model.liveKasriEzafe()).toBe('-350000');

      model.cancelClose();
      await vi.advanceTimersByTimeAsync(3 * LIVE_REFRESH_MS);
      expect(deps.computeLocalReport).toHaveBeenCalledTimes(2);

      // Reopened twice in a row: still one chain of refreshes.
      model.startClose();
      model.startClose();
      await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS);
      expect(deps.computeLocalReport).toHaveBeenCalledTimes(5);
      model.dispose();
      await vi.advanceTimersByTimeAsync(3 * LIVE_REFRESH_MS);
      expect(deps.computeLocalReport).toHaveBeenCalledTimes(5);
    });
  });
});
