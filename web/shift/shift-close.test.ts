// The count and the close of a shift: the difference, what the close stores, audits and prints, and the live expected cash.
import { CLOSE_FAILED, LIVE_REFRESH_MS } from './shift-close';
import { count, report, useShiftPageBed } from './testing/shift-page-bed';

const setUp = useShiftPageBed();

describe('count and close', () => {
  it.each<[string, string, { word: string; amount: string }]>([
    ['less cash than expected', '3000000', { word: 'کسری', amount: '1675000' }],
    ['more cash than expected', '1000000', { word: 'اضافه', amount: '325000' }],
    ['the expected cash exactly', '1325000', { word: 'اضافه', amount: '0' }],
  ])('names the difference with its word, as the Z report does: %s', async (_name, expected, difference) => {
    const { deps, model } = setUp();
    deps.computeLocalReport.mockResolvedValue(report(expected));
    count(model);
    await vi.waitFor(() => expect(model.close.liveSystemAmount()).toBe(expected));
    expect(model.close.liveDifference()).toEqual(difference);
    model.close.cancelClose();
  });

  it('closes with the count, audits it and prints the Z report of the closed shift at once', async () => {
    const { deps, model, audits, printed } = setUp();
    count(model);
    model.close.shomareshKor.set(true);
    expect(model.close.countedTotal()).toBe('1325000');
    model.close.requestClose();
    expect(model.close.confirmClose()).toBe(true);
    deps.fetchServerReport.mockResolvedValueOnce(report('1320000'));
    await model.close.doClose();

    expect(deps.closeShift).toHaveBeenCalledWith(expect.objectContaining({ id: 1 }), { '500000': 2, '100000': 3 }, '1325000', true);
    expect(audits).toEqual([['shift_close', 'shift', 'sh1', { mablaghShomaresh: '1325000', shomareshKor: true, sayer: 25000 }]]);
    expect([model.close.closing(), model.close.confirmClose(), model.close.closeError()]).toEqual([false, false, null]);
    expect(deps.computeLocalReport).toHaveBeenLastCalledWith(expect.objectContaining({ closedAt: '2026-01-01T16:00:00.000Z' }));
    expect(printed).toEqual([{ noe: 'z', source: 'server', closedAt: '2026-01-01T16:00:00.000Z', mablaghSystem: '1320000' }]);
  });

  it('a failed close keeps the panel and its count; a failed audit after the close still prints the Z report', async () => {
    const { deps, model, audits, printed } = setUp();
    count(model);
    deps.closeShift.mockRejectedValueOnce(new Error('store'));
    await model.close.doClose();
    expect([model.close.closeError(), model.close.closing(), model.close.countedTotal()]).toEqual([CLOSE_FAILED, true, '1325000']);
    expect([audits.length, printed.length]).toEqual([0, 0]);

    deps.audit.mockRejectedValueOnce(new Error('audit'));
    await model.close.doClose();
    expect([model.close.closeError(), model.close.closing(), printed.map((v) => v.noe)]).toEqual([null, false, ['z']]);
  });

  it('a second confirm while the close runs closes, audits and prints once', async () => {
    const { deps, model, audits, printed } = setUp();
    count(model);
    await Promise.all([model.close.doClose(), model.close.doClose()]);
    expect([deps.closeShift.mock.calls.length, audits.length, printed.length]).toEqual([1, 1, 1]);
  });

  it('the expected cash is computed at once, then every 4 s while counting, and stops on cancel and on leaving', async () => {
    vi.useFakeTimers();
    const { deps, model } = setUp();
    model.close.startClose();
    await vi.advanceTimersByTimeAsync(0);
    expect([deps.computeLocalReport.mock.calls.length, model.close.liveSystemAmount()]).toEqual([1, '1300000']);

    deps.computeLocalReport.mockResolvedValue(report('1350000'));
    await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS - 1);
    expect(model.close.liveSystemAmount()).toBe('1300000');
    await vi.advanceTimersByTimeAsync(1);
    expect([deps.computeLocalReport.mock.calls.length, model.close.liveSystemAmount()]).toEqual([2, '1350000']);
    model.close.onSayerChange('1400000');
    expect(model.close.liveKasriEzafe()).toBe('50000');
    model.close.onSayerChange('1000000');
    expect(model.close.liveKasriEzafe()).toBe('-350000');

    model.close.cancelClose();
    await vi.advanceTimersByTimeAsync(3 * LIVE_REFRESH_MS);
    expect(deps.computeLocalReport).toHaveBeenCalledTimes(2);

    // Reopened twice in a row: still one chain of refreshes.
    model.close.startClose();
    model.close.startClose();
    await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS);
    expect(deps.computeLocalReport).toHaveBeenCalledTimes(5);
    model.dispose();
    await vi.advanceTimersByTimeAsync(3 * LIVE_REFRESH_MS);
    expect(deps.computeLocalReport).toHaveBeenCalledTimes(5);
  });
});
