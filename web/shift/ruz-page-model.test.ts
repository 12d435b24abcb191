import { signal } from '@angular/core';

import type { Sale } from '../store';
import { makeSale } from '../store/testing/fixtures';
import type { BastanRuzAnswer, RuzAnswer } from '../sync';
import { DAY_CLOSED } from './day-figures';
import { CLOSE_FAILED, RuzPageModel, SERVER_DAY_FAILED } from './ruz-page-model';

const figures = { tedadForosh: 1, jameForosh: '5000', jameBargasht: '0', jameNaghd: '5000', jamePos: '0', jameNasie: '0' };
const ruzAnswer = (fields: Partial<RuzAnswer> = {}): RuzAnswer => ({ ...figures, ruz: { id: 'd1' }, ...fields });
const closeAnswer: BastanRuzAnswer = { ...figures, vaziat: 'baste' };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function setUp() {
  const now = new Date(2026, 2, 10, 12);
  const sales: Sale[] = [];
  const deps = {
    getRuz: vi.fn(async () => ruzAnswer()),
    bastanRuz: vi.fn(async () => closeAnswer),
    salesBetween: vi.fn(async () => sales.map((s) => ({ ...s }))),
    online: signal(true),
    pendingCount: signal(0),
    errorCount: signal(0),
    now: () => now,
  };
  const todaySale = (fields: Partial<Sale> = {}) => {
    const sale = makeSale({ tarikh: new Date(2026, 2, 10, 9).toISOString(), mablaghKol: '5000', ...fields });
    sales.push(sale);
    return sale;
  };
  return { deps, sales, todaySale, model: new RuzPageModel(deps) };
}

describe('RuzPageModel server card', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => vi.restoreAllMocks());

  it('a sale pushed while the day request runs is counted by the server only', async () => {
    const { deps, model, todaySale } = setUp();
    const sale = todaySale();
    const answer = deferred<RuzAnswer>();
    deps.getRuz.mockReturnValueOnce(answer.promise);
    const refreshing = model.refresh();
    expect(model.loadingServer()).toBe(true);
    sale.syncStatus = 'sent';
    answer.resolve(ruzAnswer({ tedadForosh: 1 }));
    await refreshing;
    expect([model.serverRuz()?.tedadForosh, model.localTotals().count]).toEqual([1, 0]);
  });

  it('offline it asks nothing and keeps what the card showed, while the local totals are read', async () => {
    const { deps, model, todaySale } = setUp();
    await model.refresh();
    const shown = model.serverRuz();
    deps.online.set(false);
    todaySale();
    await model.refresh();
    expect(deps.getRuz).toHaveBeenCalledTimes(1);
    expect([model.serverRuz(), model.serverError(), model.localTotals().count]).toEqual([shown, null, 1]);
  });

  it('a failed day request empties the card with the error text; the next success clears it', async () => {
    const { deps, model } = setUp();
    await model.refresh();
    deps.getRuz.mockRejectedValueOnce({ status: 500, error: {} });
    await model.refreshServer();
    expect([model.serverRuz(), model.serverError(), model.loadingServer()]).toEqual([null, SERVER_DAY_FAILED, false]);
    await model.refreshServer();
    expect([model.serverRuz()?.open, model.serverError()]).toEqual([true, null]);
  });

  it('a slow earlier answer never replaces a later one', async () => {
    const { deps, model } = setUp();
    const slow = deferred<RuzAnswer>();
    deps.getRuz.mockReturnValueOnce(slow.promise).mockResolvedValueOnce(ruzAnswer({ tedadForosh: 2 }));
    const first = model.refreshServer();
    await model.refreshServer();
    slow.resolve(ruzAnswer({ tedadForosh: 1 }));
    await first;
    expect([model.serverRuz()?.tedadForosh, model.loadingServer()]).toEqual([2, false]);
  });
});

