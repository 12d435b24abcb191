import { defineConfig } from 'vitest/config';

// Printed dates and times are in the device's time zone; tests pin the register's own zone so
// that they give the same text on every machine. The headless browser inherits it too.
process.env['TZ'] = 'Asia/Tehran';

// Shared by every unit-test run. The time limits leave room for a machine busy with other suites:
// a test that needs longer than this is stuck, not slow.
export default defineConfig({
  test: {
    testTimeout: 20_000,
    hookTimeout: 20_000,
  },
});
