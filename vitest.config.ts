import { defineConfig } from 'vitest/config';

// Shared by every unit-test run. The time limits leave room for a machine busy with other suites:
// a test that needs longer than this is stuck, not slow.
export default defineConfig({
  test: {
    testTimeout: 20_000,
    hookTimeout: 20_000,
  },
});