describe('RuzPageModel day close', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => vi.restoreAllMocks());

  it('shows the close answer and reads the local totals again', async () => {
    const { deps, model, todaySale } = setUp();
    await model.refresh();
    todaySale({ syncStatus: 'error' });
    model.requestClose();
    expect(model.confirmClose()).toBe(true);
    await model.doClose();
    expect(deps.bastanRuz).toHaveBeenCalledTimes(1);
    expect(model.confirmClose()).toBe(false);
    expect(model.serverRuz()).toMatchObject({ open: false, jameEnteghal: '0', tedadMovaghat: 0, tedadShiftBaz: 0 });
    expect([model.closeError(), model.localTotals().count]).toEqual([null, 1]);
  });

  it('once it has closed the day, closing again is refused before any request until the server opens another', async () => {
    const { deps, model } = setUp();
    await model.refresh();
    expect(model.canClose()).toBe(true);
    model.requestClose();
    await model.doClose();
    expect([model.canClose(), model.closeDisabledReason()]).toEqual([false, DAY_CLOSED]);
    model.requestClose();
    await model.doClose();
    expect([deps.bastanRuz.mock.calls.length, model.confirmClose()]).toEqual([1, false]);

    deps.getRuz.mockResolvedValueOnce(ruzAnswer({ ruz: null }));
    await model.refresh();
    expect(model.closeDisabledReason()).toBe(DAY_CLOSED);
    // A sale opened the next day on the server.
    await model.refresh();
    expect(model.canClose()).toBe(true);
  });

  it('a close the server answers with the day still open leaves the close possible', async () => {
    const { deps, model } = setUp();
    deps.bastanRuz.mockResolvedValueOnce({ ...closeAnswer, vaziat: 'baz' });
    await model.doClose();
    expect(model.canClose()).toBe(true);
  });

  it.each<[string, unknown, string]>([
    ['the body message', { status: 409, error: { message: 'شیفت <b>باز</b> هست' } }, 'شیفت <b>باز</b> هست'],
    ['an empty message', { status: 409, error: { message: '' } }, CLOSE_FAILED],
    ['a body of text', { status: 502, error: 'Bad gateway' }, CLOSE_FAILED],
    ['no answer', { status: 0, error: new Error('network') }, CLOSE_FAILED],
  ])('a refused close shows %s', async (_name, failure, shown) => {
    const { deps, model } = setUp();
    deps.bastanRuz.mockRejectedValueOnce(failure);
    await model.doClose();
    expect([model.closeError(), model.closing()]).toEqual([shown, false]);
  });

  it('a second confirm while the close runs sends nothing more and shows no error', async () => {
    const { deps, model } = setUp();
    const answer = deferred<BastanRuzAnswer>();
    deps.bastanRuz.mockReturnValueOnce(answer.promise).mockRejectedValue({ status: 409, error: { message: 'روز بازی نیست' } });
    const first = model.doClose();
    model.requestClose();
    expect(model.confirmClose()).toBe(false);
    await model.doClose();
    answer.resolve(closeAnswer);
    await first;
    expect(deps.bastanRuz).toHaveBeenCalledTimes(1);
    expect([model.closeError(), model.serverRuz()?.open]).toEqual([null, false]);
  });

  it('a confirm that arrives after the queue filled again sends nothing', async () => {
    const { deps, model } = setUp();
    model.requestClose();
    deps.pendingCount.set(1);
    await model.doClose();
    expect(deps.bastanRuz).not.toHaveBeenCalled();
    expect(model.confirmClose()).toBe(false);
    model.requestClose();
    expect(model.confirmClose()).toBe(false);
  });

  it('the close answer outranks a day request still under way', async () => {
    const { deps, model } = setUp();
    const slow = deferred<RuzAnswer>();
    deps.getRuz.mockReturnValueOnce(slow.promise);
    const refreshing = model.refreshServer();
    await model.doClose();
    slow.resolve(ruzAnswer());
    await refreshing;
    expect([model.serverRuz()?.open, model.loadingServer()]).toEqual([false, false]);
  });
});
