import type { ComponentFixture } from '@angular/core/testing';

/**
 * Waits until `check` passes on a page whose store reads are no tasks Angular waits for: it checks
 * again after each stable point, for as long as a machine busy with other suites can need (the
 * one second `vi.waitFor` gives by default is not enough there).
 */
export function untilShown(fixture: ComponentFixture<unknown>, check: () => void, timeout = 10_000): Promise<void> {
  return vi.waitFor(
    async () => {
      await fixture.whenStable();
      check();
    },
    { timeout, interval: 20 },
  );
}
