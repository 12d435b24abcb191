// The Z report of a closed shift: its print at the close, and a report that did not print, kept until closed.
import { TestBed } from '@angular/core/testing';

import { NoPrinterError } from '../print';
import { makeShift } from '../store/testing/fixtures';
import type { Shift } from '../store';
import { Z_NO_PRINTER, Z_PRINT_FAILED } from './z-report-print';
import { count, report, useShiftPageBed } from './testing/shift-page-bed';

const setUp = useShiftPageBed();

describe('Z report', () => {
  it('prints the Z report as an automatic print; once printed nothing of it stays on the page', async () => {
    const { deps, model } = setUp();
    count(model);
    await model.close.doClose();
    expect(deps.printShiftReport).toHaveBeenCalledWith(expect.objectContaining({ noe: 'z' }), { automatic: true });
    expect([model.z.zReport(), model.z.zReportNotice()]).toEqual([null, null]);
  });

  it.each<[string, unknown, string]>([
    ['without any printer', new NoPrinterError(), Z_NO_PRINTER],
    ['after any other failure', new Error('bridge'), Z_PRINT_FAILED],
  ])('a Z report whose print failed %s stays on the page, printed again through the dialog, until closed', async (_, failure, notice) => {
    const { deps, model, printed } = setUp();
    count(model);
    deps.printShiftReport.mockRejectedValueOnce(failure);
    await model.close.doClose();
    const view = printed[0] ?? deps.printShiftReport.mock.calls[0]![0];
    expect([model.z.zReport(), model.z.zReportNotice(), model.close.closeError(), model.close.closing()]).toEqual([view, notice, null, false]);
    expect(notice).toContain('گزارش Z');

    // A new shift opened meanwhile does not take the report away.
    await model.float.openShift();
    expect(model.z.zReport()).toBe(view);

    deps.printShiftReport.mockRejectedValueOnce(new Error('dialog'));
    await model.z.printZReport();
    expect([model.z.zReport(), model.z.zReportNotice()]).toEqual([view, Z_PRINT_FAILED]);

    await model.z.printZReport();
    // Asked for by the cashier, as the receipt question's «چاپ رسید» is: no automatic print.
    expect(deps.printShiftReport.mock.calls.slice(1).map(([v, options]) => [v, options])).toEqual([
      [view, undefined],
      [view, undefined],
    ]);
    expect([model.z.zReport(), model.z.zReportNotice()]).toEqual([view, null]);

    model.z.closeZReport();
    expect([model.z.zReport(), model.z.zReportNotice()]).toEqual([null, null]);
  });

  it('a Z report whose print failed is still there when the page is opened again, prints once, and goes only with «بستن»', async () => {
    const { deps, model, reopen } = setUp();
    count(model);
    deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
    await model.close.doClose();
    const view = deps.printShiftReport.mock.calls[0]![0];
    model.dispose();

    const again = reopen();
    expect([again.z.zShift()?.clientUuid, again.z.zReport(), again.z.zReportNotice()]).toEqual(['sh1', view, Z_NO_PRINTER]);
    await Promise.all([again.z.printZReport(), again.z.printZReport()]);
    expect(deps.printShiftReport.mock.calls.slice(1).map(([v, options]) => [v, options])).toEqual([[view, undefined]]);
    expect([reopen().z.zReport(), reopen().z.zReportNotice()]).toEqual([view, null]);

    again.z.closeZReport();
    expect([reopen().z.zShift(), reopen().z.zReport()]).toEqual([null, null]);
  });

  it('a later close keeps the earlier unprinted report behind its own, whether its print fails or not', async () => {
    const { deps, current, model } = setUp();
    count(model);
    deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
    await model.close.doClose();
    const first = model.z.zReport();

    current.set(makeShift({ id: 2, clientUuid: 'sh2' }));
    count(model);
    await model.close.doClose();
    expect(model.z.zShift()?.clientUuid).toBe('sh1');

    current.set(makeShift({ id: 3, clientUuid: 'sh3' }));
    count(model);
    deps.printShiftReport.mockRejectedValueOnce(new Error('bridge'));
    await model.close.doClose();
    expect([model.z.zShift()?.clientUuid, model.z.zReportNotice()]).toEqual(['sh3', Z_PRINT_FAILED]);
    model.z.closeZReport();
    expect([model.z.zShift()?.clientUuid, model.z.zReport(), model.z.zReportNotice()]).toEqual(['sh1', first, Z_NO_PRINTER]);
  });

  it('an unprinted report is shown only to the operator whose shift it closed, and a change of shop drops it', async () => {
    const { deps, model, operator, company, reopen } = setUp();
    count(model);
    deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
    await model.close.doClose();

    operator.set('k2');
    expect(reopen().z.zShift()).toBeNull();
    operator.set('k1');
    expect(reopen().z.zShift()?.clientUuid).toBe('sh1');

    company.set({ id: 'c2', name: 'دیگر' });
    TestBed.tick();
    company.set({ id: 'c1', name: 'فروشگاه' });
    TestBed.tick();
    expect(reopen().z.zShift()).toBeNull();
  });

  it('a Z report whose figures failed says so, and its print computes them again', async () => {
    const { deps, model, printed } = setUp();
    count(model);
    deps.computeLocalReport.mockImplementation(async (shift: Shift) => {
      if (shift.closedAt) throw new Error('store');
      return report('1300000');
    });
    await model.close.doClose();
    expect([model.z.zReport(), model.z.zReportNotice(), printed.length]).toEqual([null, Z_PRINT_FAILED, 0]);

    deps.computeLocalReport.mockResolvedValue(report('1310000'));
    await model.z.printZReport();
    expect(printed).toEqual([{ noe: 'z', source: 'local', closedAt: '2026-01-01T16:00:00.000Z', mablaghSystem: '1310000' }]);
    expect(deps.printShiftReport.mock.lastCall).toEqual([printed[0]]);
    expect([model.z.zReport(), model.z.zReportNotice()]).toEqual([printed[0], null]);
  });

  it('a second press of «چاپ گزارش Z» while it prints prints once', async () => {
    const { deps, model } = setUp();
    count(model);
    deps.printShiftReport.mockRejectedValueOnce(new NoPrinterError());
    await model.close.doClose();
    await Promise.all([model.z.printZReport(), model.z.printZReport()]);
    expect(deps.printShiftReport).toHaveBeenCalledTimes(2);
  });
});
