// The X report of the open shift: its figures, local and the server's, and its print.
import { X_PRINT_FAILED } from './shift-x-report';
import { report, useShiftPageBed } from './testing/shift-page-bed';

const setUp = useShiftPageBed();

describe('X report', () => {
  it('keeps both figures, takes the methods from the server, prints an X view and audits the print once', async () => {
    const { deps, model, audits, printed } = setUp();
    const serverMethods = [{ noe: 'pos', tedadDaryaft: 1, daryaft: '5', tedadPardakht: 0, pardakht: '0' }];
    deps.fetchServerReport.mockResolvedValueOnce(report('1310000', { hazineNoe: serverMethods }));
    await model.x.loadXReport();
    expect([model.x.localReport()?.mablaghSystem, model.x.serverReport()?.mablaghSystem]).toEqual(['1300000', '1310000']);
    expect(model.x.xMethods()).toEqual(serverMethods);

    await Promise.all([model.x.printXReport(), model.x.printXReport()]);
    expect(printed).toEqual([{ noe: 'x', source: 'server', closedAt: null, mablaghSystem: '1310000' }]);
    expect(audits).toEqual([['x_report_printed', 'shift', 'sh1', null]]);
  });

  it('a failed print is shown and not audited', async () => {
    const { deps, model, audits } = setUp();
    await model.x.loadXReport();
    expect(model.x.xMethods()).toEqual([]);
    deps.printShiftReport.mockRejectedValueOnce(new Error('no printer'));
    await model.x.printXReport();
    expect([model.x.reportError(), audits.length]).toEqual([X_PRINT_FAILED, 0]);
  });
});
