import { Injector } from '@angular/core';

import { POS_STORE } from '../../store';
import { WARMUP_CODE, WARMUP_IDLE, WarmupService, type IdleScheduler } from './warmup.service';

describe('WarmupService', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function make(idle: IdleScheduler | null, shell: () => Promise<unknown> = async () => {}) {
    const steps: string[] = [];
    const read = (name: string) => async () => (steps.push(name), []);
    const store = { allKala: read('kala'), allKalaGroup: read('kalaGroup'), allCustomer: read('customer'), allRaveshPardakht: read('raveshPardakht') };
    const injector = Injector.create({
      providers: [
        WarmupService,
        { provide: POS_STORE, useValue: store },
        { provide: WARMUP_IDLE, useValue: idle },
        { provide: WARMUP_CODE, useValue: { shell: () => (steps.push('shell'), shell()), sale: async () => steps.push('sale') } },
      ],
    });
    return { warmup: injector.get(WarmupService), steps };
  }

  it('without idle callbacks waits at most 300 ms each time, loads the shell, the sale screen, then reads the four stores', async () => {
    const { warmup, steps } = make(null);
    const done = warmup.warmUp();
    await vi.advanceTimersByTimeAsync(299);
    expect(steps).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(steps).toEqual(['shell']);
    await vi.advanceTimersByTimeAsync(300);
    expect(steps).toEqual(['shell', 'sale']);
    expect(warmup.ready()).toBe(false);
    await vi.advanceTimersByTimeAsync(300);
    await done;
    expect(steps).toEqual(['shell', 'sale', 'kala', 'kalaGroup', 'customer', 'raveshPardakht']);
    expect(warmup.ready()).toBe(true);
    expect(warmup.warmUp()).toBe(done); // one run per page life
  });

  it('hands the idle callback 1,500, 1,000 and 1,000 ms; a second release of a wait does nothing', async () => {
    const asked: Array<{ release: () => void; timeout: number }> = [];
    const { warmup, steps } = make((release, timeout) => void asked.push({ release, timeout }));
    void warmup.warmUp();
    await vi.advanceTimersByTimeAsync(0);
    asked[0].release();
    await vi.advanceTimersByTimeAsync(0);
    asked[0].release();
    await vi.advanceTimersByTimeAsync(0);
    expect(steps).toEqual(['shell']);
    asked[1].release();
    await vi.advanceTimersByTimeAsync(0);
    asked[2].release();
    await warmup.warmUp();
    expect(asked.map((a) => a.timeout)).toEqual([1500, 1000, 1000]);
  });

  it('urgency releases the pending wait and every later one; the caller waits for the whole run', async () => {
    const { warmup, steps } = make(() => {}); // an idle moment that never comes
    const relaxed = warmup.warmUp();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(steps).toEqual([]);
    const urgent = warmup.warmUp({ urgent: true });
    expect(urgent).toBe(relaxed);
    await urgent;
    expect(steps).toEqual(['shell', 'sale', 'kala', 'kalaGroup', 'customer', 'raveshPardakht']);
    let idle = false;
    void warmup.whenIdle(1000).then(() => (idle = true));
    await Promise.resolve();
    expect(idle).toBe(true);
  });

  it('a failure ends the run with a console line and still marks it ready', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failure = new Error('chunk missing');
    const { warmup, steps } = make(null, async () => {
      throw failure;
    });
    await expect(warmup.warmUp({ urgent: true })).resolves.toBeUndefined();
    expect(steps).toEqual(['shell']);
    expect(warmup.ready()).toBe(true);
    expect(warn).toHaveBeenCalledWith('[warmup] failed', failure);
    warn.mockRestore();
  });
});
