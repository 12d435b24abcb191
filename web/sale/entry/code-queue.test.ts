import { CodeQueue } from './code-queue';

/** A job that records its start and ends when the test says so. */
function slowJob(log: string[], name: string) {
  let finish!: () => void;
  const done = new Promise<void>((resolve) => (finish = resolve));
  return {
    finish,
    job: async () => {
      log.push(`start ${name}`);
      await done;
      log.push(`end ${name}`);
    },
  };
}

describe('CodeQueue', () => {
  it('answers codes one at a time in arrival order, and says while any waits', async () => {
    const queue = new CodeQueue();
    const log: string[] = [];
    const a = slowJob(log, 'a');
    const b = slowJob(log, 'b');
    const first = queue.run(a.job);
    const second = queue.run(b.job);
    expect(queue.waiting()).toBe(true);
    await vi.waitFor(() => expect(log).toEqual(['start a']));
    a.finish();
    await first;
    b.finish();
    await second;
    expect(log).toEqual(['start a', 'end a', 'start b', 'end b']);
    expect(queue.waiting()).toBe(false);
  });

  it('a hold waits for every code before it; a code after it waits for its release', async () => {
    const queue = new CodeQueue();
    const log: string[] = [];
    const slow = slowJob(log, 'before');
    void queue.run(slow.job);
    let held = false;
    const holding = queue.hold().then((release) => {
      held = true;
      log.push('cart read');
      return release;
    });
    const after = queue.run(async () => void log.push('after'));
    await vi.waitFor(() => expect(log).toEqual(['start before']));
    expect(held).toBe(false);
    slow.finish();
    const release = await holding;
    await new Promise((r) => setTimeout(r, 0));
    expect(log).toEqual(['start before', 'end before', 'cart read']);
    release();
    release();
    await after;
    expect(log).toEqual(['start before', 'end before', 'cart read', 'after']);
    // Nothing holds any more: a new code runs at once.
    await queue.run(async () => void log.push('later'));
    expect(log.at(-1)).toBe('later');
  });

  it('a failed lookup does not stop the codes after it', async () => {
    const queue = new CodeQueue();
    await expect(queue.run(async () => Promise.reject(new Error('store down')))).rejects.toThrow('store down');
    await expect(queue.run(async () => 'next')).resolves.toBe('next');
    const release = await queue.hold();
    release();
  });
});
