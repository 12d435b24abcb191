// A wait for a state is not a time limit: the one second `vi.waitFor` gives by default, and the
// few seconds some tests give it, run out on a machine busy with other suites while the store and
// the stand-in server are still answering. Every wait gets at least as long as a test that is
// stuck, not slow, would take to fail on its own (the test limit is 20 s).
const WAIT_AT_LEAST_MS = 15_000;
const waitFor = vi.waitFor.bind(vi);
vi.waitFor = ((callback: Parameters<typeof waitFor>[0], options?: Parameters<typeof waitFor>[1]) => {
  const given = typeof options === 'number' ? { timeout: options } : (options ?? {});
  return waitFor(callback, { ...given, timeout: Math.max(given.timeout ?? 0, WAIT_AT_LEAST_MS) });
}) as typeof vi.waitFor;
