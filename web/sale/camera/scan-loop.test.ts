import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ScanLoop, type ScanLoopOptions } from './scan-loop';
import { SCAN_HANDLER_FAILED, type ScanResult } from './scan-result';

/** A camera whose frame shows `inView` (or nothing) and a loop reading it on fake timers. */
function rig(overrides: Partial<ScanLoopOptions> = {}) {
  let inView: string | null = null;
  const reads = vi.fn(async () => inView);
  const handled: string[] = [];
  const feedback: boolean[] = [];
  const reports: Array<[ScanResult, number]> = [];
  const close = vi.fn();
  const loop = new ScanLoop({
    continuous: true,
    handler: (code) => {
      handled.push(code);
      return { ok: true, message: `added ${code}` };
    },
    readFrame: reads,
    clock: { now: () => Date.now(), setTimeout: (f, ms) => setTimeout(f, ms), clearTimeout: (h) => clearTimeout(h as number) },
    feedback: (ok) => feedback.push(ok),
    report: (result, count) => reports.push([result, count]),
    close,
    ...overrides,
  });
  return {
    loop,
    reads,
    handled,
    feedback,
    reports,
    close,
    show: (code: string | null) => (inView = code),
    wait: (ms: number) => vi.advanceTimersByTimeAsync(ms),
  };
}

describe('ScanLoop', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('reports a code held in view once, and again after it was out of sight for 2 s', async () => {
    const r = rig();
    r.show(' 6260300000016 ');
    r.loop.start();
    await r.wait(0);
    expect(r.handled).toEqual(['6260300000016']);
    await r.wait(10_000); // still in view the whole time
    expect(r.handled).toHaveLength(1);

    r.show(null);
    await r.wait(1_900);
    r.show('6260300000016');
    await r.wait(300);
    expect(r.handled).toHaveLength(1); // away for less than 2 s: the same sighting

    r.show(null);
    await r.wait(2_100);
    r.show('6260300000016');
    await r.wait(150);
    expect(r.handled).toHaveLength(2);
    expect(r.reports.map(([, count]) => count)).toEqual([1, 2]);
    expect(r.feedback).toEqual([true, true]);
  });

  it.each([0, 1_000, 1_400, 2_500])(
    'counts a code held in view for 10 s once when the page takes %i ms to answer',
    async (answerMs) => {
      const r = rig({
        handler: async (code) => {
          await new Promise((resolve) => setTimeout(resolve, answerMs));
          r.handled.push(code);
          return { ok: true, message: `added ${code}` };
        },
      });
      r.show('6260300000016');
      r.loop.start();
      await r.wait(10_000);
      expect(r.handled).toEqual(['6260300000016']);
      expect(r.reports.map(([, count]) => count)).toEqual([1]);
    },
  );

  it('reports a different code at once, after the 700 ms pause that follows a result', async () => {
    const r = rig();
    r.show('A');
    r.loop.start();
    await r.wait(0);
    r.show('B');
    await r.wait(699);
    expect(r.handled).toEqual(['A']);
    await r.wait(1);
    expect(r.handled).toEqual(['A', 'B']);
  });

  it('polls every 150 ms without a code, one decode at a time, and counts a failed read as no code', async () => {
    let release: (code: string | null) => void = () => {};
    const readFrame = vi.fn(() => new Promise<string | null>((resolve) => (release = resolve)));
    const r = rig({ readFrame });
    r.loop.start();
    await r.wait(1_000);
    expect(readFrame).toHaveBeenCalledTimes(1); // the slow decode holds the next one back
    release(null);
    await r.wait(149);
    expect(readFrame).toHaveBeenCalledTimes(1);
    await r.wait(1);
    expect(readFrame).toHaveBeenCalledTimes(2);

    readFrame.mockRejectedValueOnce(new Error('decoder broke'));
    release('  ');
    await r.wait(150);
    await r.wait(150);
    expect(readFrame).toHaveBeenCalledTimes(4);
    expect(r.handled).toEqual([]);
  });

  it('turns a failing handler into the failure message and tone, and goes on', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const r = rig({
      handler: async (code) => {
        if (code === 'bad') throw new Error('store closed');
        return { ok: true, message: 'ok' };
      },
    });
    r.show('bad');
    r.loop.start();
    await r.wait(0);
    expect(r.reports).toEqual([[{ ok: false, message: SCAN_HANDLER_FAILED }, 0]]);
    expect(r.feedback).toEqual([false]);
    r.show('good');
    await r.wait(700);
    expect(r.reports[1]).toEqual([{ ok: true, message: 'ok' }, 1]);
  });

  it.each([
    ['a single scan closes on success', false, { ok: true, message: '' }, true],
    ['a single scan stays open after a failure', false, { ok: false, message: '' }, false],
    ['a continuous scan stays open on success', true, { ok: true, message: '' }, false],
    ['a result that asks to close closes a continuous scan', true, { ok: false, message: '', close: true }, true],
  ])('%s', async (_case, continuous, result, closes) => {
    const handler = vi.fn(() => result);
    const r = rig({ continuous, handler });
    r.show('X');
    r.loop.start();
    await r.wait(0);
    expect(r.close).toHaveBeenCalledTimes(closes ? 1 : 0);
    r.show('Y');
    await r.wait(5_000);
    expect(handler).toHaveBeenCalledTimes(closes ? 1 : 2);
  });

  it('does nothing more once stopped, even when a handler answers late', async () => {
    let answer: (r: ScanResult) => void = () => {};
    const r = rig({ handler: () => new Promise<ScanResult>((resolve) => (answer = resolve)) });
    r.show('X');
    r.loop.start();
    await r.wait(0);
    r.loop.stop();
    answer({ ok: true, message: 'late' });
    await r.wait(5_000);
    expect(r.reports).toEqual([]);
    expect(r.feedback).toEqual([]);
    expect(r.reads).toHaveBeenCalledTimes(1);
  });
});
